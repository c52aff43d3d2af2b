#include "devfilters/noise/ColorNoiseWindowPass.h"

#include <emmintrin.h>

namespace zrnoise {

namespace {

inline __m128i Load(const void* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// |a - b| of unsigned 16-bit lanes.
inline __m128i AbsDiff(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu16(a, b), _mm_subs_epu16(b, a)); }

// The weights of two pixels looked up lane by lane; the fourth lanes get 1.
inline __m128i Weights(__m128i index, const uint16_t* table) {
  __m128i w = _mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0);
  w = _mm_insert_epi16(w, table[_mm_extract_epi16(index, 0)], 0);
  w = _mm_insert_epi16(w, table[_mm_extract_epi16(index, 1)], 1);
  w = _mm_insert_epi16(w, table[_mm_extract_epi16(index, 2)], 2);
  w = _mm_insert_epi16(w, table[_mm_extract_epi16(index, 4)], 4);
  w = _mm_insert_epi16(w, table[_mm_extract_epi16(index, 5)], 5);
  w = _mm_insert_epi16(w, table[_mm_extract_epi16(index, 6)], 6);
  return w;
}

// floor(2 S / W) of the four lanes of one pixel, written as its three words.
inline void DividePixel(__m128i S, __m128i W16, bool high, uint16_t* out) {
  const __m128i W = high ? _mm_unpackhi_epi16(W16, _mm_setzero_si128()) : _mm_unpacklo_epi16(W16, _mm_setzero_si128());
  const __m128d two = _mm_set1_pd(2.0);
  // 2 S < 2^32 and W < 2^16: the quotient in doubles truncates exactly.
  const __m128d q0 = _mm_div_pd(_mm_mul_pd(_mm_cvtepi32_pd(S), two), _mm_cvtepi32_pd(W));
  const __m128d q1 =
      _mm_div_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(S, 8)), two), _mm_cvtepi32_pd(_mm_srli_si128(W, 8)));
  alignas(16) int32_t v[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(v), _mm_unpacklo_epi64(_mm_cvttpd_epi32(q0), _mm_cvttpd_epi32(q1)));
  out[0] = static_cast<uint16_t>(v[0]);
  out[1] = static_cast<uint16_t>(v[1]);
  out[2] = static_cast<uint16_t>(v[2]);
}

}  // namespace

void ColorNoiseWindowPass::Start(long count, long radius) {
  m_nCount = count;
  m_nRadius = radius;
  m_nColumns = (count + 1) & ~1L;
  m_nForward = radius + radius * (2 * radius + 1);
  m_vecWeights.assign(static_cast<size_t>(radius + 1) * m_nForward * m_nColumns * 4, 0);
  for (size_t i = 3; i < m_vecWeights.size(); i += 4) m_vecWeights[i] = 1;
  m_vecOffsets.assign(static_cast<size_t>(m_nForward), 0);
}

void ColorNoiseWindowPass::Row(const LabSample* centre, long stride, long row, const uint16_t* table, uint16_t* out) {
  const long k = m_nRadius, F = m_nForward, count = m_nCount;
  // Forward taps: (0, 1..k), then rows 1..k with columns -k..k.
  long* offset = m_vecOffsets.data();
  for (long e = 1; e <= k; ++e) offset[e - 1] = e;
  for (long d = 1; d <= k; ++d)
    for (long e = -k; e <= k; ++e) offset[k + (d - 1) * (2 * k + 1) + e + k] = d * stride + e;

  // Where the weights of this row and of the k rows above it are kept.
  uint16_t* slot[4];
  for (long d = 0; d <= k; ++d) slot[d] = row - d >= 0 ? Slot(row - d, 0) : nullptr;
  const long tapWords = m_nColumns * 4;

  // The forward weights of this row, a block of pixels at a time: all its
  // indices made in lanes and stored, then looked up one by one into the
  // row's slot (the stores lie well before their loads).
  enum { kBlock = 8, kMaxForward = 3 + 3 * 7 };
  alignas(16) uint16_t index[kMaxForward][4 * kBlock];
  for (long i = 0; i < count; i += kBlock) {
    const long pairs = count - i >= kBlock ? kBlock / 2 : (count - i + 1) / 2;
    for (long f = 0; f < F; ++f)
      for (long b = 0; b < pairs; ++b) {
        const LabSample* c = centre + i + 2 * b;
        _mm_store_si128(reinterpret_cast<__m128i*>(index[f] + 8 * b),
                        _mm_srli_epi16(AbsDiff(Load(c + offset[f]), Load(c)), 4));
      }
    for (long f = 0; f < F; ++f) {
      const uint16_t* x = index[f];
      uint16_t* w = slot[0] + f * tapWords + 4 * i;
      for (long p = 0; p < 8 * pairs; p += 4) {
        w[p] = table[x[p]];
        w[p + 1] = table[x[p + 1]];
        w[p + 2] = table[x[p + 2]];
      }
    }
  }

  const __m128i zero = _mm_setzero_si128();
  const __m128i centreWeight =
      _mm_set_epi16(1, static_cast<short>(table[0]), static_cast<short>(table[0]), static_cast<short>(table[0]), 1,
                    static_cast<short>(table[0]), static_cast<short>(table[0]), static_cast<short>(table[0]));
  for (long x = 0; x < count; x += 2) {
    const LabSample* c = centre + x;
    const __m128i cv = Load(c);
    __m128i W = zero, S0 = zero, S1 = zero;
    auto add = [&](__m128i w, const LabSample* n) {
      const __m128i h = _mm_srli_epi16(Load(n), 1);
      W = _mm_add_epi16(W, w);
      const __m128i l = _mm_mullo_epi16(w, h), u = _mm_mulhi_epu16(w, h);
      S0 = _mm_add_epi32(S0, _mm_unpacklo_epi16(l, u));
      S1 = _mm_add_epi32(S1, _mm_unpackhi_epi16(l, u));
    };
    auto direct = [&](const LabSample* n) { return Weights(_mm_srli_epi16(AbsDiff(Load(n), cv), 4), table); };
    add(centreWeight, c);
    const uint16_t* own = slot[0] + 4 * x;
    for (long f = 0; f < F; ++f) add(Load(own + f * tapWords), c + offset[f]);
    // The same row to the left: the weights of the pixels e to the left.
    for (long e = 1; e <= k; ++e) add(x - e >= 0 ? Load(own + (e - 1) * tapWords - 4 * e) : direct(c - e), c - e);
    // The rows above: kept when they were forward weights of row - d.
    for (long d = 1; d <= k; ++d)
      for (long e = -k; e <= k; ++e) {
        const LabSample* n = c - d * stride + e;
        const bool kept = slot[d] && x + e >= 0 && x + 1 + e < m_nColumns;
        add(kept ? Load(slot[d] + (k + (d - 1) * (2 * k + 1) - e + k) * tapWords + 4 * (x + e)) : direct(n), n);
      }
    DividePixel(S0, W, false, out + 3 * x);
    if (x + 1 < count) DividePixel(S1, W, true, out + 3 * (x + 1));
  }
}

}  // namespace zrnoise
