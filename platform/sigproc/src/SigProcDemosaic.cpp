#include "SigProcDemosaic.h"

#include "sigproc/SigProc.h"

namespace sigproc {

namespace {

inline int32_t Sample(const uint16_t* p) { return *p > kSigProcMaxSample ? int32_t{kSigProcMaxSample} : int32_t{*p}; }

// Plane values, four times the plane's value, by where the plane lies from
// the pixel: on it, beside it, above and below it, at its corners.
struct Neighbourhood {
  int32_t own, beside, vertical, corners;
};

inline Neighbourhood Gather(const uint16_t* up, const uint16_t* mid, const uint16_t* down, int32_t x) {
  Neighbourhood n;
  n.own = 4 * Sample(mid + x);
  n.beside = 2 * (Sample(mid + x - 1) + Sample(mid + x + 1));
  n.vertical = 2 * (Sample(up + x) + Sample(down + x));
  n.corners = Sample(up + x - 1) + Sample(up + x + 1) + Sample(down + x - 1) + Sample(down + x + 1);
  return n;
}

// R, G and B at 16 times their value from Ye, Cy, G and Mg at four times
// theirs: R = (Ye + Mg - Cy) / 2, B = (Cy + Mg - Ye) / 2, and G the mean of
// the green plane and (Ye + Cy - Mg) / 2.
inline void Solve(int32_t ye, int32_t cy, int32_t g, int32_t mg, int32_t* rgb) {
  rgb[0] = 2 * (ye + mg - cy);
  rgb[1] = 2 * g + ye + cy - mg;
  rgb[2] = 2 * (cy + mg - ye);
}

}  // namespace

void DemosaicRow(const uint16_t* mosaic, int32_t width, int32_t y, int32_t x0, int32_t x1, int32_t* rgb) {
  const uint16_t* mid = mosaic + static_cast<intptr_t>(y) * width;
  const uint16_t* up = mid - width;
  const uint16_t* down = mid + width;
  const bool greenRow = (y & 1) != 0;
  for (int32_t x = x0; x < x1; ++x, rgb += 3) {
    const Neighbourhood n = Gather(up, mid, down, x);
    const bool odd = (x & 1) != 0;
    if (!greenRow) {
      // Yellow, cyan row: the green and magenta row lies above and below.
      if (!odd) {
        Solve(n.own, n.beside, n.vertical, n.corners, rgb);  // on yellow
      } else {
        Solve(n.beside, n.own, n.corners, n.vertical, rgb);  // on cyan
      }
    } else if (!odd) {
      Solve(n.vertical, n.corners, n.own, n.beside, rgb);  // on green
    } else {
      Solve(n.corners, n.vertical, n.beside, n.own, rgb);  // on magenta
    }
  }
}

}  // namespace sigproc
