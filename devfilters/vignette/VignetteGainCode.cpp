/*
 * Turns a gain into its 16-bit code by splitting it at powers of two and truncating.
 */
#include "devfilters/vignette/VignetteGainCode.h"

#include <cmath>

namespace zrvignette {

uint16_t EncodeGain(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 32768.0) return kGainCodeMax;
  const double x = v < 0.5 ? 0.5 : v;
  const int ex = static_cast<int>(std::floor(std::log2(x))) + 1;
  if (ex >= 16) return kGainCodeMax;
  if (ex <= 0) return static_cast<uint16_t>(std::trunc(v * 4096.0));
  // Gain 3 has ex = 2 and mantissa 2048 * 3 - 4096 = 2048, giving 0x2800.
  double mantissa = std::trunc(std::ldexp(1.0, 13 - ex) * v - 4096.0);
  if (mantissa < 0.0) mantissa = 0.0;
  if (mantissa > 4095.0) mantissa = 4095.0;
  return static_cast<uint16_t>((ex << 12) | static_cast<int>(mantissa));
}

}  // namespace zrvignette
