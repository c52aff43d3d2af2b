// Seeds of fuzz_raw_decoder: raw files of every mosaic layout.
#include <cstdint>
#include <vector>

#include "support/raw/RawFileBuilder.h"

namespace zrfuzz {

// Builds one file per layout from the same small picture, so the seeds differ in how the samples
// are stored.
std::vector<std::vector<uint8_t>> Seeds_raw_decoder() {
  std::vector<std::vector<uint8_t>> seeds;
  const rawtest::RawLayout layouts[] = {rawtest::RawLayout::kHuffman, rawtest::RawLayout::kPacked12,
                                        rawtest::RawLayout::kPadded12, rawtest::RawLayout::k16Bit,
                                        rawtest::RawLayout::kTwoField};
  for (rawtest::RawLayout layout : layouts) {
    // A fresh spec each round keeps the mosaic codes set for kTwoField out of other layouts.
    rawtest::RawFileSpec spec;
    spec.layout = layout;
    spec.width = 30;
    spec.height = 18;
    spec.samples = rawtest::TestSamples(spec.width, spec.height);
    spec.curve = rawtest::TestCurve(256);
    // Smaller than the picture: 30 x 18 samples at 12 bits take 810 bytes.
    spec.stripBytes = 200;
    spec.thumbnailWidth = 4;
    spec.thumbnailHeight = 3;
    // Other layouts keep the default cfa of the spec.
    if (layout == rawtest::RawLayout::kTwoField) {
      const uint8_t cmyg[4] = {5, 3, 1, 4};
      for (int i = 0; i < 4; ++i) spec.cfa[i] = cmyg[i];
    }
    seeds.push_back(rawtest::BuildRawFile(spec));
  }
  return seeds;
}

}  // namespace zrfuzz
