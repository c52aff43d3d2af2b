// Truncation and floor of doubles for the tables built from curves:
// ZrTrunc and ZrFloor go through a 32-bit integer conversion where the value
// fits, std::trunc and std::floor otherwise (NaN, infinities, large values),
// the same values, a zero's sign aside, without a call into libm per entry;
// ZrTruncToU16 truncates into a 16-bit table entry.
#pragma once
#include <cmath>
#include <cstdint>

inline bool ZrFitsInt32(double v) { return v > -2147483648.0 && v < 2147483648.0; }

inline double ZrTrunc(double v) {
  return ZrFitsInt32(v) ? static_cast<double>(static_cast<int32_t>(v)) : std::trunc(v);
}

// v truncated toward zero into 0..65535 (NaN gives 0).
inline uint16_t ZrTruncToU16(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 65535.0) return 65535;
  return static_cast<uint16_t>(v);
}

inline double ZrFloor(double v) {
  if (!ZrFitsInt32(v)) return std::floor(v);
  const double t = static_cast<double>(static_cast<int32_t>(v));
  return t > v ? t - 1.0 : t;
}
