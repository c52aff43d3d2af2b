// Fixed-point encodings of the colour engine's transforms.
#pragma once
#include <cstdint>

namespace zrcm {
// Matrix coefficients: signed 16 bits with 13 fraction bits (1.0 is 8192).
constexpr int kMatrixFracBits = 13;
constexpr int32_t kMatrixOne = 1 << kMatrixFracBits;
// Row sums of the plain matrix row fit 32 bits while a row's coefficient
// magnitudes stay below 4.0 (inputs up to 65535); the MMX form halves its
// inputs and so allows 8.0.
constexpr int32_t kPlainRowLimit = 4 * kMatrixOne;
constexpr int32_t kMmxRowLimit = 8 * kMatrixOne;

// 16-bit samples: 32768 is the zero of a and b and the offset that turns an
// unsigned sample into a signed lane.
constexpr int32_t kU16Max = 65535;
constexpr int32_t kSignedOffset = 32768;

// The nodes of the Lab and Lch grids cover 8192..57343, an eighth of the
// 16-bit range short at each end; the stretch back to 0..65535 multiplies by
// 65535 / 49151 as ceil(2^32 / 49151) / 2^32.
constexpr uint32_t kGridLow = 65536 / 8;
constexpr uint32_t kGridHigh = 65536 - 65536 / 8 - 1;
constexpr uint32_t kGridSpan = kGridHigh - kGridLow;
constexpr uint32_t kGridStretch = static_cast<uint32_t>(((1ull << 32) + kGridSpan - 1) / kGridSpan);
static_assert(kGridLow == 8192 && kGridHigh == 57343 && kGridStretch == 87384, "grid range");

// 16-bit hue: a full turn is 65536.
constexpr uint32_t kHueTurn = 65536;
constexpr uint32_t kHueQuarter = kHueTurn / 4;
constexpr uint32_t kHueHalf = kHueTurn / 2;
constexpr uint32_t kHueThreeQuarters = 3 * kHueTurn / 4;
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerHue = 2.0 * kPi / kHueTurn;
constexpr double kHuePerRadian = kHueTurn / (2.0 * kPi);
static_assert(kRadiansPerHue == 9.587379924285257e-5 && kHuePerRadian == 10430.378350470453, "hue scale");
// The arctangent table is indexed by the smaller over the larger of |a| and
// |b| with 13 fraction bits.
constexpr int32_t kAtanOne = 8192;
}  // namespace zrcm
