// The radial tables of the 10.5 mm fisheye: an equisolid projection
// (r = 2 f sin(theta / 2)) on a 3:2 frame, made rectilinear
// (r = K tan(theta)). Radii are fractions of the frame's half diagonal.
//
// Backward tables map a corrected radius u to the fisheye radius s(u):
//   t0 keeps the whole fisheye frame: s(1) = 1, so the frame's corners stay
//      in the picture and output pixels beyond the frame's bowed edges have
//      no source (they get the background);
//   t1 is cropped so that every output pixel has a source, on frames up to
//      16:9: s(b) = b at b = 0.48, below the short-side half of a 16:9
//      frame; s(u) / u falls with u, so s(u) < u beyond.
// Forward tables are the exact inverses: t2 of t0, t3 of t1.
#pragma once
#include <vector>

namespace lensgen {

struct FisheyeTables {
  std::vector<double> t0, t1, t2, t3;  // 4096 entries each
};

FisheyeTables MakeFisheyeTables();

}  // namespace lensgen
