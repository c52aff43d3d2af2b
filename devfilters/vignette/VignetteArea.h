// Area arithmetic of the vignetting model: circular segments, the
// combinatorial helpers, and the area of the intersection of disks that are
// all centred on the vertical axis.
#pragma once
#include "devfilters/vignette/VignetteDiskPair.h"

namespace zrvignette {

// The part of a disk of radius r cut off by a chord that subtends theta at
// the centre: (theta - sin theta) r^2 / 2.
double CircularSegmentArea(double r, double theta);

// n (n - 1) ... 2 in 32 bits; 1 for n <= 1.
long Factorial(long n);
// Factorial(n) / Factorial(k) / Factorial(n - k), divided in that order.
long Binomial(long n, long k);

// Area of the intersection of count disks (count >= 1), given the pairs
// evaluated between them (stop pairs first, then the level pairs). The walk
// follows the right half of the boundary from the lowest top down to the
// highest bottom, switching disks at the crossings it meets; every step is a
// horizontal band of one disk, which is exactly the intersection's slice
// there because all centres lie on one vertical axis.
double IntersectionArea(const VignetteDisk* disks, long count, const VignetteDiskPair* pairs, long pairCount);

}  // namespace zrvignette
