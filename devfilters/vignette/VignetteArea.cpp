/*
 * Measures the region common to the disks by walking down its boundary and adding one horizontal
 * band per disk visited. The extreme tops and bottoms fix where the walk starts and ends, and the
 * crossing pairs tell it where to switch. Pairs are matched to disks by id alone, so ids must be
 * distinct.
 */
#include "devfilters/vignette/VignetteArea.h"

#include <cmath>

namespace zrvignette {

namespace {
const double kPi = 3.14159265358979323846;
const double kHalfPi = kPi / 2.0;
}  // namespace

double CircularSegmentArea(double r, double theta) { return (theta - std::sin(theta)) * r * r / 2.0; }

long Factorial(long n) {
  unsigned long f = 1;
  for (long i = 2; i <= n; ++i) f *= static_cast<unsigned long>(i);
  return static_cast<long>(f);
}

long Binomial(long n, long k) {
  const long k1 = Factorial(k), k2 = Factorial(n - k);
  // In 32 bits every factorial from 34 up wraps to 0, as it holds at least 32 factors of two; this
  // keeps the divisions defined.
  if (k1 == 0 || k2 == 0) return 0;
  return Factorial(n) / k1 / k2;
}

double IntersectionArea(const VignetteDisk* disks, long count, const VignetteDiskPair* pairs, long pairCount) {
  if (count <= 0) return 0.0;
  long top = 0, bottom = 0;
  double T = disks[0].y + disks[0].r, B = disks[0].y - disks[0].r;
  for (long i = 1; i < count; ++i) {
    const double t = disks[i].y + disks[i].r;
    // Of two disks with equal tops, the one with the higher centre is smaller and lies inside the
    // other.
    if (t < T || (t == T && disks[i].y > disks[top].y)) {
      top = i;
      T = t;
    }
    const double b = disks[i].y - disks[i].r;
    if (b > B || (b == B && disks[i].y < disks[bottom].y)) {
      bottom = i;
      B = b;
    }
  }
  if (top == bottom) return kPi * disks[top].r * disks[top].r;
  if (T <= B) return 0.0;

  long current = disks[top].id;
  double radius = disks[top].r;
  double start = kHalfPi, level = T, area = 0.0;
  // Every step moves strictly down to another crossing, so the walk visits
  // each pair at most once; the bound only guards non-finite input.
  for (long step = 0; step <= pairCount; ++step) {
    double keptY = B, keptAngle = kHalfPi, end = -kHalfPi;
    const VignetteDisk* next = nullptr;
    long nextIndex = 0;
    for (long p = pairCount - 1; p >= 0; --p) {
      const VignetteDiskPair& pair = pairs[p];
      if (pair.relation != VignetteDiskPair::kCrossing) continue;
      const VignetteDisk *self, *other;
      if (pair.a.id == current) {
        self = &pair.a;
        other = &pair.b;
      } else if (pair.b.id == current) {
        self = &pair.b;
        other = &pair.a;
      } else {
        continue;
      }
      // Both crossings have the same height, so point0y serves for either; this picks the one on
      // the right half.
      const long index = (other->angle1 >= -kHalfPi && other->angle1 <= kHalfPi) ? 1 : 0;
      const double y = pair.point0y;
      // Requiring y strictly below level stops the walk from taking the crossing it just arrived
      // by.
      if (!(y < level) || y < keptY) continue;
      const double otherAngle = index ? other->angle1 : other->angle0;
      if (y > keptY || otherAngle < keptAngle) {
        keptY = y;
        keptAngle = otherAngle;
        end = index ? self->angle1 : self->angle0;
        next = other;
        nextIndex = index;
      }
    }
    // The cap above angle t subtends pi - 2t. With radius 1, start pi/2 and end 0, this adds pi/2
    // - 0, half the disk.
    area += CircularSegmentArea(radius, kPi - 2.0 * end) - CircularSegmentArea(radius, kPi - 2.0 * start);
    if (!next) break;
    current = next->id;
    radius = next->r;
    start = nextIndex ? next->angle1 : next->angle0;
    level = keptY;
    if (!(level > B)) break;
  }
  return area;
}

}  // namespace zrvignette
