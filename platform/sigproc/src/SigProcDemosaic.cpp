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
  int32_t x = x0;
  // Pixels in pairs of an even and an odd column, each with its cell fixed.
  if (x & 1) {
    const Neighbourhood n = Gather(up, mid, down, x);
    if (!greenRow) {
      Solve(n.beside, n.own, n.corners, n.vertical, rgb);  // on cyan
    } else {
      Solve(n.corners, n.vertical, n.beside, n.own, rgb);  // on magenta
    }
    ++x;
    rgb += 3;
  }
  if (!greenRow) {
    // Yellow, cyan row: the green and magenta rows lie above and below.
    for (; x + 1 < x1; x += 2, rgb += 6) {
      const Neighbourhood e = Gather(up, mid, down, x), o = Gather(up, mid, down, x + 1);
      Solve(e.own, e.beside, e.vertical, e.corners, rgb);      // on yellow
      Solve(o.beside, o.own, o.corners, o.vertical, rgb + 3);  // on cyan
    }
  } else {
    for (; x + 1 < x1; x += 2, rgb += 6) {
      const Neighbourhood e = Gather(up, mid, down, x), o = Gather(up, mid, down, x + 1);
      Solve(e.vertical, e.corners, e.own, e.beside, rgb);      // on green
      Solve(o.corners, o.vertical, o.beside, o.own, rgb + 3);  // on magenta
    }
  }
  if (x < x1) {
    const Neighbourhood n = Gather(up, mid, down, x);
    if (!greenRow) {
      Solve(n.own, n.beside, n.vertical, n.corners, rgb);
    } else {
      Solve(n.vertical, n.corners, n.own, n.beside, rgb);
    }
  }
}

}  // namespace sigproc
