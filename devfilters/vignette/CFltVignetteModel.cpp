// The optical model behind the vignetting gains: three circular stops on the
// lens axis (the exit pupil, sized by the f-number, and two fixed rims)
// projected into the plane of the second stop. For 22 heights of the image
// plane it measures the area of light that passes all three, weighting each
// direction by the cos^4 fall-off quantised in 256 levels, and turns the
// ratio to the centre into a gain.
#include <algorithm>
#include <cmath>

#include "devfilters/vignette/CFltVignette.h"
#include "devfilters/vignette/VignetteArea.h"

namespace {

const long kStops = 3;

struct Stops {
  double E[kStops];  // distance from the image plane (mm)
  double R[kStops];  // radius (mm)
  double lensMaxAperture;
};

void ReadStops(const uint8_t* lens, Stops* s) {
  if (!lens) {
    s->E[0] = 38.0;
    s->E[1] = 47.6;
    s->E[2] = 28.4;
    s->R[0] = 0.0;
    s->R[1] = 23.8;
    s->R[2] = 14.2;
    s->lensMaxAperture = 1.0;
    return;
  }
  for (long j = 0; j < kStops; ++j) {
    const long code = static_cast<int8_t>(lens[2 * j]);
    const long aperture = lens[2 * j + 1];
    s->E[j] = 2000.0 / static_cast<double>(code);
    if (j == 0) {
      s->R[0] = 0.0;
      s->lensMaxAperture = std::pow(2.0, static_cast<double>(aperture) / 24.0);
    } else {
      s->R[j] = std::fabs(s->E[j] * 0.5 / std::pow(2.0, static_cast<double>(aperture - 48) / 24.0));
    }
  }
}

// The first level whose disk holds the whole intersection, 0..256 (256:
// nothing to visit; also for non-finite input).
long FirstLevel(double e1Sq, double e1Quad, double m) {
  const double q = m * m + e1Sq;
  const double k = 256.0 * e1Quad / (q * q);
  if (!(k < 256.0)) return 256;
  if (!(k > 0.0)) return 0;
  return static_cast<long>(k);
}

}  // namespace

void CFltVignette::ComputeGainSamples(const uint8_t* lens, double sensorDiagonal, double fNumber, GainSamples* out) {
  Stops st;
  ReadStops(lens, &st);
  const double N = st.lensMaxAperture > fNumber ? st.lensMaxAperture : fNumber;
  st.R[0] = std::fabs(st.E[0] / N * 0.5);
  out->lensMaxAperture = st.lensMaxAperture;

  const double E1 = st.E[1];
  VignetteDisk templates[kStops];
  double factor[kStops];
  for (long j = 0; j < kStops; ++j) {
    templates[j] = VignetteDisk{-1 - j, 0.0, 0.0, std::fabs((1.0 / st.E[j]) * st.R[j] * E1), 0.0, 0.0};
    factor[j] = (st.E[j] - E1) * (1.0 / st.E[j]);
  }
  templates[1].r = st.R[1];
  factor[1] = 0.0;
  const double e1Sq = E1 * E1;
  const double e1Quad = e1Sq * e1Sq;

  for (long i = 0; i < kSamples; ++i) {
    const double h = static_cast<double>(i) * sensorDiagonal * 0.025;
    // The stop disks seen from height h, sorted, exact duplicates dropped.
    VignetteDisk disks[kStops + 1];
    for (long j = 0; j < kStops; ++j) {
      disks[j] = templates[j];
      disks[j].y = h * factor[j];
    }
    std::sort(disks, disks + kStops);
    long n = 1;
    for (long j = 1; j < kStops; ++j)
      if (!SameCircle(disks[j], disks[n - 1])) disks[n++] = disks[j];

    VignetteDiskPair pairs[6];
    long stopPairs = 0;
    for (long p = 0; p < n; ++p)
      for (long q = p + 1; q < n; ++q) pairs[stopPairs++].Evaluate(disks[p], disks[q]);

    double m = std::fabs(h - disks[0].y) + disks[0].r;
    for (long j = 1; j < n; ++j) m = std::min(m, std::fabs(h - disks[j].y) + disks[j].r);
    const long K0 = FirstLevel(e1Sq, e1Quad, m);

    double S = 0.0, previous = 0.0;
    for (long k = 255; k >= K0; --k) {
      double area;
      if (k > 0) {
        const double radius = std::sqrt(std::sqrt(e1Quad / static_cast<double>(k) * 256.0) - e1Sq);
        disks[n] = VignetteDisk{k, 0.0, h, radius, 0.0, 0.0};
        for (long j = 0; j < n; ++j) pairs[stopPairs + j].Evaluate(disks[j], disks[n]);
        area = zrvignette::IntersectionArea(disks, n + 1, pairs, stopPairs + n);
      } else {
        // Level 0 holds every direction: the stops alone.
        area = zrvignette::IntersectionArea(disks, n, pairs, stopPairs);
      }
      S += (area - previous) * (static_cast<double>(k) + 0.5) / 256.0;
      previous = area;
    }
    out->light[i] = S;
  }
  out->gain[0] = 0.0;
  for (long i = 1; i < kSamples; ++i) out->gain[i] = out->light[0] / out->light[i] - 1.0;
}
