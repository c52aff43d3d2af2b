// PNG reader: sniffer and the chunk walk of Open.
#include "readers/CZrPngReader.h"

#include <cstring>

#include "filelib/core/CZrImageInfo.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"
#include "readers/ZrReaderKeys.h"
#include "framework/base/ZrSourceIds.h"

namespace {

// Recognises a PNG by its signature and walks its chunks once, so that decoding can start without
// parsing the file again. Open passes IHDR to ReadHeader and PLTE to ReadPalette, and for IDAT
// notes only where the first chunk's data starts, how many there are and the largest length. The
// row sizes, palette and IDAT figures stay in members, from which BeginDecode sizes its buffers
// and seeks to the image data. The rewriting methods and DecodeBandAt only report that they are
// unsupported.
constexpr long kSource = zrsrc::kPng;
constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kHeaderLength = 13;
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr uint32_t kCrcBytes = 4;

// PNG stores integers high byte first: 00 00 01 2C gives 300. The casts come before the shifts
// because a byte of 0x80 or more, promoted to int, would not fit when shifted by 24.
uint32_t BE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
// Chunk types have no terminating zero, so exactly four bytes are compared.
bool Is(const char type[4], const char* name) { return std::memcmp(type, name, 4) == 0; }

// Whether PNG allows the bit depth for the colour type.
bool DepthAllowed(uint8_t colorType, uint8_t depth) {
  switch (colorType) {
    case CZrPngReader::kGrey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case CZrPngReader::kRgb: return depth == 8 || depth == 16;
    case CZrPngReader::kPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    default: return false;
  }
}

}  // namespace

CZrPngReader::CZrPngReader(IZrByteStream* stream, CZrImageInfo* store)
    : CZrReaderWithoutEmbedded(kSource), m_stream(stream), m_store(store) {}

// A signature that does not match is no error: kind becomes kZrFileUnknown. The stream is left
// moved.
IPlavexError* CZrPngReader::Sniff(IZrByteStream* stream, uint32_t* kind) {
  if (!stream || !kind) return PLAVEX_NEW(kSource, 0, zrerr::kBadArgument);
  uint8_t b[8];
  IPlavexError* err = stream->Seek(0, 0);
  if (!err) err = stream->Read(b, 8);
  if (err) return PLAVEX_ADD(kSource, err);
  *kind = std::memcmp(b, kSignature, 8) == 0 ? kZrFilePng : kZrFileUnknown;
  return nullptr;
}

IPlavexError* CZrPngReader::SkipBytes(uint32_t n) {
  if (n == 0) return nullptr;
  // The cast keeps the value: ReadChunkHeader has held n to the file size, and Open holds that to
  // INT32_MAX.
  IPlavexError* err = m_stream->Seek(static_cast<int32_t>(n), 1);
  return err ? Add(err) : nullptr;
}

// A chunk's length and type; the chunk, CRC included, must lie in the file.
IPlavexError* CZrPngReader::ReadChunkHeader(uint32_t* length, char type[4]) {
  uint8_t b[8];
  int32_t at = 0;
  IPlavexError* err = m_stream->Read(b, 8);
  if (!err) err = m_stream->Tell(&at);
  if (err) return Add(err);
  *length = BE32(b);
  std::memcpy(type, b + 4, 4);
  if (*length > kMaxChunkLength) return Fail(zrerr::kFileFormat);
  // Summed in 64 bits so that a large length cannot wrap round and pass. For the first chunk, at
  // is 16, so an IHDR of 13 bytes needs a file of at least 16 + 13 + 4 = 33 bytes.
  if (static_cast<uint64_t>(static_cast<uint32_t>(at)) + *length + kCrcBytes > m_fileSize) {
    return Fail(zrerr::kShortData);
  }
  return nullptr;
}

IPlavexError* CZrPngReader::Open() {
  // BeginDecode calls Open for every decode; the chunks are walked again only if no earlier walk
  // succeeded.
  if (m_opened) return nullptr;
  if (!m_stream) return Fail(zrerr::kBadArgument);
  m_headerRead = m_paletteRead = false;
  m_idatCount = m_largestIdat = 0;
  std::memset(m_palette, 0, sizeof m_palette);
  std::memset(m_paletteWords, 0, sizeof m_paletteWords);
  IPlavexError* err = m_stream->GetSize(&m_fileSize);
  // Steps over the signature, which Sniff compares.
  if (!err) err = m_stream->Seek(8, 0);
  if (err) return Add(err);
  // Stream positions and seeks are int32_t, so a larger file could not be addressed.
  if (m_fileSize > INT32_MAX) return Fail(zrerr::kFileFormat);
  for (bool first = true;; first = false) {
    uint32_t length = 0;
    char type[4];
    if ((err = ReadChunkHeader(&length, type))) return err;
    // IHDR comes first, once.
    if (first != Is(type, "IHDR")) return Fail(zrerr::kPixelFormat);
    if (Is(type, "IHDR")) {
      err = ReadHeader(length);
    } else if (Is(type, "PLTE")) {
      err = ReadPalette(length);
    } else if (Is(type, "IDAT")) {
      if (m_idatCount++ == 0) {
        int32_t at = 0;
        // The header has just been read, so this is the position of the chunk's data, where
        // BeginDecode seeks.
        if ((err = m_stream->Tell(&at))) return Add(err);
        m_firstIdatPosition = static_cast<uint32_t>(at);
        m_firstIdatLength = length;
      }
      // Bounds the buffer NextInput allocates for streams that give no direct pointer.
      if (length > m_largestIdat) m_largestIdat = length;
      err = SkipBytes(length);
    } else if (Is(type, "IEND")) {
      err = SkipBytes(length);
      // Leaves the loop before the CRC is skipped; whatever follows IEND is ignored.
      break;
    } else {
      err = SkipBytes(length);
    }
    if (err || (err = SkipBytes(kCrcBytes))) return err;
  }
  if (err) return err;
  if (m_colorType == kPalette && !m_paletteRead) return Fail(zrerr::kEntryForm);
  if (m_idatCount == 0) return Fail(zrerr::kNotAvailable);
  // Set last, so that a failed walk leaves the reader unopened.
  m_opened = true;
  return nullptr;
}

IPlavexError* CZrPngReader::ReadHeader(uint32_t length) {
  if (length != kHeaderLength) return Fail(zrerr::kPixelFormat);
  uint8_t b[kHeaderLength];
  IPlavexError* err = m_stream->Read(b, kHeaderLength);
  if (err) return Add(err);
  const uint32_t width = BE32(b), height = BE32(b + 4);
  const uint8_t depth = b[8], colorType = b[9];
  // The upper limit also keeps both sizes positive when cast to int32_t for the store.
  if (width == 0 || height == 0 || width > kMaxChunkLength || height > kMaxChunkLength) {
    return Fail(zrerr::kPixelFormat);
  }
  // Alpha (4 and 6), the undefined types and depths PNG does not allow.
  if (!DepthAllowed(colorType, depth)) return Fail(zrerr::kPixelFormat);
  if (b[10] != 0 || b[12] != 0) return Fail(zrerr::kUnsupported);
  const uint32_t channels = colorType == kRgb ? 3 : 1;
  // Rows are padded to whole bytes: 10 grey pixels of 1 bit take (10 + 7) / 8 = 2 bytes. The
  // product needs 64 bits for large widths.
  const uint64_t rawRow = (static_cast<uint64_t>(width) * depth * channels + 7) / 8;
  // Grey below 16 bits is widened to one byte a pixel, and palette indices become three bytes of
  // RGB.
  const uint32_t outPixel = colorType == kGrey ? (depth == 16 ? 2 : 1) : (depth == 16 ? 6 : 3);
  const uint64_t outRow = static_cast<uint64_t>(width) * outPixel;
  // Staying below UINT32_MAX leaves room for the filter byte that decoding adds to each raw row.
  if (outRow >= UINT32_MAX || rawRow >= UINT32_MAX) return Fail(zrerr::kPixelFormat);
  m_width = width;
  m_height = height;
  m_depth = depth;
  m_colorType = colorType;
  m_outputPixelBytes = static_cast<uint8_t>(outPixel);
  // The distance back to the matching byte of the pixel on the left, which Unfilter uses: 6 for
  // 16-bit RGB, 1 where pixels share a byte.
  m_filterUnit = static_cast<uint8_t>(depth < 8 ? 1 : depth / 8 * channels);
  m_rawRowBytes = static_cast<uint32_t>(rawRow);
  m_outputRowBytes = static_cast<uint32_t>(outRow);
  m_colorSpace = colorType == kGrey ? (depth == 16 ? plavex::kCsGrey16 : plavex::kCsGrey8)
                                    : (depth == 16 ? plavex::kCsRgb16 : plavex::kCsRgb8);
  m_headerRead = true;
  if (!m_store) return nullptr;
  if ((err = ZrSetIntKey(m_store, kZrKeyWidth, static_cast<int32_t>(width))) ||
      (err = ZrSetIntKey(m_store, kZrKeyHeight, static_cast<int32_t>(height))) ||
      (err = ZrSetIntKey(m_store, kZrKeyPixelFormat, static_cast<int32_t>(m_colorSpace))) ||
      (err = ZrSetDoubleKey(m_store, kZrKeyResolution, 72.0))) {
    return Add(err);
  }
  return nullptr;
}

// At most 2^depth entries (and never more than 256); a palette in an RGB
// image is accepted and not used.
IPlavexError* CZrPngReader::ReadPalette(uint32_t length) {
  // m_colorType is already valid here, since Open accepts no chunk before IHDR.
  if (m_paletteRead || length % 3 != 0 || m_colorType == kGrey) return Fail(zrerr::kBadArgument);
  const uint32_t entries = length / 3;
  // Also keeps the read below inside m_palette: a 4-bit image may have 16 entries, or 48 bytes.
  if (entries > 256 || (m_colorType == kPalette && entries > (1u << m_depth))) {
    return Fail(zrerr::kBadArgument);
  }
  m_paletteRead = true;
  if (m_colorType != kPalette) return SkipBytes(length);
  IPlavexError* err = m_stream->Read(m_palette, length);
  if (err) return Add(err);
  for (uint32_t i = 0; i < 256; ++i) {
    // Built as bytes, so red comes first in memory whatever the machine's byte order; Expand
    // copies these words whole.
    const uint8_t word[4] = {m_palette[i][0], m_palette[i][1], m_palette[i][2], 0};
    std::memcpy(&m_paletteWords[i], word, 4);
  }
  return nullptr;
}

IPlavexError* CZrPngReader::RewriteWithImageDescriptors(IZrByteStream*, ZrImageDescriptor*, uint32_t) {
  return Fail(zrerr::kUnsupported);
}

IPlavexError* CZrPngReader::RewriteWithImageSources(IZrByteStream*, IPlavexDataSource**, uint32_t) {
  return Fail(zrerr::kUnsupported);
}

IPlavexError* CZrPngReader::Rewrite(IZrByteStream*) { return Fail(zrerr::kUnsupported); }

// PNG data cannot be decoded out of order.
IPlavexError* CZrPngReader::DecodeBandAt(int32_t) { return Fail(zrerr::kUnsupported); }
