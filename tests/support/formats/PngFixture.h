// PNG fixtures: a writer of our own over zlib (it makes what libpng will
// not: chosen filters per row, IDAT splits, empty IDATs, odd chunks and
// broken data), and libpng as the independent writer and reference reader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pngfix {

enum : uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgbAlpha = 6 };

// An image as PNG stores it: rows of packed samples (16-bit big-endian),
// without filter bytes.
struct Image {
  uint32_t width = 0, height = 0;
  uint8_t depth = 8, colorType = kRgb;
  std::vector<uint8_t> rows;
  std::vector<uint8_t> palette;  // PLTE bytes, red, green, blue
};

uint32_t Channels(uint8_t colorType);
uint32_t RawRowBytes(uint32_t width, uint8_t depth, uint8_t colorType);
// A pattern image with some detail; palette images get 2^depth entries
// (at most paletteEntries when that is non-zero).
Image Pattern(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint32_t seed = 1,
              uint32_t paletteEntries = 0);
// Random samples (incompressible data).
Image Noise(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint32_t seed = 1);

// One chunk: length, type, data, CRC.
std::vector<uint8_t> Chunk(const std::string& type, const std::vector<uint8_t>& data);
std::vector<uint8_t> HeaderData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType,
                                uint8_t compression = 0, uint8_t filter = 0, uint8_t interlace = 0);
// The rows with a filter-type byte in front of each, filtered as filters[row % size] says (0..4;
// a value above 4 is written as the type byte over unfiltered samples).
std::vector<uint8_t> Filter(const Image& image, const std::vector<int>& filters);
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data, int level = 6);

struct WriteOptions {
  std::vector<int> filters = {0};  // per row, repeating
  uint32_t idatBytes = 0;          // the zlib stream cut into IDATs of this size; 0: one IDAT
  bool emptyIdats = false;         // a zero-length IDAT before the first and after each
  std::vector<std::vector<uint8_t>> chunksBeforeIdat;  // whole chunks (see Chunk)
  bool writePalette = true;
  uint8_t interlace = 0;
};
std::vector<uint8_t> Write(const Image& image, const WriteOptions& options = WriteOptions());
// Signature, then the chunks as given.
std::vector<uint8_t> Assemble(const std::vector<std::vector<uint8_t>>& chunks);

// libpng's writer. filterFlags are libpng's PNG_FILTER_* bits (PNG_ALL_FILTERS
// for adaptive filtering); bufferSize sets the IDAT size.
std::vector<uint8_t> LibpngWrite(const Image& image, int filterFlags, uint32_t bufferSize = 8192,
                                 bool interlace = false, bool alpha = false);

// libpng's read of a file the way the library delivers it: packed samples
// one per byte, grey samples of 1, 2 and 4 bits moved to the top bits,
// palettes expanded to RGB, 16-bit samples in the machine's byte order.
struct Decoded {
  bool ok = false;
  uint32_t width = 0, height = 0, channels = 0, bytesPerSample = 0;
  std::vector<uint8_t> pixels;  // rows without padding
};
Decoded LibpngRead(const std::vector<uint8_t>& file);

}  // namespace pngfix
