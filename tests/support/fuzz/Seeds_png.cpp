// Seeds of the PNG reader: every colour type and depth it reads, filtered
// rows, data over several IDAT chunks with empty ones between, a palette.
#include <cstdint>
#include <vector>

#include "support/formats/PngFixture.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_png() {
  std::vector<std::vector<uint8_t>> out;
  const struct {
    uint8_t colorType, depth;
  } kinds[] = {{pngfix::kGrey, 1}, {pngfix::kGrey, 4},    {pngfix::kGrey, 8},    {pngfix::kGrey, 16},
               {pngfix::kRgb, 8},  {pngfix::kRgb, 16},    {pngfix::kPalette, 2}, {pngfix::kPalette, 8}};
  for (const auto& k : kinds) {
    pngfix::WriteOptions o;
    o.filters = {0, 1, 2, 3, 4};
    o.idatBytes = 40;
    o.emptyIdats = k.depth == 8;
    out.push_back(pngfix::Write(pngfix::Pattern(11, 7, k.depth, k.colorType, k.depth), o));
  }
  return out;
}

}  // namespace zrfuzz
