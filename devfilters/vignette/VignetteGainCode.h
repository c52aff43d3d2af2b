// The 16-bit gain code of the vignetting tables: a pixel value p becomes
// p + delta * A / 8192 with delta = gain * p. Bits 15..12 hold the exponent
// e, bits 11..0 the mantissa: e = 0 is mantissa / 4096; e = 1..15 is
// (4096 + mantissa) / 2^(13 - e); 0xFFFF is the gain 32768. Every gain is
// a whole number of 4096ths.
#pragma once
#include <cstdint>

namespace zrvignette {

enum : uint16_t { kGainCodeMax = 0xFFFF };

// The code of a gain v: 0 for NaN and v <= 0, 0xFFFF for v >= 32768.
uint16_t EncodeGain(double v);

// The gain of a code times 4096, exact for every code (below 2^28).
inline uint32_t GainTimes4096(uint16_t code) {
  if (code == kGainCodeMax) return 1u << 27;
  const uint32_t e = code >> 12, mantissa = code & 0xFFFu;
  return e == 0 ? mantissa : (4096u | mantissa) << (e - 1);
}

// delta = gain * p (floor), limited to 65535, for samples p up to 65535 and
// g = GainTimes4096(code). Split so that every step fits 32 bits.
inline uint32_t GainDelta4096(uint32_t g, uint32_t p) {
  const uint32_t d = (g >> 12) * p + (((g & 0xFFFu) * p) >> 12);
  return d > 65535u ? 65535u : d;
}

inline uint32_t GainDelta(uint16_t code, uint32_t p) { return GainDelta4096(GainTimes4096(code), p); }

// A decoded gain g split for 16-bit lanes: delta = GainHigh(g) * p +
// (GainLow(g) * p) / 65536, the same floor as GainDelta4096.
inline uint16_t GainHigh(uint32_t g) { return static_cast<uint16_t>(g >> 12); }
inline uint16_t GainLow(uint32_t g) { return static_cast<uint16_t>((g & 0xFFFu) << 4); }

}  // namespace zrvignette
