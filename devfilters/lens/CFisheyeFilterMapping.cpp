// The fisheye filter's arithmetic: source geometry, table lookup, point and
// rectangle mapping and the radial cubic weight.
#include <emmintrin.h>

#include <cmath>

#include "devfilters/lens/CFisheyeFilter.h"

namespace {

const long kLastEntry = CZrLensInformation::kEntries - 1;

// The correctly rounded square root, inline (the library call keeps errno).
inline double Sqrt(double v) { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_set_sd(v), _mm_set_sd(v))); }

// Left and top edges: below 0 gives 0, above the size the size, else floor.
double ClampLow(double v, long size) {
  if (v < 0) return 0;
  if (v > size) return size;
  return std::floor(v);
}
// Right and bottom edges (exclusive): at or above the size the size.
double ClampHigh(double v, long size) {
  if (v < 0) return 0;
  if (v >= size) return size;
  return std::floor(v) + 1;
}

}  // namespace

CFisheyeFilter::Geometry CFisheyeFilter::GetGeometry(long width, long height) {
  Geometry g;
  g.cx = width / 2;
  g.cy = height / 2;
  const int64_t w = width, h = height;
  g.R = Sqrt(static_cast<double>(w * w / 4 + h * h / 4));
  return g;
}

double CFisheyeFilter::InterpolateTable(const double* table, double u) {
  long i;
  double f;
  if (u >= kLastEntry) {
    // Past the last entry the last segment goes on.
    i = kLastEntry - 1;
    f = u - i;
  } else {
    i = static_cast<long>(u);
    f = u - i;
  }
  return (1 - f) * table[i] + f * table[i + 1];
}

bool CFisheyeFilter::MapPoint(const Geometry& g, const double* table, double x, double y, double* outX,
                              double* outY) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  if (g.R == 0) {
    *outX = x;
    *outY = y;
    return true;
  }
  const double dx = x - g.cx, dy = y - g.cy;
  const double r = Sqrt(dx * dx + dy * dy);
  if (r == 0) {
    *outX = g.cx;
    *outY = g.cy;
    return true;
  }
  const double s = InterpolateTable(table, r / g.R * kLastEntry) * g.R / r;
  *outX = g.cx + dx * s;
  *outY = g.cy + dy * s;
  return std::isfinite(*outX) && std::isfinite(*outY);
}

bool CFisheyeFilter::MapRect(const Geometry& g, const double* table, long w, long h, PlavexDblRect* rect) {
  const PlavexDblRect in = *rect;
  double x[4], y[4];
  if (!MapPoint(g, table, in.left, in.top, &x[0], &y[0]) || !MapPoint(g, table, in.right, in.top, &x[1], &y[1]) ||
      !MapPoint(g, table, in.left, in.bottom, &x[2], &y[2]) ||
      !MapPoint(g, table, in.right, in.bottom, &x[3], &y[3]))
    return false;
  double left = ClampLow(std::fmin(x[0], x[2]), w);
  double top = ClampLow(std::fmin(y[0], y[1]), h);
  double right = ClampHigh(std::fmax(x[1], x[3]), w);
  double bottom = ClampHigh(std::fmax(y[2], y[3]), h);
  // A rectangle across a centre line bulges furthest at its edge midpoints.
  if (in.left < g.cx && g.cx < in.right) {
    double tx, ty, bx, by;
    if (!MapPoint(g, table, g.cx, in.top, &tx, &ty) || !MapPoint(g, table, g.cx, in.bottom, &bx, &by)) return false;
    if (ty < top) top = ClampLow(ty, h);
    if (by > bottom) bottom = ClampHigh(by, h);
  }
  if (in.top < g.cy && g.cy < in.bottom) {
    double lx, ly, rx, ry;
    if (!MapPoint(g, table, in.left, g.cy, &lx, &ly) || !MapPoint(g, table, in.right, g.cy, &rx, &ry)) return false;
    if (lx < left) left = ClampLow(lx, w);
    if (rx > right) right = ClampHigh(rx, w);
  }
  *rect = PlavexDblRect{left, top, right, bottom};
  return true;
}

// 1.5 d^3 - 2.5 d^2 + 1 and -0.5 d^3 + 2.5 d^2 - 4 d + 2 in Horner's form
// (the pixel pass computes the same operations in SSE2 lanes).
double CFisheyeFilter::CubicWeight(double d) {
  if (d < 1) return (1.5 * d - 2.5) * d * d + 1;
  if (d < 2) return ((-0.5 * d + 2.5) * d - 4) * d + 2;
  return 0;
}

const uint8_t* CFisheyeFilter::BackgroundColor(long mode) {
  static const uint8_t kColors[kModeCount][3] = {
      {255, 255, 255}, {211, 211, 211}, {169, 169, 169}, {0, 0, 0},     {255, 0, 0},
      {0, 128, 0},     {0, 0, 255},     {0, 255, 255},   {255, 0, 255}, {255, 255, 0},
  };
  if (mode < 0 || mode >= kModeCount) mode = kDefaultMode;
  return kColors[mode];
}
