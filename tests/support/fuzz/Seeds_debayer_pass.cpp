// Seeds of fuzz_debayer_pass: small raw files of the camera models with
// their own set-up, with and without white-balance levels, in each pattern.
#include <cstdint>
#include <vector>

#include "support/raw/RawFileBuilder.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_debayer_pass() {
  std::vector<std::vector<uint8_t>> seeds;
  const char* models[] = {"ZERIN R500 ", "ZERIN T26  ", "ZERIN R7 ", "ZERIN R7Q", "ZERIN R7S"};
  const uint8_t patterns[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
  int n = 0;
  for (const char* model : models) {
    rawtest::RawFileSpec spec;
    spec.width = 40;
    spec.height = 30;
    spec.samples = rawtest::TestSamples(spec.width, spec.height, static_cast<uint32_t>(n + 1));
    spec.curve.resize(4096);
    for (uint32_t i = 0; i < 4096; ++i) spec.curve[i] = static_cast<uint16_t>(i);
    spec.model = model;
    spec.isoHi = n % 2 ? 1 : 0;
    spec.iso = n % 2 ? 3200 : 200;
    if (n % 2 == 0) spec.whiteBalanceLevels = {{2, 1}, {3, 2}, {1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) spec.cfa[i] = patterns[n % 4][i];
    spec.thumbnailWidth = 4;
    spec.thumbnailHeight = 3;
    seeds.push_back(rawtest::BuildRawFile(spec));
    ++n;
  }
  return seeds;
}

}  // namespace zrfuzz
