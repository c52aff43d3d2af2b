// Little-endian fields of the host's property records, written and read at
// their byte offsets.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

inline void ZrPutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint32_t ZrGetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t ZrGetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void ZrPutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void ZrPutDouble(uint8_t* p, double d) { std::memcpy(p, &d, 8); }
inline double ZrGetDouble(const uint8_t* p) {
  double d;
  std::memcpy(&d, p, 8);
  return d;
}
// Truncation toward zero of a stored double; values outside i32 saturate,
// NaN gives 0.
inline int32_t ZrTruncToI32(double d) {
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return static_cast<int32_t>(-2147483647 - 1);
  return static_cast<int32_t>(d);
}
