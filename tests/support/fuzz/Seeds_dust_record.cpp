// Seeds of fuzz_dust_record: dust-removal records with a dust-map blob,
// without one, and cut inside the blob.
#include <cstdint>
#include <vector>

#include "support/dust/DustBlobs.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_dust_record() {
  std::vector<std::vector<uint8_t>> seeds;
  dustfix::DustMapSpec map;
  map.width = 100;
  map.height = 100;
  map.pixels = dustfix::SpotMap(100, 100, {{50, 50, 5, 40}});
  dustfix::DustRecordSpec spec;
  spec.blob = dustfix::BuildDustMap(map);
  spec.word1 = 2000;
  spec.bytes[2] = 7;
  std::vector<uint8_t> full = dustfix::BuildDustRecord(spec);
  seeds.push_back(full);
  seeds.push_back(std::vector<uint8_t>(full.begin(), full.begin() + 60));
  spec.blob.clear();
  seeds.push_back(dustfix::BuildDustRecord(spec));
  return seeds;
}

}  // namespace zrfuzz
