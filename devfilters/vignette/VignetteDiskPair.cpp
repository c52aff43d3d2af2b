/*
 * Compares the centre distance with the radii and returns early for every relation except a
 * crossing, the only one that gets fresh angles. Index 0 names the same crossing point in both
 * copies, and so does index 1, which IntersectionArea needs when it changes disks.
 */
#include "devfilters/vignette/VignetteDiskPair.h"

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

// An angle brought into -pi..pi.
double Wrap(double t) { return std::fmod(t + 3.0 * kPi, 2.0 * kPi) - kPi; }

}  // namespace

long VignetteDiskPair::Evaluate(const VignetteDisk& da, const VignetteDisk& db) {
  a = da;
  b = db;
  a.r = std::fabs(a.r);
  b.r = std::fabs(b.r);
  const double ra = a.r, rb = b.r;
  const double dx = b.x - a.x, dy = b.y - a.y;
  distance = std::sqrt(dy * dy + dx * dx);
  direction = std::atan2(dy, dx);
  point0x = point1x = point0y = point1y = 0.0;
  const double d = distance;
  // Must come first: it keeps d = 0 away from the divisions below.
  if (ra == rb && d == 0.0) return relation = kIdentical;
  if (d > ra + rb) return relation = kApart;
  if (rb > ra + d) return relation = kAInsideB;
  if (ra > rb + d) return relation = kBInsideA;
  if (ra + rb == d) {
    point0x = a.x + ra * dx / d;
    point0y = a.y + ra * dy / d;
    return relation = kTouchOutside;
  }
  if (ra + d == rb) {
    point0x = b.x - rb * dx / d;
    point0y = b.y - rb * dy / d;
    return relation = kATouchesB;
  }
  if (rb + d == ra) {
    point0x = a.x + ra * dx / d;
    point0y = a.y + ra * dy / d;
    return relation = kBTouchesA;
  }
  const double alpha = std::acos((ra * ra + d * d - rb * rb) / (2.0 * d * ra));
  const double beta = std::acos((rb * rb + d * d - ra * ra) / (2.0 * d * rb));
  a.angle0 = Wrap(direction + alpha);
  a.angle1 = Wrap(direction - alpha);
  // Holds for direction +-pi/2 only, where -direction equals direction + pi up to full turns. Unit
  // circles at y = 0 and 1 give beta = pi/3 and b.angle1 = -pi/6.
  b.angle0 = Wrap(-(direction + beta));
  b.angle1 = Wrap(beta - direction);
  point0x = a.x + ra * std::cos(a.angle0);
  point0y = a.y + ra * std::sin(a.angle0);
  point1x = a.x + ra * std::cos(a.angle1);
  point1y = a.y + ra * std::sin(a.angle1);
  return relation = kCrossing;
}
