// Seeds of fuzz_dust_map: dust-map blobs of a few sizes and header lengths,
// with a stream that ends early among them.
#include <cstdint>
#include <vector>

#include "support/dust/DustBlobs.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_dust_map() {
  std::vector<std::vector<uint8_t>> seeds;
  const long sizes[][2] = {{100, 100}, {130, 101}, {257, 120}};
  for (const auto& s : sizes) {
    dustfix::DustMapSpec spec;
    spec.width = s[0];
    spec.height = s[1];
    spec.pixels = dustfix::SpotMap(s[0], s[1], {{30, 30, 5, 20}, {80, 60, 3, 110}});
    seeds.push_back(dustfix::BuildDustMap(spec));
    spec.headerLength = 40;
    seeds.push_back(dustfix::BuildDustMap(spec));
  }
  dustfix::DustMapSpec cut;
  cut.width = 120;
  cut.height = 100;
  cut.pixels.assign(120 * 99, 200);
  seeds.push_back(dustfix::BuildDustMap(cut));
  return seeds;
}

}  // namespace zrfuzz
