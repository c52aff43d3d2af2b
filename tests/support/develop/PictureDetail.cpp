/*
 * Measures, channel by channel, how far the samples spread and how many sit at either end of the
 * scale, and fails if one channel is too flat or too clipped; once there are pixels to measure,
 * the figures go into the message of both outcomes.
 */
#include "support/develop/PictureDetail.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace devtest {

testing::AssertionResult HasDetail(const std::vector<uint8_t>& pixels, uint32_t bytesPerSample, uint32_t channels) {
  if ((bytesPerSample != 1 && bytesPerSample != 2) || channels == 0)
    return testing::AssertionFailure() << "no picture of " << bytesPerSample << " bytes x " << channels << " channels";
  const size_t pixelBytes = static_cast<size_t>(bytesPerSample) * channels;
  const size_t count = pixels.size() / pixelBytes;
  if (count == 0) return testing::AssertionFailure() << "an empty picture";
  const double full = bytesPerSample == 1 ? 255.0 : 65535.0;
  std::ostringstream report;
  bool flat = false;
  for (uint32_t c = 0; c < channels; ++c) {
    double sum = 0, squares = 0;
    size_t clipped = 0;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = pixels.data() + i * pixelBytes + c * bytesPerSample;
      uint16_t v = *p;
      if (bytesPerSample == 2) std::memcpy(&v, p, 2);
      sum += v;
      squares += static_cast<double>(v) * v;
      if (v == 0 || v == full) ++clipped;
    }
    const double mean = sum / count;
    // Rounding can push the variance of a flat channel just below zero; its square root would be
    // NaN, which compares false below and would let the channel pass.
    const double spread = std::sqrt(std::max(0.0, squares / count - mean * mean));
    const double clippedShare = static_cast<double>(clipped) / count;
    // The spread must reach 10.2 for 8-bit samples and 2621.4 for 16-bit ones.
    if (spread < full / 25 || clippedShare > 0.25) flat = true;
    report << " channel " << c << ": mean " << mean << ", spread " << spread << ", clipped " << clippedShare << ";";
  }
  if (flat) return testing::AssertionFailure() << "a near-uniform picture of " << count << " pixels:" << report.str();
  return testing::AssertionSuccess() << count << " pixels:" << report.str();
}

}  // namespace devtest
