// One disk of the vignetting model's reference plane. Every disk is centred
// on the vertical axis through the lens axis (x = 0); the stops' projections
// carry the ids -1, -2, -3, a level disk of the cos^4 fall-off its level
// number 0..255. The two angles are meaningful only in the copies a
// VignetteDiskPair keeps for two crossing circles.
#pragma once

struct VignetteDisk {
  long id;
  double x;
  double y;
  double r;
  double angle0;
  double angle1;
};

// Ascending by radius, then centre x, then centre y.
inline bool operator<(const VignetteDisk& a, const VignetteDisk& b) {
  if (a.r != b.r) return a.r < b.r;
  if (a.x != b.x) return a.x < b.x;
  return a.y < b.y;
}

// The same circle: radius and centre compared exactly.
inline bool SameCircle(const VignetteDisk& a, const VignetteDisk& b) { return a.r == b.r && a.x == b.x && a.y == b.y; }
