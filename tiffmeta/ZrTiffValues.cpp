/*
 * Converts numbers between the forms the program computes with and those stored in TIFF fields:
 * doubles to rationals, orientation codes to and from a mirror flag and angle, and recorded
 * offsets to relocated ones. The functions keep no state; RelocateOffset leaves its state with the
 * caller between calls.
 */
#include "tiffmeta/ZrTiffValues.h"

#include <cmath>

namespace {
// Truncates toward zero into the 32-bit pattern of a signed value, clamping
// what does not fit (and NaN) instead of converting out of range.
uint32_t TruncToPattern(double v) {
  if (std::isnan(v)) return 0;
  double t = std::trunc(v);
  if (t >= 4294967295.0) return 0xFFFFFFFFu;
  if (t >= 2147483648.0) return static_cast<uint32_t>(t);
  if (t <= -2147483648.0) return 0x80000000u;
  return static_cast<uint32_t>(static_cast<int32_t>(t));
}
}  // namespace

// Tries the denominators 1, 3, 10, 30 and so on up to 100000000 and takes the first that makes the
// numerator whole. The result is not reduced: 0.5 becomes 5/10, while 1/3 becomes 1/3.
void DoubleToRational(const double* in, uint32_t* out, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    double x = in[i];
    uint32_t num = 0, den = 1;
    for (int k = 0; k <= 8; ++k) {
      uint32_t d = static_cast<uint32_t>(std::pow(10.0, k));
      double v = x * d;
      // Stops before the numerator outgrows 32 bits, dropping the remaining fraction.
      if (v > 268435455.0) {
        num = TruncToPattern(v);
        den = d;
        break;
      }
      if (std::trunc(v) == v) {
        num = TruncToPattern(v);
        den = d;
        break;
      }
      if (k == 8) {
        num = TruncToPattern(v);
        den = 100000000u;
        break;
      }
      uint32_t e = 3 * d;
      double w = x * e;
      if (std::trunc(w) == w) {
        num = TruncToPattern(w);
        den = e;
        break;
      }
    }
    out[2 * i] = num;
    out[2 * i + 1] = den;
  }
}

void OrientationToTransform(uint16_t code, uint8_t* mirror, double* angle) {
  static const uint8_t kMirror[9] = {0, 0, 1, 0, 1, 1, 0, 1, 0};
  static const double kAngle[9] = {0, 0, 0, 180, 180, 90, 90, 270, 270};
  // Entry 0 serves unknown codes: no mirroring, no rotation.
  if (code < 1 || code > 8) code = 0;
  *mirror = kMirror[code];
  *angle = kAngle[code];
}

// Rounds to the nearest quarter turn: 100 gives 6, or 5 when mirrored.
void TransformToOrientation(uint8_t mirror, double angle, uint32_t* code) {
  if (std::isnan(angle)) angle = 0;
  if (angle >= 360.0) angle = std::fmod(angle, 360.0);
  if (angle < 45.0 || angle >= 315.0) {
    *code = mirror ? 2 : 1;
  } else if (angle < 135.0) {
    *code = mirror ? 5 : 6;
  } else if (angle < 225.0) {
    *code = mirror ? 4 : 3;
  } else {
    *code = mirror ? 7 : 8;
  }
}

// Unsigned wrap-around lets delta move offsets down as well: offset 100 with anchor 50 ends at 50.
void RelocateOffset(uint32_t* offset, uint32_t* pending, uint32_t* delta, uint32_t anchor,
                    uint32_t base) {
  if (*pending) {
    if (base != 0) {
      *delta = base;
    } else if (anchor != *offset) {
      *delta = anchor - *offset;
    }
    *pending = 0;
  }
  *offset += *delta;
}
