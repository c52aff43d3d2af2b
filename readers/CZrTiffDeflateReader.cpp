#include "readers/CZrTiffDeflateReader.h"

#include <emmintrin.h>

#include <cstring>
#include <new>

#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"
#include "zrwin/windows.h"

namespace {
const long kSrc = zrsrc::kTiffDeflate;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }
IPlavexError* Add(IPlavexError* err) { return err ? PLAVEX_ADD(kSrc, err) : nullptr; }
}  // namespace

namespace {
// Horizontal differencing undone in place, as running sums of each sample
// position modulo 256. The SSE2 forms (the build's baseline) sum a
// register's pixels by shifted adds, then add the sums carried from the
// pixels before; they return where the per-byte loops go on, which start
// from the pixel before that position. The plain form (no SSE2 reported)
// runs the per-byte loops alone, to the same bytes.
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

uint32_t UndoRow1Sse2(uint8_t* p, uint32_t bytes) {
  uint32_t i = 1;
  __m128i carry = _mm_set1_epi8(static_cast<char>(p[0]));
  for (; i + 16 <= bytes; i += 16) {
    __m128i v = Load(p + i);
    v = _mm_add_epi8(v, _mm_slli_si128(v, 1));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
    Store(p + i, _mm_add_epi8(v, carry));
    const __m128i last = _mm_shufflehi_epi16(_mm_unpackhi_epi8(v, v), 0xFF);
    carry = _mm_add_epi8(carry, _mm_shuffle_epi32(last, 0xFF));
  }
  return i;
}

// Five pixels (15 bytes) a step. The 16-byte store spoils the next step's
// first byte, so each step's input is loaded before the step before it is
// stored, and the byte is put back at the end.
uint32_t UndoRow3Sse2(uint8_t* p, uint32_t bytes) {
  if (bytes < 3 + 31) return 3;
  const __m128i pixel = _mm_cvtsi32_si128(0xFFFFFF);
  auto spread = [](__m128i v) {  // the low pixel at bytes 0, 3, 6, 9, 12 (and 15)
    v = _mm_or_si128(v, _mm_slli_si128(v, 3));
    v = _mm_or_si128(v, _mm_slli_si128(v, 6));
    return _mm_or_si128(v, _mm_slli_si128(v, 12));
  };
  __m128i carry = spread(_mm_cvtsi32_si128(p[0] | p[1] << 8 | p[2] << 16));
  uint32_t i = 3;
  __m128i v = Load(p + i);
  for (; i + 31 <= bytes; i += 15) {
    const __m128i next = Load(p + i + 15);
    v = _mm_add_epi8(v, _mm_slli_si128(v, 3));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 6));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 12));
    Store(p + i, _mm_add_epi8(v, carry));
    carry = _mm_add_epi8(carry, spread(_mm_and_si128(_mm_srli_si128(v, 12), pixel)));
    v = next;
  }
  p[i] = static_cast<uint8_t>(_mm_cvtsi128_si32(v));
  return i;
}

uint32_t UndoRow4Sse2(uint8_t* p, uint32_t bytes) {
  uint32_t first;
  std::memcpy(&first, p, 4);
  __m128i carry = _mm_set1_epi32(static_cast<int>(first));
  uint32_t i = 4;
  for (; i + 16 <= bytes; i += 16) {
    __m128i v = Load(p + i);
    v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
    Store(p + i, _mm_add_epi8(v, carry));
    carry = _mm_add_epi8(carry, _mm_shuffle_epi32(v, 0xFF));
  }
  return i;
}

// Running sums in scalars, which the row's bytes cannot alias.
void UndoRow1(uint8_t* p, uint32_t bytes, bool lanes) {
  const uint32_t start = lanes ? UndoRow1Sse2(p, bytes) : 1;
  uint32_t a = p[start - 1];
  for (uint32_t i = start; i < bytes; ++i) p[i] = static_cast<uint8_t>(a += p[i]);
}
void UndoRow3(uint8_t* p, uint32_t bytes, bool lanes) {
  const uint32_t start = lanes ? UndoRow3Sse2(p, bytes) : 3;
  uint32_t a = p[start - 3], b = p[start - 2], c = p[start - 1];
  for (uint32_t i = start; i + 3 <= bytes; i += 3) {
    a += p[i];
    b += p[i + 1];
    c += p[i + 2];
    p[i] = static_cast<uint8_t>(a);
    p[i + 1] = static_cast<uint8_t>(b);
    p[i + 2] = static_cast<uint8_t>(c);
  }
}
void UndoRow4(uint8_t* p, uint32_t bytes, bool lanes) {
  const uint32_t start = lanes ? UndoRow4Sse2(p, bytes) : 4;
  uint32_t a = p[start - 4], b = p[start - 3], c = p[start - 2], d = p[start - 1];
  for (uint32_t i = start; i + 4 <= bytes; i += 4) {
    a += p[i];
    b += p[i + 1];
    c += p[i + 2];
    d += p[i + 3];
    p[i] = static_cast<uint8_t>(a);
    p[i + 1] = static_cast<uint8_t>(b);
    p[i + 2] = static_cast<uint8_t>(c);
    p[i + 3] = static_cast<uint8_t>(d);
  }
}
}  // namespace

IPlavexError* CZrTiffDeflateReader::UndoPredictor(uint8_t* destination, const uint8_t* source, uint32_t rows,
                                                  uint32_t rowBytes, uint32_t samples) {
  if (!destination || !source || rows == 0) return Fail(zrerr::kBadArgument);
  const bool lanes = zrwin::CpuHasSSE2();
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* in = source + static_cast<size_t>(r) * rowBytes;
    uint8_t* out = destination + static_cast<size_t>(r) * rowBytes;
    if (rowBytes % samples == 0 && rowBytes >= samples && (samples == 1 || samples == 3 || samples == 4)) {
      if (out != in) std::memcpy(out, in, rowBytes);
      if (samples == 1) UndoRow1(out, rowBytes, lanes);
      if (samples == 3) UndoRow3(out, rowBytes, lanes);
      if (samples == 4) UndoRow4(out, rowBytes, lanes);
      continue;
    }
    const uint32_t first = samples < rowBytes ? samples : rowBytes;
    if (out != in) std::memcpy(out, in, first);
    for (uint32_t i = first; i < rowBytes; ++i) out[i] = static_cast<uint8_t>(out[i - samples] + in[i]);
  }
  return nullptr;
}

IPlavexError* CZrTiffDeflateReader::PrepareStrips() {
  const uint16_t predictor = m_record->predictor;
  if (predictor != 1 && predictor != 2) return Fail(zrerr::kFileFormat);
  if (predictor == 2 && m_record->bitsPerSample[0] != 8) return Fail(zrerr::kUnsupported);
  try {
    m_skip.resize(m_inputRowBytes);
  } catch (const std::bad_alloc&) {
    return Fail(zrerr::kOutOfMemory);
  }
  m_inflater.Reset();
  m_current = 0xFFFFFFFFu;
  return nullptr;
}

IPlavexError* CZrTiffDeflateReader::InflateRow(uint8_t* out) {
  const uint32_t n = m_inputRowBytes;
  uint32_t filled = 0;
  while (filled < n) {
    // A strip whose stream ends, or whose data ends inside its stream,
    // before the row is whole.
    if (m_ended) return Fail(zrerr::kNotAvailable);
    uint32_t length = n - filled;
    IPlavexError* err = m_inflater.Inflate(out + filled, &length);
    if (err) return Add(err);
    filled += length;
    uint32_t state = 0;
    if (m_inflater.IsStreamEnd(&state)) {
      m_ended = true;
    } else if (state == CZrInflater::kNeedInput) {
      return Fail(zrerr::kNotAvailable);
    }
  }
  if (m_record->predictor == 2) UndoPredictor(out, out, 1, n, m_record->samplesPerPixel);
  ++m_nextRow;
  return nullptr;
}

IPlavexError* CZrTiffDeflateReader::ReadCompressedRow(uint32_t index, uint8_t* out) {
  const uint32_t strip = index / m_stripRows;
  if (strip >= m_strips) return Fail(zrerr::kBadStrip);
  if (strip != m_current || index < m_nextRow) {
    m_current = 0xFFFFFFFFu;
    const uint8_t* data = nullptr;
    IPlavexError* err = StripBytes(strip, &m_strip, &data, &m_stripLength);
    if (err) return Add(err);
    if (m_stripLength == 0) return Fail(zrerr::kBadStrip);
    m_inflater.Restart();
    m_inflater.SetInput(data, m_stripLength);
    m_ended = false;
    m_current = strip;
    m_nextRow = strip * m_stripRows;
  }
  IPlavexError* err = nullptr;
  while (!err && m_nextRow < index) err = InflateRow(m_skip.data());
  if (!err) err = InflateRow(out);
  if (err) m_current = 0xFFFFFFFFu;
  return err;
}
