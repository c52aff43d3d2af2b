// floor and trunc of doubles through a 32-bit integer conversion where the
// value fits, std::floor and std::trunc otherwise (NaN, infinities, large
// values): the same values, a zero's sign aside, without a call into libm
// for each entry of the tables built from curves.
#pragma once
#include <cmath>
#include <cstdint>

inline bool ZrFitsInt32(double v) { return v > -2147483648.0 && v < 2147483648.0; }

inline double ZrTrunc(double v) {
  return ZrFitsInt32(v) ? static_cast<double>(static_cast<int32_t>(v)) : std::trunc(v);
}

inline double ZrFloor(double v) {
  if (!ZrFitsInt32(v)) return std::floor(v);
  const double t = static_cast<double>(static_cast<int32_t>(v));
  return t > v ? t - 1.0 : t;
}
