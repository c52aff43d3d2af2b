// Seeds of fuzz_dust_context: stored process contexts with 16-bit and 8-bit
// tone tables, with and without a texture mask, turned and not.
#include <cstdint>
#include <vector>

#include "support/dust/DustBlobs.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_dust_context() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint32_t entries : {0x20000u, 0x10100u}) {
    for (bool mask : {true, false}) {
      dustfix::StoredContextSpec spec;
      spec.width = 41;
      spec.height = 25;
      spec.entries = entries;
      spec.orientation = mask ? 181 : 0;
      // A flat table keeps the seed small.
      spec.table.assign(entries, 30000);
      spec.gain = dustfix::SpotMap(41, 25, {{10, 10, 4, 30}, {30, 15, 3, 100}});
      for (uint8_t& g : spec.gain) g = g > 128 ? 128 : g;
      if (mask) {
        spec.mask.assign(41 * 25, 0);
        spec.mask[300] = 255;
      }
      seeds.push_back(dustfix::BuildStoredContext(spec));
    }
  }
  return seeds;
}

}  // namespace zrfuzz
