/*
 * Produces PNG files along two routes and reads them back through libpng. Pattern and Noise make
 * an Image of packed samples; Write filters its rows, compresses them with zlib, cuts the stream
 * into chunks and puts the signature in front. LibpngWrite hands the same rows to libpng instead.
 * LibpngRead decodes a file in two runs, the first to learn the size of the buffer and the second
 * to fill it. Failures inside libpng come back as an empty file or as ok left false.
 */
#include "support/formats/PngFixture.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace pngfix {

namespace {

void PutBE32(std::vector<uint8_t>* v, uint32_t x) {
  v->push_back(static_cast<uint8_t>(x >> 24));
  v->push_back(static_cast<uint8_t>(x >> 16));
  v->push_back(static_cast<uint8_t>(x >> 8));
  v->push_back(static_cast<uint8_t>(x));
}

// The low 8 bits of the state are left out of the result because they repeat quickly; the lowest
// one merely alternates.
uint32_t Lcg(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

// Gives the distance in bytes to the matching byte of the pixel on the left, which the filters
// predict from. 16-bit RGB has 48 bits and gives 6; pixels smaller than a byte give 1.
uint32_t FilterUnit(const Image& image) {
  const uint32_t bits = image.depth * Channels(image.colorType);
  return bits < 8 ? 1 : bits / 8;
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. For 10, 20
// and 5 the estimate is 25, the distances are 15, 5 and 20, and b wins. Ties must go to a, then b,
// then c, because a decoder repeats the same choice.
uint8_t PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// libpng's C frames are left with longjmp: these functions hold no C++
// objects across setjmp.
void WriteData(png_structp png, png_bytep data, png_size_t n) {
  std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// WriteData stores the bytes at once, so nothing is left to flush.
void FlushData(png_structp) {}

// Returns false on any libpng error, and out may then hold part of a file, so the callers clear
// it.
bool WriteWithLibpng(const Image* image, const uint8_t* rows, uint32_t rowBytes, int colorType,
                     int filterFlags, uint32_t bufferSize, bool interlace, std::vector<uint8_t>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error jumps back to this setjmp, which then returns non-zero and leads to the
  // cleanup. Both pointers are set before it and stay unchanged until the final destroy, so they
  // are still valid here.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, WriteData, FlushData);
  png_set_IHDR(png, info, image->width, image->height, image->depth, colorType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (image->colorType == kPalette && !image->palette.empty()) {
    png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(image->palette.data()),
                 static_cast<int>(image->palette.size() / 3));
  }
  png_set_filter(png, 0, filterFlags);
  // The filters and the buffer size have to be set before the writing starts.
  png_set_compression_buffer_size(png, bufferSize);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    // Adam7 takes 7 passes and a plain image 1. Each pass is given all the rows, and libpng picks
    // out the pixels that belong to it.
    for (uint32_t y = 0; y < image->height; ++y) png_write_row(png, rows + static_cast<size_t>(y) * rowBytes);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct Source {
  const uint8_t* data;
  size_t size, pos;
};
void ReadData(png_structp png, png_bytep out, png_size_t n) {
  Source* s = static_cast<Source*>(png_get_io_ptr(png));
  // pos never exceeds size, so the subtraction cannot wrap. png_error does not return; it jumps to
  // the setjmp in ReadWithLibpng.
  if (n > s->size - s->pos) png_error(png, "read past the end");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

// Depth and colour type are those stored in the file, while channels and rowBytes describe the
// rows after the transforms.
struct ReadResult {
  uint32_t width, height, depth, colorType, channels, rowBytes;
};

// First call (pixels null) reads the header and sets the transforms'
// geometry; the caller then allocates and calls again.
bool ReadWithLibpng(const uint8_t* data, size_t size, ReadResult* r, uint8_t* pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  png_bytep* rowPointers = nullptr;
  Source src = {data, size, 0};
  if (!info || setjmp(png_jmpbuf(png))) {
    std::free(rowPointers);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &src, ReadData);
  png_read_info(png, info);
  r->width = png_get_image_width(png, info);
  r->height = png_get_image_height(png, info);
  r->depth = png_get_bit_depth(png, info);
  r->colorType = png_get_color_type(png, info);
  // Samples of 1, 2 or 4 bits come out one per byte, in the low bits.
  png_set_packing(png);
  if (r->colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (r->depth == 16) png_set_swap(png);
  // This has to follow the transform settings and precede the two queries below. For a palette
  // image 10 pixels wide they then report 3 channels and 30 bytes, if it has no transparency.
  png_read_update_info(png, info);
  r->channels = png_get_channels(png, info);
  r->rowBytes = static_cast<uint32_t>(png_get_rowbytes(png, info));
  if (pixels) {
    rowPointers = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * r->height));
    if (!rowPointers) png_error(png, "out of memory");
    // The buffer must hold rowBytes * height bytes, as reported by the first call.
    for (uint32_t y = 0; y < r->height; ++y) rowPointers[y] = pixels + static_cast<size_t>(y) * r->rowBytes;
    png_read_image(png, rowPointers);
    png_read_end(png, nullptr);
  }
  std::free(rowPointers);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

uint32_t Channels(uint8_t colorType) {
  switch (colorType) {
    case kRgb: return 3;
    case kGreyAlpha: return 2;
    case kRgbAlpha: return 4;
    default: return 1;
  }
}

uint32_t RawRowBytes(uint32_t width, uint8_t depth, uint8_t colorType) {
  // Rounds up to whole bytes: 10 grey pixels of 1 bit give (10 + 7) / 8 = 2. The product is formed
  // in 64 bits so that a large width does not overflow it.
  return static_cast<uint32_t>((static_cast<uint64_t>(width) * depth * Channels(colorType) + 7) / 8);
}

Image Pattern(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint32_t seed,
              uint32_t paletteEntries) {
  Image image;
  image.width = width;
  image.height = height;
  image.depth = depth;
  image.colorType = colorType;
  const uint32_t rowBytes = RawRowBytes(width, depth, colorType);
  const uint32_t channels = Channels(colorType);
  image.rows.assign(static_cast<size_t>(rowBytes) * height, 0);
  // Samples stay below this count, so palette indices always have an entry. For depths below 8,
  // paletteEntries must not exceed 2^depth, or a sample would spill into its neighbour's bits.
  const uint32_t levels = colorType == kPalette && paletteEntries ? paletteEntries : 1u << std::min<int>(depth, 16);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = image.rows.data() + static_cast<size_t>(y) * rowBytes;
    for (uint32_t x = 0; x < width; ++x) {
      for (uint32_t c = 0; c < channels; ++c) {
        // Smooth ramps with a checker of detail, so every filter has work.
        uint32_t v = (x * (37 + 11 * c) + y * (23 + 5 * c) + seed * 101 + ((x / 3 + y / 2) & 1) * 97);
        v = depth == 16 ? (v * 263 + x * 7) & 0xFFFF : v % levels;
        const uint32_t sample = x * channels + c;
        if (depth == 16) {
          row[sample * 2] = static_cast<uint8_t>(v >> 8);
          row[sample * 2 + 1] = static_cast<uint8_t>(v);
        } else if (depth == 8) {
          row[sample] = static_cast<uint8_t>(v);
        } else {
          const uint32_t bit = sample * depth;
          // Samples fill a byte from the top bits down. At depth 2, sample 5 starts at bit 10, so
          // it goes into byte 1 shifted left by 4.
          row[bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
        }
      }
    }
  }
  if (colorType == kPalette) {
    const uint32_t entries = paletteEntries ? paletteEntries : 1u << depth;
    for (uint32_t i = 0; i < entries; ++i) {
      image.palette.push_back(static_cast<uint8_t>(i * 53 + seed));
      image.palette.push_back(static_cast<uint8_t>(255 - i * 29));
      image.palette.push_back(static_cast<uint8_t>(i * 97 + 13));
    }
  }
  return image;
}

Image Noise(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint32_t seed) {
  // Pattern supplies the row size and a palette of 2^depth entries, so any random index has a
  // colour.
  Image image = Pattern(width, height, depth, colorType, seed);
  uint32_t state = seed;
  // Whole bytes are replaced, including unused bits at the end of a row.
  for (uint8_t& b : image.rows) b = static_cast<uint8_t>(Lcg(&state));
  if (colorType == kPalette && depth == 8) image.palette.resize(256 * 3, 7);
  return image;
}

std::vector<uint8_t> Chunk(const std::string& type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  PutBE32(&out, static_cast<uint32_t>(data.size()));
  // The type must have at least 4 characters; further ones are ignored.
  out.insert(out.end(), type.begin(), type.begin() + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data but not the length.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  // An empty vector may give a null pointer, for which crc32 returns its starting value and would
  // lose the type's CRC.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  PutBE32(&out, static_cast<uint32_t>(crc));
  return out;
}

// Lays out the 13 bytes of IHDR without checking them, so invalid headers can be made too.
std::vector<uint8_t> HeaderData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType,
                                uint8_t compression, uint8_t filter, uint8_t interlace) {
  std::vector<uint8_t> d;
  PutBE32(&d, width);
  PutBE32(&d, height);
  d.push_back(depth);
  d.push_back(colorType);
  d.push_back(compression);
  d.push_back(filter);
  d.push_back(interlace);
  return d;
}

std::vector<uint8_t> Filter(const Image& image, const std::vector<int>& filters) {
  const uint32_t rowBytes = RawRowBytes(image.width, image.depth, image.colorType);
  const uint32_t unit = FilterUnit(image);
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(rowBytes + 1) * image.height);
  const std::vector<uint8_t> zero(rowBytes, 0);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* x = image.rows.data() + static_cast<size_t>(y) * rowBytes;
    // Prediction uses the unfiltered row above, and zeros for the first row.
    const uint8_t* b = y ? x - rowBytes : zero.data();
    // The list repeats down the image, so {1, 4} alternates the two types; it must not be empty.
    const int type = filters[y % filters.size()];
    out.push_back(static_cast<uint8_t>(type));
    for (uint32_t i = 0; i < rowBytes; ++i) {
      const int a = i >= unit ? x[i - unit] : 0;
      const int c = i >= unit ? b[i - unit] : 0;
      int predicted = 0;
      switch (type) {
        case 1: predicted = a; break;
        case 2: predicted = b[i]; break;
        // The sum is an int and does not wrap at 256: 200 and 100 average to 150.
        case 3: predicted = (a + b[i]) / 2; break;
        case 4: predicted = PaethPredictor(a, b[i], c); break;
        default: break;
      }
      // The difference wraps modulo 256: 5 - 10 is stored as 251, and a decoder adding 10 gets 5
      // again.
      out.push_back(static_cast<uint8_t>(x[i] - predicted));
    }
  }
  return out;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data, int level) {
  // compressBound gives the worst case, and compress2 then replaces size with the length really
  // used. A failure gives an empty vector.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) return {};
  out.resize(size);
  return out;
}

std::vector<uint8_t> Assemble(const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

std::vector<uint8_t> Write(const Image& image, const WriteOptions& options) {
  std::vector<std::vector<uint8_t>> chunks;
  // The interlace value goes into the header alone; the rows are filtered in plain top-to-bottom
  // order whatever it is.
  chunks.push_back(Chunk("IHDR", HeaderData(image.width, image.height, image.depth, image.colorType, 0, 0,
                                            options.interlace)));
  if (options.writePalette && !image.palette.empty()) chunks.push_back(Chunk("PLTE", image.palette));
  for (const auto& c : options.chunksBeforeIdat) chunks.push_back(c);
  const std::vector<uint8_t> z = Deflate(Filter(image, options.filters));
  const size_t piece = options.idatBytes ? options.idatBytes : z.size();
  if (options.emptyIdats) chunks.push_back(Chunk("IDAT", {}));
  // The cuts ignore row boundaries: a stream of 250 bytes with idatBytes 100 gives IDATs of 100,
  // 100 and 50.
  for (size_t at = 0; at < z.size(); at += piece) {
    chunks.push_back(Chunk("IDAT", std::vector<uint8_t>(z.begin() + at, z.begin() + std::min(z.size(), at + piece))));
    if (options.emptyIdats) chunks.push_back(Chunk("IDAT", {}));
  }
  chunks.push_back(Chunk("IEND", {}));
  return Assemble(chunks);
}

std::vector<uint8_t> LibpngWrite(const Image& image, int filterFlags, uint32_t bufferSize, bool interlace,
                                 bool alpha) {
  std::vector<uint8_t> out;
  const uint32_t rowBytes = RawRowBytes(image.width, image.depth, image.colorType);
  if (!alpha) {
    if (!WriteWithLibpng(&image, image.rows.data(), rowBytes, image.colorType, filterFlags, bufferSize, interlace,
                         &out)) {
      out.clear();
    }
    return out;
  }
  // The same samples with an opaque alpha sample after each pixel.
  const uint32_t channels = Channels(image.colorType), bytes = image.depth / 8;
  const uint32_t alphaRow = image.width * (channels + 1) * bytes;
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* r = image.rows.data() + static_cast<size_t>(y) * rowBytes;
    for (uint32_t x = 0; x < image.width; ++x) {
      rows.insert(rows.end(), r + x * channels * bytes, r + (x + 1) * channels * bytes);
      // One 0xFF per sample byte is full opacity at either depth, 0xFF or 0xFFFF.
      for (uint32_t k = 0; k < bytes; ++k) rows.push_back(0xFF);
    }
  }
  const int type = image.colorType == kRgb ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_GRAY_ALPHA;
  if (!WriteWithLibpng(&image, rows.data(), alphaRow, type, filterFlags, bufferSize, interlace, &out)) out.clear();
  return out;
}

Decoded LibpngRead(const std::vector<uint8_t>& file) {
  Decoded d;
  ReadResult r = {};
  if (file.empty() || !ReadWithLibpng(file.data(), file.size(), &r, nullptr)) return d;
  std::vector<uint8_t> pixels(static_cast<size_t>(r.rowBytes) * r.height);
  // The second run starts again from the first byte with a new libpng reader. If it fails, d is
  // returned with ok still false and no pixels.
  if (!ReadWithLibpng(file.data(), file.size(), &r, pixels.data())) return d;
  d.ok = true;
  d.width = r.width;
  d.height = r.height;
  d.channels = r.channels;
  d.bytesPerSample = r.depth == 16 ? 2 : 1;
  // Depth is the file's own, so the colour type is tested as well: expanded palette colours
  // already use all 8 bits. A 2-bit grey of 3 becomes 0xC0.
  if (r.colorType == PNG_COLOR_TYPE_GRAY && r.depth < 8) {
    for (uint8_t& v : pixels) v = static_cast<uint8_t>(v << (8 - r.depth));
  }
  d.pixels = std::move(pixels);
  return d;
}

}  // namespace pngfix
