// A JPEG coefficient's value from its s magnitude bits: the sign is in the
// first bit (set for positive values).
#pragma once
#include <cstdint>

inline int32_t ZrJpegExtend(uint32_t v, uint32_t s) {
  return (v & (1u << (s - 1))) ? static_cast<int32_t>(v)
                               : static_cast<int32_t>(v) + 1 - (static_cast<int32_t>(1) << s);
}
