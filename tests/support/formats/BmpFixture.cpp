/*
 * Lays out bitmap files field by field, makes patterned pixels and palettes to fill them, and
 * works out the RGB image a reader should get from them. Write takes rows from the top and turns
 * them into the stored order, padding and channel order. ToRgb starts from the same pixels and
 * palette, so its result can be compared with the image that ParsePpm extracts from PPM output.
 */
#include "support/formats/BmpFixture.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace bmpfix {

namespace {

void Put16(std::vector<uint8_t>* v, uint32_t x) {
  v->push_back(static_cast<uint8_t>(x));
  v->push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>* v, uint32_t x) {
  // The low half goes first, which makes the whole value little-endian: 0x01020304 becomes 04 03
  // 02 01.
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

}  // namespace

std::vector<uint8_t> Write(const Options& o, const std::vector<uint8_t>& given,
                           const std::vector<uint8_t>& palette) {
  // A width of 0 or below is written into the header with no pixels.
  const uint32_t w = o.width > 0 ? static_cast<uint32_t>(o.width) : 0;
  // INT32_MIN has no positive counterpart in 32 bits, so it gets no rows, while the header still
  // carries it.
  const uint32_t h = o.height == INT32_MIN ? 0 : static_cast<uint32_t>(o.height < 0 ? -o.height : o.height);
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is
  // 4, and the stride is 16 bytes for 15 bytes of pixels.
  const uint32_t stride = (w * o.bits + 31) / 32 * 4;
  const uint32_t entries = o.bits <= 8 ? (o.paletteEntries ? o.paletteEntries : 1u << o.bits) : o.paletteEntries;
  // With a 40-byte header, 256 palette entries and no gap this is 14 + 40 + 1024 = 1078.
  const uint32_t dataOffset = 14 + o.headerSize + entries * 4 + o.extraGap;
  std::vector<uint8_t> f;
  f.push_back('B');
  f.push_back('M');
  Put32(&f, dataOffset + stride * h);
  Put32(&f, 0);
  Put32(&f, dataOffset);
  // The information header: the 40-byte fields, then zeros up to its size.
  Put32(&f, o.headerSize);
  Put32(&f, static_cast<uint32_t>(o.width));
  Put32(&f, static_cast<uint32_t>(o.height));
  Put16(&f, 1);
  Put16(&f, o.bits);
  Put32(&f, o.compression);
  Put32(&f, stride * h);
  Put32(&f, static_cast<uint32_t>(o.pixelsPerMetre));
  Put32(&f, static_cast<uint32_t>(o.pixelsPerMetre));
  Put32(&f, o.colorsUsed);
  Put32(&f, 0);
  // This also shortens: a headerSize of 12 cuts the file back to 26 bytes and drops the fields
  // beyond.
  f.resize(14 + o.headerSize, 0);
  for (uint32_t i = 0; i < entries; ++i) {
    // An entry needs all three of its bytes in the palette, or it is written black.
    const bool have = 3 * i + 2 < palette.size();
    f.push_back(have ? palette[3 * i + 2] : 0);
    f.push_back(have ? palette[3 * i + 1] : 0);
    f.push_back(have ? palette[3 * i] : 0);
    f.push_back(0);
  }
  f.resize(dataOffset, 0);
  const uint32_t pixelBytes = o.bits == 24 ? 3 : 1;
  // Pixels the caller did not give are 0.
  std::vector<uint8_t> pixels = given;
  pixels.resize(static_cast<size_t>(w) * h * pixelBytes, 0);
  for (uint32_t r = 0; r < h; ++r) {
    // File row r holds image row r (top-down) or h - 1 - r (bottom-up).
    const uint32_t y = o.height < 0 ? r : h - 1 - r;
    const uint8_t* p = pixels.data() + static_cast<size_t>(y) * w * pixelBytes;
    // Starting from zeros supplies the row padding, and leaves rows of other bit depths blank.
    std::vector<uint8_t> row(stride, 0);
    for (uint32_t x = 0; x < w; ++x) {
      if (o.bits == 24) {
        row[3 * x] = p[3 * x + 2];
        row[3 * x + 1] = p[3 * x + 1];
        row[3 * x + 2] = p[3 * x];
      } else if (o.bits == 8) {
        row[x] = p[x];
      } else if (o.bits == 4) {
        // The left pixel of a pair takes the high four bits: indices 1 and 2 give 0x12.
        row[x / 2] |= static_cast<uint8_t>((p[x] & 15) << (x % 2 ? 0 : 4));
      }
    }
    f.insert(f.end(), row.begin(), row.end());
  }
  return f;
}

std::vector<uint8_t> PatternPixels(int32_t width, int32_t height, uint16_t bits, uint32_t entries) {
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height < 0 ? -height : height);
  std::vector<uint8_t> p;
  const uint32_t n = entries ? entries : (bits <= 8 ? 1u << bits : 256);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      if (bits == 24) {
        p.push_back(static_cast<uint8_t>(x * 9 + y));
        p.push_back(static_cast<uint8_t>(y * 5 + 3));
        p.push_back(static_cast<uint8_t>((x ^ y) * 17));
      } else {
        // The remainder keeps each index below n, so it has an entry in a palette of that size.
        p.push_back(static_cast<uint8_t>((x * 3 + y * 7 + (x / 4) * (y / 3)) % n));
      }
    }
  }
  return p;
}

std::vector<uint8_t> PatternPalette(uint32_t entries) {
  std::vector<uint8_t> p;
  for (uint32_t i = 0; i < entries; ++i) {
    p.push_back(static_cast<uint8_t>(i * 37 + 5));
    p.push_back(static_cast<uint8_t>(200 - i * 11));
    p.push_back(static_cast<uint8_t>(i * 71 + 1));
  }
  return p;
}

std::vector<uint8_t> ToRgb(const std::vector<uint8_t>& pixels, uint16_t bits, const std::vector<uint8_t>& palette) {
  if (bits == 24) return pixels;
  std::vector<uint8_t> rgb;
  for (uint8_t i : pixels) {
    for (int c = 0; c < 3; ++c) rgb.push_back(3u * i + c < palette.size() ? palette[3u * i + c] : 0);
  }
  return rgb;
}

Ppm ParsePpm(const std::string& bytes) {
  Ppm ppm;
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  in >> magic >> ppm.width >> ppm.height >> maxval;
  if (magic != "P6" || maxval != 255 || ppm.width <= 0 || ppm.height <= 0) return ppm;
  // Exactly one whitespace byte separates maxval from the pixels. Skipping more would lose a first
  // pixel byte that happens to look like whitespace.
  in.get();
  const size_t n = static_cast<size_t>(ppm.width) * ppm.height * 3;
  const size_t at = static_cast<size_t>(in.tellg());
  // Bytes after the last row are ignored. On a refusal ok stays false, though width and height may
  // already be set.
  if (bytes.size() < at + n) return ppm;
  ppm.rgb.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
  ppm.ok = true;
  return ppm;
}

}  // namespace bmpfix
