// Transform building between a profile from the input and a fixed sRGB-like
// display profile, in the direction, intent and bit depths the first byte
// chooses, then a row of pixels through it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "color/engine/CZrcmTransform.h"
#include "color/engine/CZrcmUserCurve.h"
#include "support/icc/IccProfileBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::vector<uint8_t> display = zrtest::MakeMatrixTrcRgb(0x0233);
  const uint8_t choice = data[0];
  const long intent = choice & 3;
  const long inBits = choice & 4 ? 16 : 8, outBits = choice & 8 ? 16 : 8;
  const bool inputIsSource = (choice & 0x10) == 0;
  const long proof = (choice & 0x20) ? 1 : 0;

  CZrcmBuffer<uint8_t> input, fixed;
  if (input.SetFrom(data + 1, static_cast<uint32_t>(size - 1)) != 0 ||
      fixed.SetFrom(display.data(), static_cast<uint32_t>(display.size())) != 0)
    return 0;
  CZrcmUserCurve inCurves[4], outCurves[4];
  CZrcmTransform t;
  const int32_t r = inputIsSource ? t.Build(input, fixed, intent, proof, inBits, outBits, inCurves, outCurves)
                                  : t.Build(fixed, input, intent, proof, inBits, outBits, inCurves, outCurves);
  if (r != 0) return 0;
  // One row of 17 pixels with values across the range.
  const long width = 17;
  const uint32_t inBytes = static_cast<uint32_t>(inBits / 8), outBytes = static_cast<uint32_t>(outBits / 8);
  std::vector<uint8_t> src(width * t.InputChannels() * inBytes), dst(width * t.OutputChannels() * outBytes);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37 + choice);
  t.ProcessRows(src.data(), dst.data(), width, 1, 0, 0);
  return 0;
}
