#include "FisheyeTables.h"

#include <cmath>

namespace lensgen {

namespace {

const int kEntries = 4096;
const double kFocalLength = 10.5;                              // mm
const double kHalfDiagonal = 0.5 * std::sqrt(23.6 * 23.6 + 15.7 * 15.7);  // mm, 3:2 frame
// Where the cropped pair takes the fisheye radius equal to the corrected one.
const double kCropRadius = 0.48;

// Fisheye radius (fraction) of a field angle, and its inverse.
double FisheyeRadius(double theta) { return 2 * kFocalLength * std::sin(theta / 2) / kHalfDiagonal; }
double FisheyeAngle(double s) { return 2 * std::asin(s * kHalfDiagonal / (2 * kFocalLength)); }

// The rectilinear scale K that makes corrected radius u show fisheye radius s.
double ScaleFor(double u, double s) { return u / std::tan(FisheyeAngle(s)); }

void Fill(double scale, std::vector<double>& backward, std::vector<double>& forward) {
  backward.resize(kEntries);
  forward.resize(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    const double v = static_cast<double>(i) / (kEntries - 1);
    backward[i] = FisheyeRadius(std::atan(v / scale));
    forward[i] = scale * std::tan(FisheyeAngle(v));
  }
}

}  // namespace

FisheyeTables MakeFisheyeTables() {
  FisheyeTables t;
  Fill(ScaleFor(1.0, 1.0), t.t0, t.t2);
  Fill(ScaleFor(kCropRadius, kCropRadius), t.t1, t.t3);
  return t;
}

}  // namespace lensgen
