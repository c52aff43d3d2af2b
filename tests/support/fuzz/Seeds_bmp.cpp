// Seeds of the BMP reader: each depth in both row orders, the larger
// information headers, a short palette and a resolution.
#include <cstdint>
#include <vector>

#include "support/formats/BmpFixture.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_bmp() {
  std::vector<std::vector<uint8_t>> out;
  const std::vector<uint8_t> palette = bmpfix::PatternPalette(256);
  for (uint16_t bits : {4, 8, 24}) {
    for (int32_t height : {9, -9}) {
      bmpfix::Options o;
      o.width = 13;
      o.height = height;
      o.bits = bits;
      o.headerSize = bits == 8 ? 124 : 40;
      out.push_back(bmpfix::Write(o, bmpfix::PatternPixels(13, height, bits), palette));
    }
  }
  bmpfix::Options o;
  o.width = 5;
  o.height = 3;
  o.bits = 8;
  o.colorsUsed = 4;
  o.paletteEntries = 4;
  o.pixelsPerMetre = 11811;
  out.push_back(bmpfix::Write(o, bmpfix::PatternPixels(5, 3, 8, 6), palette));
  return out;
}

}  // namespace zrfuzz
