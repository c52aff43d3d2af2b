// The YCbCr to RGB conversion of the PICTools decoder: the JFIF coefficients
// with 8 fraction bits, rounded. The JPEG reader's own decoder converts with
// the same constants, so that its bands and the library's agree exactly.
#pragma once
#include <cstdint>

namespace pictools {
constexpr int kYccFracBits = 8;
constexpr int32_t YccFix(double c) { return static_cast<int32_t>(c * (1 << kYccFracBits) + 0.5); }
constexpr int32_t kYccHalf = 1 << (kYccFracBits - 1);
constexpr int32_t kCrToR = YccFix(1.402);     // R = Y + 1.402 Cr
constexpr int32_t kCbToG = YccFix(0.344136);  // G = Y - 0.344136 Cb - 0.714136 Cr
constexpr int32_t kCrToG = YccFix(0.714136);
constexpr int32_t kCbToB = YccFix(1.772);     // B = Y + 1.772 Cb
static_assert(kCrToR == 359 && kCbToG == 88 && kCrToG == 183 && kCbToB == 454, "YCbCr constants");
}  // namespace pictools
