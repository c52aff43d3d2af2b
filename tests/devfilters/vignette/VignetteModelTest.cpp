// The vignetting model: disk pairs, segment areas, the intersection walk and
// the gain samples, checked against a numerical integration over the
// reference plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "devfilters/vignette/CFltVignette.h"
#include "devfilters/vignette/VignetteArea.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kDefaultDiagonal = std::sqrt(23.6 * 23.6 + 15.48 * 15.48);

VignetteDisk Disk(long id, double y, double r) { return VignetteDisk{id, 0.0, y, r, 0.0, 0.0}; }

// The angle of point (px, py) seen from a disk's centre.
double AngleFrom(const VignetteDisk& d, double px, double py) { return std::atan2(py - d.y, px - d.x); }

// Area of the lens of two crossing circles (textbook formula).
double LensArea(double r1, double r2, double d) {
  const double a = r1 * r1 * std::acos((d * d + r1 * r1 - r2 * r2) / (2 * d * r1));
  const double b = r2 * r2 * std::acos((d * d + r2 * r2 - r1 * r1) / (2 * d * r2));
  const double c = 0.5 * std::sqrt((-d + r1 + r2) * (d + r1 - r2) * (d - r1 + r2) * (d + r1 + r2));
  return a + b - c;
}

double AreaOf(std::vector<VignetteDisk> disks) {
  std::vector<VignetteDiskPair> pairs;
  for (size_t i = 0; i < disks.size(); ++i)
    for (size_t j = i + 1; j < disks.size(); ++j) {
      pairs.emplace_back();
      pairs.back().Evaluate(disks[i], disks[j]);
    }
  return zrvignette::IntersectionArea(disks.data(), static_cast<long>(disks.size()), pairs.data(),
                                      static_cast<long>(pairs.size()));
}

}  // namespace

TEST(VignetteDiskPair, Relations) {
  VignetteDiskPair p;
  // Two unit circles one apart cross at height 0.5, left point first.
  EXPECT_EQ(p.Evaluate(Disk(-1, 0, 1), Disk(-2, 1, 1)), VignetteDiskPair::kCrossing);
  EXPECT_NEAR(p.point0y, 0.5, 1e-12);
  EXPECT_NEAR(p.point1y, 0.5, 1e-12);
  EXPECT_NEAR(p.point0x, -std::sqrt(3.0) / 2, 1e-12);
  EXPECT_NEAR(p.point1x, std::sqrt(3.0) / 2, 1e-12);
  EXPECT_NEAR(p.a.angle0, 5 * kPi / 6, 1e-12);
  EXPECT_NEAR(p.a.angle1, kPi / 6, 1e-12);
  EXPECT_NEAR(p.b.angle0, -5 * kPi / 6, 1e-12);
  EXPECT_NEAR(p.b.angle1, -kPi / 6, 1e-12);

  EXPECT_EQ(p.Evaluate(Disk(-1, 0, 1), Disk(-2, 2, 1)), VignetteDiskPair::kTouchOutside);
  EXPECT_DOUBLE_EQ(p.point0x, 0.0);
  EXPECT_DOUBLE_EQ(p.point0y, 1.0);
  EXPECT_EQ(p.Evaluate(Disk(-1, 0, 1), Disk(-2, 3, 1)), VignetteDiskPair::kApart);
  EXPECT_EQ(p.Evaluate(Disk(-1, 0, 1), Disk(-2, 0, 1)), VignetteDiskPair::kIdentical);
  EXPECT_EQ(p.Evaluate(Disk(-1, 0, 1), Disk(-2, 0.5, 2)), VignetteDiskPair::kAInsideB);
  EXPECT_EQ(p.Evaluate(Disk(-1, 0.5, 2), Disk(-2, 0, 1)), VignetteDiskPair::kBInsideA);
  EXPECT_EQ(p.Evaluate(Disk(-1, 0, 1), Disk(-2, 1, 2)), VignetteDiskPair::kATouchesB);
  EXPECT_DOUBLE_EQ(p.point0y, -1.0);
  EXPECT_EQ(p.Evaluate(Disk(-1, 1, 2), Disk(-2, 0, 1)), VignetteDiskPair::kBTouchesA);
  EXPECT_DOUBLE_EQ(p.point0y, -1.0);
  // Negative radii count by their size.
  EXPECT_EQ(p.Evaluate(Disk(-1, 0, -1), Disk(-2, 3, 1)), VignetteDiskPair::kApart);
  EXPECT_EQ(p.a.r, 1.0);
}

// The angles a pair keeps are those of its two crossing points seen from
// each centre, whichever disk lies above.
TEST(VignetteDiskPair, AnglesMatchThePoints) {
  const VignetteDisk cases[][2] = {{Disk(-1, 0, 1), Disk(-2, 1, 1)},
                                   {Disk(-1, 1, 1), Disk(-2, 0, 1)},
                                   {Disk(-1, -2, 1.5), Disk(-2, -0.5, 2.5)},
                                   {Disk(-1, 3, 2.5), Disk(-2, 1, 1.2)}};
  for (const auto& c : cases) {
    VignetteDiskPair p;
    ASSERT_EQ(p.Evaluate(c[0], c[1]), VignetteDiskPair::kCrossing);
    EXPECT_NEAR(p.point0y, p.point1y, 1e-12);
    EXPECT_NEAR(p.point0x, -p.point1x, 1e-12);
    EXPECT_NEAR(AngleFrom(p.a, p.point0x, p.point0y), p.a.angle0, 1e-12);
    EXPECT_NEAR(AngleFrom(p.a, p.point1x, p.point1y), p.a.angle1, 1e-12);
    EXPECT_NEAR(AngleFrom(p.b, p.point0x, p.point0y), p.b.angle0, 1e-12);
    EXPECT_NEAR(AngleFrom(p.b, p.point1x, p.point1y), p.b.angle1, 1e-12);
  }
}

TEST(VignetteArea, SegmentsAndCounts) {
  EXPECT_DOUBLE_EQ(zrvignette::CircularSegmentArea(1, kPi), kPi / 2);
  EXPECT_DOUBLE_EQ(zrvignette::CircularSegmentArea(2, 0), 0.0);
  EXPECT_NEAR(zrvignette::CircularSegmentArea(2, 2 * kPi), 4 * kPi, 1e-12);
  EXPECT_EQ(zrvignette::Factorial(0), 1);
  EXPECT_EQ(zrvignette::Factorial(1), 1);
  EXPECT_EQ(zrvignette::Factorial(5), 120);
  EXPECT_EQ(zrvignette::Binomial(1, 2), 0);
  EXPECT_EQ(zrvignette::Binomial(2, 2), 1);
  EXPECT_EQ(zrvignette::Binomial(3, 2), 3);
}

TEST(VignetteArea, Intersections) {
  // One disk, a disk inside another, two apart.
  EXPECT_NEAR(AreaOf({Disk(-1, 0, 2)}), 4 * kPi, 1e-12);
  EXPECT_NEAR(AreaOf({Disk(-1, 0, 1), Disk(-2, 0.5, 3)}), kPi, 1e-12);
  EXPECT_NEAR(AreaOf({Disk(-1, 0.5, 3), Disk(-2, 0, 1)}), kPi, 1e-12);
  EXPECT_EQ(AreaOf({Disk(-1, 0, 1), Disk(-2, 5, 1)}), 0.0);
  // Two crossing disks, either above: the lens.
  EXPECT_NEAR(AreaOf({Disk(-1, 0, 1), Disk(-2, 1, 1)}), LensArea(1, 1, 1), 1e-12);
  EXPECT_NEAR(AreaOf({Disk(-1, 2, 1.5), Disk(-2, 0, 2)}), LensArea(1.5, 2, 2), 1e-12);
  // Three disks, the middle one bounding the lens's waist: the result is the
  // lens of the outer two cut by the third, checked against a level disk
  // that holds them all (it leaves the area unchanged).
  const std::vector<VignetteDisk> three = {Disk(-1, 0, 2), Disk(-2, 1.5, 2), Disk(-3, 0.8, 1.2)};
  const double a3 = AreaOf(three);
  std::vector<VignetteDisk> withLevel = three;
  withLevel.push_back(Disk(200, 0.7, 10.0));
  EXPECT_NEAR(AreaOf(withLevel), a3, 1e-12);
  // Grid count of the same intersection.
  double grid = 0;
  const long n = 1500;
  const double cell = 4.0 / n;
  for (long i = 0; i < n; ++i)
    for (long j = 0; j < n; ++j) {
      const double x = -2 + (i + 0.5) * cell, y = -1 + (j + 0.5) * cell;
      bool in = true;
      for (const VignetteDisk& d : three) in = in && (x * x + (y - d.y) * (y - d.y) <= d.r * d.r);
      if (in) grid += cell * cell;
    }
  EXPECT_NEAR(a3, grid, grid * 0.005);
}

namespace {

// S_i by a fine grid over the reference plane: every point inside all three
// stop disks at height h, weighted by its cos^4 level quantised to 256.
double IntegrateLight(const uint8_t* lens, double diagonal, double fNumber, long i) {
  double E[3], R[3], maxAperture = 1.0;
  if (lens) {
    for (int j = 0; j < 3; ++j) E[j] = 2000.0 / static_cast<int8_t>(lens[2 * j]);
    maxAperture = std::pow(2.0, lens[1] / 24.0);
    for (int j = 1; j < 3; ++j) R[j] = std::fabs(E[j] * 0.5 / std::pow(2.0, (lens[2 * j + 1] - 48) / 24.0));
  } else {
    E[0] = 38.0, E[1] = 47.6, E[2] = 28.4, R[1] = 23.8, R[2] = 14.2;
  }
  const double N = std::max(maxAperture, fNumber);
  R[0] = std::fabs(E[0] / N * 0.5);
  const double h = i * diagonal * 0.025;
  double cy[3], cr[3];
  for (int j = 0; j < 3; ++j) {
    cy[j] = h * (E[j] - E[1]) / E[j];
    cr[j] = std::fabs(R[j] * E[1] / E[j]);
  }
  double top = 1e300, bottom = -1e300, half = 1e300;
  for (int j = 0; j < 3; ++j) {
    top = std::min(top, cy[j] + cr[j]);
    bottom = std::max(bottom, cy[j] - cr[j]);
    half = std::min(half, cr[j]);
  }
  if (top <= bottom) return 0.0;
  const long n = 700;
  const double dx = 2 * half / n, dy = (top - bottom) / n;
  const double e2 = E[1] * E[1];
  double sum = 0;
  for (long a = 0; a < n; ++a) {
    const double x = -half + (a + 0.5) * dx;
    for (long b = 0; b < n; ++b) {
      const double y = bottom + (b + 0.5) * dy;
      bool in = true;
      for (int j = 0; j < 3 && in; ++j) in = x * x + (y - cy[j]) * (y - cy[j]) <= cr[j] * cr[j];
      if (!in) continue;
      const double q2 = x * x + (y - h) * (y - h);
      const double c4 = (e2 / (e2 + q2)) * (e2 / (e2 + q2));
      const double level = std::min(255.0, std::floor(256.0 * c4));
      sum += (level + 0.5) / 256.0;
    }
  }
  return sum * dx * dy;
}

}  // namespace

TEST(VignetteModel, DefaultGains) {
  CFltVignette::GainSamples s;
  CFltVignette::ComputeGainSamples(nullptr, kDefaultDiagonal, 5.65685, &s);
  EXPECT_EQ(s.gain[0], 0.0);
  EXPECT_EQ(s.lensMaxAperture, 1.0);
  EXPECT_NEAR(s.gain[20], 0.290, 0.0005);
  for (int i = 1; i < CFltVignette::kSamples; ++i) EXPECT_GT(s.gain[i], s.gain[i - 1]) << i;
  CFltVignette::ComputeGainSamples(nullptr, kDefaultDiagonal, 1.0, &s);
  EXPECT_NEAR(s.gain[20], 0.596, 0.0005);
  // At f/1 the three stops are one disk of radius 23.8 at the centre.
  EXPECT_NEAR(s.light[0], IntegrateLight(nullptr, kDefaultDiagonal, 1.0, 0), s.light[0] * 0.002);
  // An f-number below the lens's maximum aperture counts as that aperture.
  CFltVignette::GainSamples wide;
  CFltVignette::ComputeGainSamples(nullptr, kDefaultDiagonal, 0.0, &wide);
  EXPECT_EQ(wide.gain[20], s.gain[20]);
}

TEST(VignetteModel, LightMatchesIntegration) {
  const uint8_t lensA[6] = {40, 48, 35, 60, 60, 72};
  const uint8_t lensB[6] = {30, 30, 42, 50, 70, 90};
  struct Case {
    const uint8_t* lens;
    double fNumber;
  } cases[] = {{nullptr, 5.65685}, {nullptr, 2.0}, {lensA, 2.8}, {lensA, 8.0}, {lensB, 1.4}};
  for (const Case& c : cases) {
    CFltVignette::GainSamples s;
    CFltVignette::ComputeGainSamples(c.lens, kDefaultDiagonal, c.fNumber, &s);
    for (long i : {0L, 5L, 11L, 16L, 20L, 21L}) {
      const double ref = IntegrateLight(c.lens, kDefaultDiagonal, c.fNumber, i);
      EXPECT_NEAR(s.light[i], ref, ref * 0.005) << "f/" << c.fNumber << " i=" << i;
    }
  }
}

// A sensor diagonal of 200 mm puts the outer heights where no light passes:
// S = 0 and the gains are infinite, which the gain code takes (0xFFFF).
TEST(VignetteModel, NoLightAtLargeHeights) {
  CFltVignette::GainSamples s;
  CFltVignette::ComputeGainSamples(nullptr, 200.0, 5.65685, &s);
  for (int i = 14; i < CFltVignette::kSamples; ++i) {
    EXPECT_EQ(s.light[i], 0.0) << i;
    EXPECT_TRUE(std::isinf(s.gain[i])) << i;
  }
  EXPECT_GT(s.light[13], 0.0);
}

// Degenerate stops end at once: a distance code of 0 (which the filter
// refuses) puts a stop at infinity; small, wide stops seen from far out make
// the first level 0, whose disk is the whole plane.
TEST(VignetteModel, DegenerateStopsEndAtOnce) {
  const uint8_t atInfinity[6] = {0, 48, 35, 60, 60, 72};
  CFltVignette::GainSamples s;
  CFltVignette::ComputeGainSamples(atInfinity, kDefaultDiagonal, 5.6, &s);
  EXPECT_EQ(s.gain[0], 0.0);

  const uint8_t wide[6] = {127, 0, 127, 0, 127, 0};
  CFltVignette::ComputeGainSamples(wide, 200.0, 1.0, &s);
  for (int i = 0; i < CFltVignette::kSamples; ++i) {
    EXPECT_TRUE(std::isfinite(s.light[i])) << i;
    EXPECT_GE(s.light[i], 0.0) << i;
  }
  // All three stops lie in one plane, so every height sees the smallest, the
  // exit pupil (radius E / 2 at f/1); far out all of it lies in the levels
  // below 1/256 and counts at the weight of level 0.
  const double r = 0.5 * 2000.0 / 127;
  EXPECT_NEAR(s.light[21], kPi * r * r * 0.5 / 256, 1e-9 * r * r);
}
