#include "readers/CZrBmpReader.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "filelib/core/CZrImageInfo.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"
#include "readers/ZrReaderKeys.h"
#include "readers/base/ZrBandRows.h"
#include "framework/base/ZrSourceIds.h"

namespace {

constexpr long kSource = zrsrc::kBmp;
constexpr uint32_t kCopyBlock = 102400;
// Rows converted at a time stay within this many bytes where they can.
constexpr uint32_t kChunkBytes = 131072;
// Pixels per metre in one inch, as the resolution conversion counts it.
constexpr double kMetreInches = 39.361;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Information-header fields (offsets in the 40-byte header).
enum : uint32_t {
  kInfoWidth = 4, kInfoHeight = 8, kInfoBits = 14, kInfoCompression = 16,
  kInfoXPelsPerMetre = 24, kInfoYPelsPerMetre = 28, kInfoColoursUsed = 32,
};

uint32_t PixelFormatFor(uint16_t bits) {
  switch (bits) {
    case 1: return plavex::kCsPacked1;
    case 2: return plavex::kCsPacked2;
    case 4: return plavex::kCsPacked4;
    case 8: return plavex::kCsIndexed8;
    default: return plavex::kCsRgb8;
  }
}

}  // namespace

CZrBmpReader::CZrBmpReader(IZrByteStream* stream, CZrImageInfo* store)
    : CZrReaderWithoutEmbedded(kSource), m_stream(stream), m_store(store) {}

CZrBmpReader::~CZrBmpReader() { FreeBuffers(); }

IPlavexError* CZrBmpReader::Sniff(IZrByteStream* stream, uint32_t* kind) {
  if (!stream || !kind) return PLAVEX_NEW(kSource, 0, zrerr::kBadArgument);
  IPlavexError* err = stream->Seek(0, 0);
  uint8_t b[2] = {0, 0};
  if (!err) err = stream->Read(b, 2);
  if (err) return PLAVEX_ADD(kSource, err);
  *kind = b[0] == 0x42 && b[1] == 0x4D ? kZrFileBmp : kZrFileUnknown;
  return nullptr;
}

uint16_t CZrBmpReader::BitsPerPixel() const { return U16(m_infoHeader + kInfoBits); }

uint32_t CZrBmpReader::InfoU32(uint32_t offset) const { return U32(m_infoHeader + offset); }

double CZrBmpReader::ResolutionFromPixelsPerMetre(int32_t ppm) {
  // Rounded to the nearest whole dot per inch; a field of 0 (or a negative
  // one, which no resolution has) means none was recorded.
  if (ppm <= 0) return 72.0;
  return static_cast<double>((static_cast<int64_t>(ppm) * 1000 + 19680) / 39361);
}

int32_t CZrBmpReader::PixelsPerMetreFromResolution(double dpi) {
  if (!(dpi > 0.0)) return 0;
  const double ppm = dpi * kMetreInches;
  if (ppm >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(ppm);
}

IPlavexError* CZrBmpReader::Open() {
  if (m_opened) return nullptr;
  if (!m_stream) return Fail(zrerr::kBadArgument);
  IPlavexError* err = m_stream->Seek(0, 0);
  if (!err) err = m_stream->Read(m_fileHeader, kFileHeaderBytes);
  if (!err) err = m_stream->Read(m_infoHeader, kInfoHeaderBytes);
  if (err) return Add(err);
  m_headerSize = InfoU32(0);
  // The fields read here come from the 40-byte header; older, shorter
  // headers hold other fields at these places.
  if (m_headerSize < kInfoHeaderBytes) return Fail(zrerr::kFileFormat);
  if (InfoU32(kInfoCompression) != 0) return Fail(zrerr::kFileFormat);
  const int32_t width = static_cast<int32_t>(InfoU32(kInfoWidth));
  const int32_t height = static_cast<int32_t>(InfoU32(kInfoHeight));
  if (width <= 0 || height == 0 || height == INT32_MIN) return Fail(zrerr::kFileFormat);
  const uint64_t storedRow = (static_cast<uint64_t>(width) * BitsPerPixel() + 31) / 32 * 4;
  const uint64_t outputRow = 3ull * static_cast<uint64_t>(width);
  if (storedRow > UINT32_MAX || outputRow > UINT32_MAX) return Fail(zrerr::kFileFormat);
  m_width = static_cast<uint32_t>(width);
  m_topDown = height < 0;
  m_height = static_cast<uint32_t>(height < 0 ? -height : height);
  m_dataOffset = U32(m_fileHeader + 10);
  m_storedRowBytes = static_cast<uint32_t>(storedRow);
  m_outputRowBytes = static_cast<uint32_t>(outputRow);
  if (m_store) {
    const double dpi =
        ResolutionFromPixelsPerMetre(static_cast<int32_t>(InfoU32(kInfoXPelsPerMetre)));
    if ((err = ZrSetIntKey(m_store, kZrKeyWidth, static_cast<int32_t>(m_width))) ||
        (err = ZrSetIntKey(m_store, kZrKeyHeight, static_cast<int32_t>(m_height))) ||
        (err = ZrSetIntKey(m_store, kZrKeyPixelFormat,
                           static_cast<int32_t>(PixelFormatFor(BitsPerPixel())))) ||
        (err = ZrSetDoubleKey(m_store, kZrKeyResolution, dpi))) {
      return Add(err);
    }
  }
  m_opened = true;
  return nullptr;
}

// The palette follows the information header, whatever its size. Only the
// entries the header says are used (0: all of them) and that lie in the file
// are read; the others stay black.
IPlavexError* CZrBmpReader::ReadPalette(uint32_t fileSize) {
  std::memset(m_palette, 0, sizeof m_palette);
  const uint32_t entries = 1u << BitsPerPixel();
  uint32_t used = InfoU32(kInfoColoursUsed);
  if (used == 0 || used > entries) used = entries;
  const uint64_t start = static_cast<uint64_t>(kFileHeaderBytes) + m_headerSize;
  const uint64_t inFile = start < fileSize ? (fileSize - start) / 4 : 0;
  used = static_cast<uint32_t>(std::min<uint64_t>(used, inFile));
  if (used == 0) return nullptr;
  uint8_t bytes[256 * 4];
  IPlavexError* err = m_stream->Seek(static_cast<int32_t>(start), 0);
  if (!err) err = m_stream->Read(bytes, used * 4);
  if (err) return Add(err);
  for (uint32_t i = 0; i < used; ++i) {
    m_palette[i][0] = bytes[4 * i + 2];
    m_palette[i][1] = bytes[4 * i + 1];
    m_palette[i][2] = bytes[4 * i];
  }
  return nullptr;
}

IPlavexError* CZrBmpReader::BeginDecodeScaled(IPlavexImage* destination, uint32_t,
                                              ZrCompressedDataRequest* request) {
  // Always delivered at full size.
  if (request) request->size = request->bits = 0;
  return BeginDecode(destination, nullptr);
}

IPlavexError* CZrBmpReader::BeginDecode(IPlavexImage* destination, ZrCompressedDataRequest* request) {
  if (!destination) return Fail(zrerr::kBadArgument);
  if (request) request->size = request->bits = 0;
  FreeBuffers();
  m_destination = nullptr;
  IPlavexError* err = Open();
  if (err) return Add(err);
  const uint16_t bits = BitsPerPixel();
  if (bits != 4 && bits != 8 && bits != 24) return Fail(zrerr::kBadDepth);
  uint32_t fileSize = 0;
  if ((err = m_stream->GetSize(&fileSize))) return Add(err);
  // Every stored row must lie in the file before any is read.
  const uint64_t end = static_cast<uint64_t>(m_dataOffset) +
                       static_cast<uint64_t>(m_storedRowBytes) * m_height;
  if (end > fileSize) return Fail(zrerr::kShortData);
  if (end > INT32_MAX) return Fail(zrerr::kFileFormat);
  if (bits != 24 && (err = ReadPalette(fileSize))) return err;
  if ((err = destination->SetColorSpace(plavex::kCsRgb8)) ||
      (err = destination->SetSize(static_cast<long>(m_width), static_cast<long>(m_height))) ||
      (err = destination->SetResolution(72.0))) {
    return Add(err);
  }
  long tile = 0;
  if ((err = destination->GetTileSize(&tile))) return Add(err);
  m_bandRows = ZrBandRows(m_outputRowBytes, tile);
  try {
    m_band.resize(static_cast<size_t>(std::min(m_bandRows, std::max(1u, kChunkBytes / m_outputRowBytes))) *
                  m_outputRowBytes);
  } catch (const std::bad_alloc&) {
    return Fail(zrerr::kOutOfMemory);
  }
  m_rowsRemaining = m_height;
  m_destination = destination;
  return nullptr;
}

bool CZrBmpReader::IsDecodeDone() { return m_destination == nullptr; }

void CZrBmpReader::GetProgress(uint32_t* done, uint32_t* total) {
  const bool active = m_destination != nullptr;
  if (done) *done = active ? m_height - m_rowsRemaining : 0;
  if (total) *total = active ? m_height : 0;
}

// Bottom-up files are read from their first stored row, the image's bottom
// band first. That band is the partial one, so every band starts at a
// multiple of the band rows counted from the top of the image, as on-demand
// bands do. Top-down files are read from the top.
IPlavexError* CZrBmpReader::DecodeBand() {
  if (!m_destination) return nullptr;
  uint32_t top, rows;
  if (m_topDown) {
    top = m_height - m_rowsRemaining;
    rows = std::min(m_bandRows, m_rowsRemaining);
  } else {
    rows = m_rowsRemaining == m_height && m_height % m_bandRows ? m_height % m_bandRows
                                                                 : std::min(m_bandRows, m_rowsRemaining);
    top = m_rowsRemaining - rows;
  }
  IPlavexError* err = DeliverBand(top, rows);
  if (err) return err;
  m_rowsRemaining -= rows;
  if (m_rowsRemaining == 0) {
    FreeBuffers();
    m_destination = nullptr;
  }
  return nullptr;
}

// Stored rows sit at fixed offsets, so any band can be decoded on its own.
IPlavexError* CZrBmpReader::DecodeBandAt(int32_t band) {
  if (!m_destination) return Fail(zrerr::kNoSource);
  if (band < 0 || static_cast<uint64_t>(band) * m_bandRows >= m_height) {
    return Fail(zrerr::kBadArgument);
  }
  const uint32_t top = static_cast<uint32_t>(band) * m_bandRows;
  return DeliverBand(top, std::min(m_bandRows, m_height - top));
}

IPlavexError* CZrBmpReader::DeliverBand(uint32_t top, uint32_t rows) {
  // The band's first row in file order: its bottom row for bottom-up files.
  const uint32_t first = m_topDown ? top : m_height - (top + rows);
  const uint32_t offset = m_dataOffset + first * m_storedRowBytes;  // checked at BeginDecode
  IPlavexError* err = m_stream->Seek(static_cast<int32_t>(offset), 0);
  if (err) return Add(err);
  const uint32_t bytes = rows * m_storedRowBytes;
  const uint8_t* src = m_stream->GetDirectPointer();
  if (!src) {
    try {
      m_stored.resize(bytes);
    } catch (const std::bad_alloc&) {
      return Fail(zrerr::kOutOfMemory);
    }
    if ((err = m_stream->Read(m_stored.data(), bytes))) return Add(err);
    src = m_stored.data();
  }
  // Converted and handed over a few rows at a time, top row first, while
  // they are in the cache.
  const uint32_t chunk = static_cast<uint32_t>(m_band.size() / m_outputRowBytes);
  for (uint32_t k0 = 0; k0 < rows; k0 += chunk) {
    const uint32_t k1 = std::min(rows, k0 + chunk);
    for (uint32_t k = k0; k < k1; ++k) {
      const uint32_t fileRow = m_topDown ? k : rows - 1 - k;
      ConvertRow(src + static_cast<size_t>(fileRow) * m_storedRowBytes,
                 m_band.data() + static_cast<size_t>(k - k0) * m_outputRowBytes);
    }
    const PlavexRect rect = {0, static_cast<long>(top + k0), static_cast<long>(m_width),
                             static_cast<long>(top + k1)};
    if ((err = m_destination->SetData(m_band.data(), static_cast<long>(m_outputRowBytes), rect))) {
      return Add(err);
    }
  }
  return nullptr;
}

namespace {

// Blue, green, red to red, green, blue: five pixels a step in SSE2 (the
// build's baseline), each byte moved two places within its pixel; a step
// stores one byte of the next pixel, which the following step or the tail
// writes again.
void SwapBgrRow(const uint8_t* __restrict src, uint8_t* __restrict dst, uint32_t width) {
  const __m128i keep = _mm_setr_epi8(0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0);
  const __m128i fromRight = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
  const __m128i fromLeft = _mm_setr_epi8(0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0);
  uint32_t x = 0;
  for (; x + 6 <= width; x += 5, src += 15, dst += 15) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i out = _mm_or_si128(_mm_and_si128(v, keep),
                                     _mm_or_si128(_mm_and_si128(_mm_srli_si128(v, 2), fromRight),
                                                  _mm_and_si128(_mm_slli_si128(v, 2), fromLeft)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
  }
  for (; x < width; ++x, src += 3, dst += 3) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
  }
}

}  // namespace

void CZrBmpReader::ConvertRow(const uint8_t* src, uint8_t* dst) const {
  const uint32_t w = m_width;
  switch (BitsPerPixel()) {
    case 24:
      SwapBgrRow(src, dst, w);
      break;
    case 8:
      for (uint32_t x = 0; x < w; ++x, dst += 3) std::memcpy(dst, m_palette[src[x]], 3);
      break;
    case 4:
      for (uint32_t x = 0; x + 1 < w; x += 2, dst += 6) {
        const uint8_t b = *src++;
        std::memcpy(dst, m_palette[b >> 4], 3);
        std::memcpy(dst + 3, m_palette[b & 15], 3);
      }
      if (w & 1) std::memcpy(dst, m_palette[*src >> 4], 3);
      break;
    default:
      break;
  }
}

void CZrBmpReader::FreeBuffers() {
  std::vector<uint8_t>().swap(m_band);
  std::vector<uint8_t>().swap(m_stored);
}

IPlavexError* CZrBmpReader::RewriteWithImageDescriptors(IZrByteStream*, ZrImageDescriptor*, uint32_t) {
  return Fail(zrerr::kUnsupported);
}

// A bitmap has no embedded images for the sources to replace: the file is
// written as by Rewrite.
IPlavexError* CZrBmpReader::RewriteWithImageSources(IZrByteStream* output, IPlavexDataSource**,
                                                    uint32_t) {
  return Rewrite(output);
}

IPlavexError* CZrBmpReader::Rewrite(IZrByteStream* output) {
  IPlavexError* err = Open();
  if (err) return Add(err);
  if (!m_store) return nullptr;
  if (!output) return Fail(zrerr::kBadArgument);
  double dpi = 0.0;
  if ((err = m_store->GetValue(kZrKeyResolution, kZrTypeDoubles, 8, &dpi, 0))) return Add(err);
  uint8_t info[kInfoHeaderBytes];
  std::memcpy(info, m_infoHeader, sizeof info);
  const uint32_t ppm = static_cast<uint32_t>(PixelsPerMetreFromResolution(dpi));
  PutU32(info + kInfoXPelsPerMetre, ppm);
  PutU32(info + kInfoYPelsPerMetre, ppm);
  if ((err = output->Write(m_fileHeader, kFileHeaderBytes)) || (err = output->Write(info, sizeof info))) {
    return Add(err);
  }
  // Everything after the two headers is copied as it stands, so the file
  // size and the data offset stay right.
  uint32_t size = 0;
  const uint32_t headers = kFileHeaderBytes + kInfoHeaderBytes;
  if ((err = m_stream->GetSize(&size)) || (err = m_stream->Seek(static_cast<int32_t>(headers), 0))) {
    return Add(err);
  }
  uint8_t* block = new (std::nothrow) uint8_t[kCopyBlock];
  if (!block) return Fail(zrerr::kOutOfMemory);
  for (uint32_t left = size > headers ? size - headers : 0; left > 0 && !err;) {
    const uint32_t n = std::min(left, kCopyBlock);
    if (!(err = m_stream->Read(block, n))) err = output->Write(block, n);
    left -= n;
  }
  delete[] block;
  return err ? Add(err) : nullptr;
}
