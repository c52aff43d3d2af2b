// A writer of Windows bitmap files for tests: 4-, 8- and 24-bit rows,
// either row order, information headers of any size, chosen palettes and
// resolutions; and a reader of netpbm's binary PPM output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bmpfix {

struct Options {
  int32_t width = 16;
  int32_t height = 8;            // negative: rows stored top row first
  uint16_t bits = 24;            // 4, 8 or 24 (others are written as given)
  uint32_t headerSize = 40;      // 40, 108, 124, or less for a broken file
  int32_t pixelsPerMetre = 2835;
  uint32_t colorsUsed = 0;       // the header's field
  uint32_t paletteEntries = 0;   // entries written (0: 2^bits for palette images)
  uint32_t compression = 0;
  uint32_t extraGap = 0;         // bytes between the palette and the pixels
};

// Pixels are given top row first: palette indices for 4 and 8 bits, RGB for
// 24 bits. The palette (red, green, blue per entry) is written as BGR0.
std::vector<uint8_t> Write(const Options& options, const std::vector<uint8_t>& pixels,
                           const std::vector<uint8_t>& palette);
// A pattern: indices (below entries) for palette images, RGB otherwise.
std::vector<uint8_t> PatternPixels(int32_t width, int32_t height, uint16_t bits, uint32_t entries = 0);
std::vector<uint8_t> PatternPalette(uint32_t entries);
// The RGB image the pixels and palette stand for (entries past the palette black).
std::vector<uint8_t> ToRgb(const std::vector<uint8_t>& pixels, uint16_t bits, const std::vector<uint8_t>& palette);

// A binary PPM (P6, maxval 255) as netpbm writes it: width, height, RGB rows.
struct Ppm {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
Ppm ParsePpm(const std::string& bytes);

}  // namespace bmpfix
