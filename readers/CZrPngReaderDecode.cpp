// PNG reader: band decoding: inflating, unfiltering and expansion.
#include <algorithm>
#include <cstring>
#include <new>

#include "framework/base/ZrErrorCodes.h"
#include "plavex/Plavex.h"
#include "readers/CZrPngReader.h"
#include "readers/base/ZrBandRows.h"

namespace {

constexpr uint32_t kReadBlock = 1048576;
constexpr uint32_t kCrcBytes = 4;

inline uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

}  // namespace

void CZrPngReader::GetProgress(uint32_t* done, uint32_t* total) {
  if (done) *done = m_rowsDelivered;
  if (total) *total = m_height;
}

IPlavexError* CZrPngReader::BeginDecodeScaled(IPlavexImage* destination, uint32_t scale,
                                              ZrCompressedDataRequest* request) {
  if (scale != 1) return Fail(zrerr::kUnsupported);
  if (request) request->size = request->bits = 0;
  return BeginDecode(destination, nullptr);
}

void CZrPngReader::FreeBuffers() {
  std::vector<uint8_t>().swap(m_compressed);
  std::vector<uint8_t>().swap(m_inflated);
  std::vector<uint8_t>().swap(m_rowAbove);
  std::vector<uint8_t>().swap(m_output);
}

IPlavexError* CZrPngReader::BeginDecode(IPlavexImage* destination, ZrCompressedDataRequest* request) {
  if (!destination) return Fail(zrerr::kBadArgument);
  if (request) request->size = request->bits = 0;
  m_destination = destination;
  m_done = false;
  FreeBuffers();
  IPlavexError* err = Open();
  if (err) return Add(err);
  if ((err = destination->SetColorSpace(static_cast<long>(m_colorSpace))) ||
      (err = destination->SetSize(static_cast<long>(m_width), static_cast<long>(m_height))) ||
      (err = destination->SetResolution(72.0)) || (err = destination->SetTransform(false, 0.0, false))) {
    return Add(err);
  }
  long tile = 0;
  if ((err = destination->GetTileSize(&tile))) return Add(err);
  m_bandRows = ZrBandRows(m_outputRowBytes, tile);
  // Sized for this decode: the band size follows the destination's tiles.
  try {
    m_inflated.resize(static_cast<size_t>(m_rawRowBytes + 1) * m_bandRows);
    m_rowAbove.assign(m_rawRowBytes, 0);
    m_output.resize(static_cast<size_t>(m_outputRowBytes) * m_bandRows);
  } catch (const std::bad_alloc&) {
    FreeBuffers();
    return Fail(zrerr::kOutOfMemory);
  }
  m_rowsDelivered = 0;
  m_idatIndex = 0;
  m_idatLength = m_firstIdatLength;
  m_idatRead = 0;
  m_inflater.Reset();
  if ((err = m_stream->Seek(static_cast<int32_t>(m_firstIdatPosition), 0))) return Add(err);
  return nullptr;
}

// The next piece of image data: the rest of the current IDAT chunk, or of
// the next one (empty chunks are passed over). The chunks follow one
// another; Open has checked that each lies in the file.
IPlavexError* CZrPngReader::NextInput() {
  IPlavexError* err = nullptr;
  while (m_idatRead == m_idatLength) {
    if (m_idatIndex + 1 >= m_idatCount) return Fail(zrerr::kNotAvailable);
    uint8_t b[12];
    if ((err = m_stream->Read(b, sizeof b))) return Add(err);  // CRC, length and type
    const uint32_t length = static_cast<uint32_t>(b[4]) << 24 | static_cast<uint32_t>(b[5]) << 16 |
                            static_cast<uint32_t>(b[6]) << 8 | b[7];
    if (std::memcmp(b + 8, "IDAT", 4) != 0) return Fail(zrerr::kNotAvailable);
    ++m_idatIndex;
    m_idatLength = length;
    m_idatRead = 0;
  }
  const uint32_t rest = m_idatLength - m_idatRead;
  const uint8_t* direct = m_stream->GetDirectPointer();
  if (direct) {
    m_inflater.SetInput(direct, rest);
    m_idatRead = m_idatLength;
    err = m_stream->Seek(static_cast<int32_t>(rest), 1);
    return err ? Add(err) : nullptr;
  }
  if (m_compressed.empty()) {
    try {
      m_compressed.resize(std::min(m_largestIdat, kReadBlock));
    } catch (const std::bad_alloc&) {
      return Fail(zrerr::kOutOfMemory);
    }
  }
  const uint32_t n = std::min<uint32_t>(rest, static_cast<uint32_t>(m_compressed.size()));
  if ((err = m_stream->Read(m_compressed.data(), n))) return Add(err);
  m_inflater.SetInput(m_compressed.data(), n);
  m_idatRead += n;
  return nullptr;
}

// Inflates until n bytes are there: data that ends before them is 1007.
IPlavexError* CZrPngReader::InflateRows(uint8_t* out, uint32_t n) {
  uint32_t have = 0;
  IPlavexError* err = nullptr;
  while (have < n) {
    uint32_t state = 0;
    if (m_inflater.IsStreamEnd(&state)) return Fail(zrerr::kNotAvailable);
    if (m_inflater.GetInputLeft() == 0 && state != CZrInflater::kInflating && (err = NextInput())) {
      return err;
    }
    uint32_t length = n - have;
    if ((err = m_inflater.Inflate(out + have, &length))) return Add(err);
    have += length;
  }
  return nullptr;
}

IPlavexError* CZrPngReader::Unfilter(uint8_t* row, const uint8_t* prior) const {
  const uint8_t type = row[0];
  uint8_t* x = row + 1;
  const uint32_t n = m_rawRowBytes, u = std::min<uint32_t>(m_filterUnit, n);
  switch (type) {
    case 0:
      break;
    case 1:
      for (uint32_t i = u; i < n; ++i) x[i] = static_cast<uint8_t>(x[i] + x[i - u]);
      break;
    case 2:
      for (uint32_t i = 0; i < n; ++i) x[i] = static_cast<uint8_t>(x[i] + prior[i]);
      break;
    case 3:
      for (uint32_t i = 0; i < u; ++i) x[i] = static_cast<uint8_t>(x[i] + (prior[i] >> 1));
      for (uint32_t i = u; i < n; ++i) x[i] = static_cast<uint8_t>(x[i] + ((x[i - u] + prior[i]) >> 1));
      break;
    case 4:
      for (uint32_t i = 0; i < u; ++i) x[i] = static_cast<uint8_t>(x[i] + prior[i]);
      for (uint32_t i = u; i < n; ++i) x[i] = static_cast<uint8_t>(x[i] + Paeth(x[i - u], prior[i], prior[i - u]));
      break;
    default:
      return Fail(zrerr::kNotAvailable);
  }
  return nullptr;
}

void CZrPngReader::Expand(const uint8_t* raw, uint8_t* out) const {
  const uint32_t w = m_width;
  if (m_depth == 16) {
    // Samples in the machine's byte order.
    const uint32_t samples = m_rawRowBytes / 2;
    for (uint32_t i = 0; i < samples; ++i, raw += 2, out += 2) {
      out[0] = raw[1];
      out[1] = raw[0];
    }
    return;
  }
  if (m_colorType == kPalette && m_depth == 8) {
    for (uint32_t x = 0; x < w; ++x, out += 3) std::memcpy(out, m_palette[raw[x]], 3);
    return;
  }
  if (m_depth == 8) {
    std::memcpy(out, raw, m_rawRowBytes);
    return;
  }
  // 1, 2 and 4 bits: pixels from the top bits of each byte first; grey
  // samples keep their place in the top bits of the 8-bit output.
  const uint32_t depth = m_depth, perByte = 8 / depth, mask = (1u << depth) - 1;
  const bool palette = m_colorType == kPalette;
  for (uint32_t x = 0; x < w; ++raw) {
    const uint32_t b = *raw;
    for (uint32_t k = 0; k < perByte && x < w; ++k, ++x) {
      const uint32_t v = b >> (8 - depth * (k + 1)) & mask;
      if (palette) {
        std::memcpy(out, m_palette[v], 3);
        out += 3;
      } else {
        *out++ = static_cast<uint8_t>(v << (8 - depth));
      }
    }
  }
}

IPlavexError* CZrPngReader::DecodeBand() {
  if (!m_destination) return Fail(zrerr::kNoSource);
  if (m_done) return nullptr;
  if (!m_opened || m_inflated.empty()) return Fail(zrerr::kNotAvailable);
  const uint32_t rows = std::min(m_bandRows, m_height - m_rowsDelivered);
  const uint32_t stride = m_rawRowBytes + 1;
  IPlavexError* err = InflateRows(m_inflated.data(), stride * rows);
  if (err) return err;
  const uint8_t* prior = m_rowAbove.data();
  uint8_t* row = m_inflated.data();
  for (uint32_t i = 0; i < rows; ++i, row += stride) {
    if ((err = Unfilter(row, prior))) return err;
    prior = row + 1;
  }
  // 8-bit grey and RGB rows are delivered as unfiltered; the others are
  // expanded first.
  const bool plain = m_depth == 8 && m_colorType != kPalette;
  const uint8_t* data = m_inflated.data() + 1;
  long rowBytes = static_cast<long>(stride);
  if (!plain) {
    for (uint32_t i = 0; i < rows; ++i) {
      Expand(m_inflated.data() + static_cast<size_t>(i) * stride + 1,
             m_output.data() + static_cast<size_t>(i) * m_outputRowBytes);
    }
    data = m_output.data();
    rowBytes = static_cast<long>(m_outputRowBytes);
  }
  const PlavexRect rect = {0, static_cast<long>(m_rowsDelivered), static_cast<long>(m_width),
                           static_cast<long>(m_rowsDelivered + rows)};
  if ((err = m_destination->SetData(data, rowBytes, false, 0.0, rect))) return Add(err);
  std::memcpy(m_rowAbove.data(), prior, m_rawRowBytes);
  m_rowsDelivered += rows;
  if (m_rowsDelivered == m_height) {
    m_done = true;
    m_inflater.Reset();
    FreeBuffers();
  }
  return nullptr;
}
