#include "devfilters/noise/ColorNoiseRows.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

namespace zrnoise {

namespace {

template <long K, bool Mmx>
void WindowRow(const LabSample* centre, long stride, long count, const uint16_t* table, uint16_t* out) {
  for (long i = count - 1; i >= 0; --i) {
    const LabSample& c = centre[i];
    uint32_t W0 = 0, W1 = 0, W2 = 0, S0 = 0, S1 = 0, S2 = 0;
    for (long dy = -K; dy <= K; ++dy) {
      const LabSample* row = centre + i + dy * stride;
      for (long dx = -K; dx <= K; ++dx) {
        const LabSample& n = row[dx];
        const uint32_t w0 = table[static_cast<uint32_t>(std::abs(static_cast<int>(n.L) - c.L)) >> 4];
        const uint32_t w1 = table[static_cast<uint32_t>(std::abs(static_cast<int>(n.a) - c.a)) >> 4];
        const uint32_t w2 = table[static_cast<uint32_t>(std::abs(static_cast<int>(n.b) - c.b)) >> 4];
        W0 += w0;
        W1 += w1;
        W2 += w2;
        if (Mmx) {
          S0 += w0 * (n.L >> 1u);
          S1 += w1 * (n.a >> 1u);
          S2 += w2 * (n.b >> 1u);
        } else {
          S0 += w0 * n.L;
          S1 += w1 * n.a;
          S2 += w2 * n.b;
        }
      }
    }
    // The weights of at most 49 samples sum to at most 65513: 16 bits.
    uint16_t* o = out + 3 * i;
    const uint32_t f = Mmx ? 2u : 1u;
    o[0] = static_cast<uint16_t>(f * S0 / (W0 & 0xFFFFu));
    o[1] = static_cast<uint16_t>(f * S1 / (W1 & 0xFFFFu));
    o[2] = static_cast<uint16_t>(f * S2 / (W2 & 0xFFFFu));
  }
}

template <bool Mmx>
void WindowRowFor(const LabSample* centre, long stride, long count, long radius, const uint16_t* table, uint16_t* out) {
  switch (radius) {
    case 1: WindowRow<1, Mmx>(centre, stride, count, table, out); break;
    case 2: WindowRow<2, Mmx>(centre, stride, count, table, out); break;
    default: WindowRow<3, Mmx>(centre, stride, count, table, out); break;
  }
}

inline __m128i Load(const LabSample* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// |a - b| of unsigned 16-bit lanes.
inline __m128i AbsDiff(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu16(a, b), _mm_subs_epu16(b, a)); }

// floor(2 S / W) of the four lanes of one pixel, written as its three words.
inline void DividePixel(__m128i S, __m128i W16, long half, uint16_t* out) {
  const __m128i W = half ? _mm_unpackhi_epi16(W16, _mm_setzero_si128()) : _mm_unpacklo_epi16(W16, _mm_setzero_si128());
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

// Eight pixels at a time, each pixel's three samples in the lanes of its
// four words. SSE2 has no gather: the window's table indices are made in
// lanes and stored for the whole block, the weights looked up one by one,
// then the sums are formed in lanes again (the stores lie far enough back
// that the loads need no forwarding). The fourth word of every pixel has
// sample 0 and weight 1, so its lane never divides by zero.
template <long K>
void WindowRowSse2(const LabSample* centre, long stride, long count, const uint16_t* table, uint16_t* out) {
  enum { kTaps = (2 * K + 1) * (2 * K + 1), kBlock = 8, kLanes = 4 * kBlock };
  alignas(16) uint16_t index[kTaps][kLanes];
  alignas(16) uint16_t weight[kTaps][kLanes];
  for (long t = 0; t < kTaps; ++t)
    for (long lane = 3; lane < kLanes; lane += 4) weight[t][lane] = 1;
  const __m128i zero = _mm_setzero_si128();
  for (long i = 0; i < count; i += kBlock) {
    // Pixel pairs of this block: the last block reads no further than the
    // row's pixels rounded up to a pair.
    const long pairs = count - i >= kBlock ? kBlock / 2 : (count - i + 1) / 2;
    __m128i c[kBlock / 2];
    for (long b = 0; b < pairs; ++b) c[b] = Load(centre + i + 2 * b);
    long t = 0;
    for (long dy = -K; dy <= K; ++dy) {
      const LabSample* row = centre + i + dy * stride;
      for (long dx = -K; dx <= K; ++dx, ++t)
        for (long b = 0; b < pairs; ++b)
          _mm_store_si128(reinterpret_cast<__m128i*>(index[t] + 8 * b),
                          _mm_srli_epi16(AbsDiff(Load(row + dx + 2 * b), c[b]), 4));
    }
    for (t = 0; t < kTaps; ++t) {
      const uint16_t* x = index[t];
      uint16_t* w = weight[t];
      for (long p = 0; p < 8 * pairs; p += 4) {
        w[p] = table[x[p]];
        w[p + 1] = table[x[p + 1]];
        w[p + 2] = table[x[p + 2]];
      }
    }
    for (long b = 0; b < pairs; ++b) {
      __m128i W = zero, S0 = zero, S1 = zero;
      t = 0;
      for (long dy = -K; dy <= K; ++dy) {
        const LabSample* row = centre + i + 2 * b + dy * stride;
        for (long dx = -K; dx <= K; ++dx, ++t) {
          const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(weight[t] + 8 * b));
          const __m128i h = _mm_srli_epi16(Load(row + dx), 1);
          W = _mm_add_epi16(W, w);
          const __m128i l = _mm_mullo_epi16(w, h), u = _mm_mulhi_epu16(w, h);
          S0 = _mm_add_epi32(S0, _mm_unpacklo_epi16(l, u));
          S1 = _mm_add_epi32(S1, _mm_unpackhi_epi16(l, u));
        }
      }
      const long p = i + 2 * b;
      DividePixel(S0, W, 0, out + 3 * p);
      if (p + 1 < count) DividePixel(S1, W, 1, out + 3 * (p + 1));
    }
  }
}

}  // namespace

void WindowRowPlain(const LabSample* centre, long stride, long count, long radius, const uint16_t* table,
                    uint16_t* out) {
  WindowRowFor<false>(centre, stride, count, radius, table, out);
}

void WindowRowMmx(const LabSample* centre, long stride, long count, long radius, const uint16_t* table, uint16_t* out) {
  WindowRowFor<true>(centre, stride, count, radius, table, out);
}

void WindowRowMmxSse2(const LabSample* centre, long stride, long count, long radius, const uint16_t* table,
                      uint16_t* out) {
  switch (radius) {
    case 1: WindowRowSse2<1>(centre, stride, count, table, out); break;
    case 2: WindowRowSse2<2>(centre, stride, count, table, out); break;
    default: WindowRowSse2<3>(centre, stride, count, table, out); break;
  }
}

}  // namespace zrnoise
