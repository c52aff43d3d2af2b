// PNG reader: band decoding: inflating, unfiltering and expansion.
#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/base/ZrErrorCodes.h"
#include "plavex/Plavex.h"
#include "readers/CZrPngReader.h"
#include "readers/base/ZrBandRows.h"

namespace {

constexpr uint32_t kReadBlock = 1048576;
constexpr uint32_t kCrcBytes = 4;

// The Paeth predictor: of a (left), b (above) and c (above left), the one
// nearest to a + b - c, ties going to a, then b.
inline int Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pb < pa) {
    a = b;
    if (pc < pb) a = c;
  } else if (pc < pa) {
    a = c;
  }
  return a;
}

// Average and Paeth over whole pixels of U (3 or 6) bytes in SSE2 (the
// build's baseline), the samples in 16-bit lanes; the row's last pixel and
// its first are left to the caller, so that no load or store passes the
// row. The same bytes as the per-byte loops.
// Loads and stores go through registers, never through memory of another
// width, which would stall store forwarding.
template <uint32_t U>
inline __m128i LoadBytes(const uint8_t* p) {
  if (U == 3) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(static_cast<int>(v));
  }
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

template <uint32_t U>
inline __m128i LoadPixel(const uint8_t* p) {
  return _mm_unpacklo_epi8(LoadBytes<U>(p), _mm_setzero_si128());
}

// Stores the low U bytes of v.
template <uint32_t U>
inline void StoreBytes(uint8_t* p, __m128i v) {
  const uint32_t low = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
  if (U == 3) {
    std::memcpy(p, &low, 3);
  } else {
    const uint32_t high = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 4)));
    std::memcpy(p, &low, 4);
    std::memcpy(p + 4, &high, 2);
  }
}

template <uint32_t U>
inline void StorePixel(uint8_t* p, __m128i v) {
  StoreBytes<U>(p, _mm_packus_epi16(v, v));
}

inline __m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// Pixels [1, last) of a row whose first pixel is done; returns where the
// per-byte loop goes on.
template <uint32_t U>
uint32_t PaethPixels(uint8_t* x, const uint8_t* prior, uint32_t n) {
  const __m128i low = _mm_set1_epi16(0xFF);
  __m128i a = LoadPixel<U>(x), c = LoadPixel<U>(prior);
  uint32_t i = U;
  for (; i + 2 * U <= n; i += U) {
    const __m128i b = LoadPixel<U>(prior + i);
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i pa = Abs16(bc), pb = Abs16(ac), pc = Abs16(_mm_add_epi16(bc, ac));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i useC = _mm_and_si128(notA, _mm_cmpgt_epi16(pb, pc));
    const __m128i useB = _mm_andnot_si128(useC, notA);
    const __m128i predicted = _mm_or_si128(_mm_andnot_si128(notA, a),
                                           _mm_or_si128(_mm_and_si128(useB, b), _mm_and_si128(useC, c)));
    a = _mm_and_si128(_mm_add_epi16(LoadPixel<U>(x + i), predicted), low);
    StorePixel<U>(x + i, a);
    c = b;
  }
  return i;
}

template <uint32_t U>
uint32_t SubPixels(uint8_t* x, uint32_t n) {
  __m128i a = LoadBytes<U>(x);
  uint32_t i = U;
  for (; i + 2 * U <= n; i += U) {
    a = _mm_add_epi8(a, LoadBytes<U>(x + i));
    StoreBytes<U>(x + i, a);
  }
  return i;
}

template <uint32_t U>
uint32_t AveragePixels(uint8_t* x, const uint8_t* prior, uint32_t n) {
  const __m128i low = _mm_set1_epi16(0xFF);
  __m128i a = LoadPixel<U>(x);
  uint32_t i = U;
  for (; i + 2 * U <= n; i += U) {
    const __m128i mean = _mm_srli_epi16(_mm_add_epi16(a, LoadPixel<U>(prior + i)), 1);
    a = _mm_and_si128(_mm_add_epi16(LoadPixel<U>(x + i), mean), low);
    StorePixel<U>(x + i, a);
  }
  return i;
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
    const bool plain = m_depth == 8 && m_colorType != kPalette;
    m_inflated.resize(static_cast<size_t>(m_rawRowBytes + 1) * (plain ? m_bandRows : 2));
    m_rowAbove.assign(m_rawRowBytes, 0);
    if (!plain) m_output.resize(static_cast<size_t>(m_outputRowBytes) * m_bandRows);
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

IPlavexError* CZrPngReader::Unfilter(uint8_t* row, const uint8_t* priorRow) const {
  const uint8_t type = row[0];
  // The row above is another buffer, or the row before in the band.
  uint8_t* __restrict x = row + 1;
  const uint8_t* __restrict prior = priorRow;
  const uint32_t n = m_rawRowBytes, u = std::min<uint32_t>(m_filterUnit, n);
  switch (type) {
    case 0:
      break;
    case 1: {
      uint32_t i = u == 3 ? SubPixels<3>(x, n) : u == 6 ? SubPixels<6>(x, n) : u;
      if (u == 1 && n > 0) {
        uint8_t a = x[0];
        for (; i < n; ++i) x[i] = a = static_cast<uint8_t>(x[i] + a);
      }
      for (; i < n; ++i) x[i] = static_cast<uint8_t>(x[i] + x[i - u]);
      break;
    }
    case 2:
      for (uint32_t i = 0; i < n; ++i) x[i] = static_cast<uint8_t>(x[i] + prior[i]);
      break;
    case 3: {
      for (uint32_t i = 0; i < u; ++i) x[i] = static_cast<uint8_t>(x[i] + (prior[i] >> 1));
      uint32_t i = u == 3 ? AveragePixels<3>(x, prior, n) : u == 6 ? AveragePixels<6>(x, prior, n) : u;
      for (; i < n; ++i) x[i] = static_cast<uint8_t>(x[i] + ((x[i - u] + prior[i]) >> 1));
      break;
    }
    case 4: {
      for (uint32_t i = 0; i < u; ++i) x[i] = static_cast<uint8_t>(x[i] + prior[i]);
      uint32_t i = u == 3 ? PaethPixels<3>(x, prior, n) : u == 6 ? PaethPixels<6>(x, prior, n) : u;
      if (u == 1) {
        // The left and upper-left bytes stay in registers.
        int a = x[0], c = prior[0];
        for (; i < n; ++i) {
          const int b = prior[i];
          a = (x[i] + Paeth(a, b, c)) & 0xFF;
          x[i] = static_cast<uint8_t>(a);
          c = b;
        }
      }
      for (; i < n; ++i) x[i] = static_cast<uint8_t>(x[i] + Paeth(x[i - u], prior[i], prior[i - u]));
      break;
    }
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
    // Four bytes stored a pixel, the fourth overwritten by the next one;
    // the last pixel stores three.
    for (uint32_t x = 0; x + 1 < w; ++x, out += 3) std::memcpy(out, &m_paletteWords[raw[x]], 4);
    std::memcpy(out, m_palette[raw[w - 1]], 3);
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

// Row by row, while each row is in the cache: inflated, unfiltered and,
// unless its samples are delivered as they are, expanded into the band.
IPlavexError* CZrPngReader::DecodeBand() {
  if (!m_destination) return Fail(zrerr::kNoSource);
  if (m_done) return nullptr;
  if (!m_opened || m_inflated.empty()) return Fail(zrerr::kNotAvailable);
  const uint32_t rows = std::min(m_bandRows, m_height - m_rowsDelivered);
  const uint32_t stride = m_rawRowBytes + 1;
  // 8-bit grey and RGB rows are delivered from the inflated band itself;
  // the others pass through two rows of their own.
  const bool plain = m_depth == 8 && m_colorType != kPalette;
  const uint8_t* prior = m_rowAbove.data();
  IPlavexError* err = nullptr;
  for (uint32_t i = 0; i < rows; ++i) {
    uint8_t* row = m_inflated.data() + static_cast<size_t>(plain ? i : i % 2) * stride;
    if ((err = InflateRows(row, stride)) || (err = Unfilter(row, prior))) return err;
    if (!plain) Expand(row + 1, m_output.data() + static_cast<size_t>(i) * m_outputRowBytes);
    prior = row + 1;
  }
  const PlavexRect rect = {0, static_cast<long>(m_rowsDelivered), static_cast<long>(m_width),
                           static_cast<long>(m_rowsDelivered + rows)};
  err = plain ? m_destination->SetData(m_inflated.data() + 1, static_cast<long>(stride), false, 0.0, rect)
              : m_destination->SetData(m_output.data(), static_cast<long>(m_outputRowBytes), false, 0.0, rect);
  if (err) return Add(err);
  std::memcpy(m_rowAbove.data(), prior, m_rawRowBytes);
  m_rowsDelivered += rows;
  if (m_rowsDelivered == m_height) {
    m_done = true;
    m_inflater.Reset();
    FreeBuffers();
  }
  return nullptr;
}
