#include "support/display/DisplayTestSupport.h"

#include "support/display/DisplayFilterFixture.h"

namespace zrtest {

std::vector<uint8_t> ReadImageShuffled(const IPlavexDataSource* source, unsigned seed, long* rowBytes) {
  // Seed 0: last tile first, row by row backwards; else a shuffle by seed.
  std::vector<long> order = TileOrder(source, seed == 0 ? 1 : 2, seed);
  if (order.empty()) return std::vector<uint8_t>();
  return ReadImageInOrder(source, order, rowBytes);
}

}  // namespace zrtest
