// The 16-bit gain code of the vignetting tables: a pixel value p becomes
// p + delta * A / 8192 with delta = gain * p. Bits 15..12 hold the exponent
// e, bits 11..0 the mantissa: e = 0 is mantissa / 4096; e = 1..15 is
// (4096 + mantissa) / 2^(13 - e); 0xFFFF is the gain 32768.
#pragma once
#include <cstdint>

namespace zrvignette {

enum : uint16_t { kGainCodeMax = 0xFFFF };

// The code of a gain v: 0 for NaN and v <= 0, 0xFFFF for v >= 32768.
uint16_t EncodeGain(double v);

// delta = gain(code) * p, limited to 65535, for samples p up to 65535.
inline uint32_t GainDelta(uint16_t code, uint32_t p) {
  const uint32_t e = code >> 12;
  uint64_t d;
  if (e == 0) {
    return (code * p) >> 12;
  } else if (e <= 13) {
    d = ((4096u | (code & 0xFFFu)) * p) >> (13 - e);
  } else if (code == kGainCodeMax) {
    d = static_cast<uint64_t>(p) << 15;
  } else {
    d = static_cast<uint64_t>((4096u | (code & 0xFFFu)) * p) << (e - 13);
  }
  return d > 65535u ? 65535u : static_cast<uint32_t>(d);
}

}  // namespace zrvignette
