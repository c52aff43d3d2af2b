// How two disks of the vignetting model lie to each other, with the points
// where their circles cross or touch. For crossing circles (relation 4) both
// copies carry the angles of the two crossing points seen from their own
// centres, in -pi..pi.
#pragma once
#include "devfilters/vignette/VignetteDisk.h"

class VignetteDiskPair {
 public:
  enum Relation : long {
    kIdentical = 0,    // same radius, same centre
    kCrossing = 4,     // the circles cross at two points
    kApart = 0x10,     // d > ra + rb
    kAInsideB = 0x11,  // rb > ra + d
    kBInsideA = 0x12,  // ra > rb + d
    kTouchOutside = 0x20,
    kATouchesB = 0x21,  // a touches b from inside
    kBTouchesA = 0x22,  // b touches a from inside
  };

  // Classifies a against b (comparisons exact) and fills the pair.
  long Evaluate(const VignetteDisk& a, const VignetteDisk& b);

  VignetteDisk a;
  VignetteDisk b;
  double point0x;
  double point1x;
  double point0y;
  double point1y;
  double distance;
  double direction;
  long relation;
};
