// Seeds of fuzz_compact_raw: small complementary mosaics of patches and
// ramps with whole processing records, under each tone and sharpening code
// and each white-balance mode, and one with a short record.
#include <cstdint>
#include <vector>

#include "support/raw/CompactFuzzInput.h"
#include "support/raw/CompactMosaic.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_compact_raw() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t n = 0; n < 6; ++n) {
    compacttest::CompactFuzzInput in;
    in.width = 17 + 7 * n;
    in.height = 5 + 3 * n;
    in.mode = n % 3;
    in.alternate = n == 4;
    in.parameters[2] = n % 5;
    in.parameters[3] = n % 4;
    in.parameters[4] = 256 + 64 * n;
    in.red = 100 + 40 * n;
    in.blue = 300 - 30 * n;
    in.record = compacttest::ProcessingRecord(n == 5 ? 200 : 360 + 4 * n);
    in.samples = compacttest::MosaicFromField(in.width, in.height, [n](long x, long y) {
      return std::array<uint16_t, 3>{static_cast<uint16_t>((x * 90 + n * 100) % 2048),
                                     static_cast<uint16_t>((y * 70) % 2048), static_cast<uint16_t>(1000)};
    });
    seeds.push_back(in.Encode());
  }
  return seeds;
}

}  // namespace zrfuzz
