#include "devfilters/noise/FineEdgeRows.h"

#include <emmintrin.h>

namespace zrnoise {

namespace {

inline uint32_t AbsDiff(int a, int b) { return static_cast<uint32_t>(a > b ? a - b : b - a); }

inline __m128i Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// |a - b| of unsigned 16-bit lanes.
inline __m128i AbsDiff16(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu16(a, b), _mm_subs_epu16(b, a)); }
inline __m128i Lo32(__m128i v) { return _mm_unpacklo_epi16(v, _mm_setzero_si128()); }
inline __m128i Hi32(__m128i v) { return _mm_unpackhi_epi16(v, _mm_setzero_si128()); }
// 32-bit lanes of values 0..65535 packed back to unsigned 16-bit lanes.
inline __m128i Pack16(__m128i lo, __m128i hi) {
  const __m128i bias32 = _mm_set1_epi32(32768);
  return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(lo, bias32), _mm_sub_epi32(hi, bias32)),
                       _mm_set1_epi16(static_cast<short>(0x8000)));
}
// Signed 32-bit lanes: a > b ? a : b and a < b ? a : b.
inline __m128i Max32(__m128i a, __m128i b) {
  const __m128i gt = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(gt, a), _mm_andnot_si128(gt, b));
}
inline __m128i Min32(__m128i a, __m128i b) {
  const __m128i gt = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(gt, b), _mm_andnot_si128(gt, a));
}

// ---------------------------------------------------------------------------
// Step 2: the smoothing of the colour differences.

uint32_t Activity(const uint16_t* const* g, long j) {
  const int c = g[2][j];
  uint32_t s = 0;
  for (long r = 0; r < 5; ++r)
    for (long dc = -2; dc <= 2; ++dc) s += AbsDiff(g[r][j + dc], c);
  return s;
}

// The activity of columns first..last into act[j - first].
void Activities(const uint16_t* const* g, long first, long last, long stride, bool sse2, uint32_t* act) {
  long j = first;
  if (sse2) {
    for (; j + 7 <= last && j + 9 < stride; j += 8) {
      const __m128i c = Load(g[2] + j);
      __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
      for (long r = 0; r < 5; ++r)
        for (long dc = -2; dc <= 2; ++dc) {
          const __m128i d = AbsDiff16(Load(g[r] + j + dc), c);
          lo = _mm_add_epi32(lo, Lo32(d));
          hi = _mm_add_epi32(hi, Hi32(d));
        }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(act + (j - first)), lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(act + (j - first) + 4), hi);
    }
  }
  for (; j <= last; ++j) act[j - first] = Activity(g, j);
}

template <bool Mmx>
void SmoothWith(const uint16_t* const* g, ColorDifference* const* d, long first, long last, const uint32_t* act) {
  for (long j = first; j <= last; ++j) {
    const uint32_t s = act[j - first];
    if (Mmx ? s < kFineEdgeActivityThreshold : s <= kFineEdgeActivityThreshold) continue;
    const int c = g[2][j];
    const uint32_t m = Mmx ? static_cast<uint32_t>((static_cast<uint64_t>(s) * 171798691u) >> 32) : s / 25u;
    const uint32_t q = s / 32768u + 1u;
    const uint32_t reciprocal = 65535u / q;
    // Weights are at most m / q < 1300, so 25 weighted differences of 17
    // bits stay within 32 signed bits.
    int32_t sw = 0, srg = 0, sbg = 0;
    for (long r = 0; r < 5; ++r) {
      const uint16_t* gr = g[r];
      const ColorDifference* row = d[r];
      for (long dc = -2; dc <= 2; ++dc) {
        const uint32_t dist = AbsDiff(gr[j + dc], c);
        uint32_t w = m > dist ? m - dist : 0u;
        w = Mmx ? (w * reciprocal) >> 16 : w / q;
        const int32_t wi = static_cast<int32_t>(w);
        sw += wi;
        srg += wi * row[j + dc].rg;
        sbg += wi * row[j + dc].bg;
      }
    }
    if (sw == 0) continue;
    d[2][j].rg = srg / sw;
    d[2][j].bg = sbg / sw;
  }
}

// ---------------------------------------------------------------------------
// Step 3: sharpening.

int SharpenOne(const uint16_t* g2, const uint16_t* g3, const uint16_t* g4, long j) {
  const int c = g3[j];
  const int left = g2[j - 1] + 2 * g3[j - 1] + g4[j - 1];
  const int mid = g2[j] + 2 * c + g4[j];
  const int right = g2[j + 1] + 2 * g3[j + 1] + g4[j + 1];
  int t = (80 * c - 3 * (left + 2 * mid + right)) / 32;
  int lo = g2[j - 1], hi = g2[j - 1];
  const int n[7] = {g2[j], g2[j + 1], g3[j - 1], g3[j + 1], g4[j - 1], g4[j], g4[j + 1]};
  for (int v : n) {
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  return t < lo ? lo : t > hi ? hi : t;
}

// ---------------------------------------------------------------------------
// Output: directional gradients and the weighted means.

// The four direction weights max(0, T - 4 g) of pixel i and their sum.
void DirectionWeights(const uint16_t* const* sh, long i, uint32_t* w) {
  const uint16_t* s0 = sh[0] + 2 + i;
  const uint16_t* s1 = sh[1] + 2 + i;
  const uint16_t* s2 = sh[2] + 2 + i;
  const uint16_t* s3 = sh[3] + 2 + i;
  const uint16_t* s4 = sh[4] + 2 + i;
  const int c = s2[0], gl = s2[-1], gr = s2[1], gu = s1[0], gd = s3[0];
  const uint32_t H =
      3 * (AbsDiff(c, gl) + AbsDiff(c, gr)) + 2 * (AbsDiff(gl, gr) + AbsDiff(gu, s1[-2]) + AbsDiff(gu, s1[2]));
  const uint32_t V =
      3 * (AbsDiff(c, gu) + AbsDiff(c, gd)) + 2 * (AbsDiff(gu, gd) + AbsDiff(gl, s0[-1]) + AbsDiff(gl, s4[-1]));
  const uint32_t M =
      3 * (AbsDiff(c, s1[-1]) + AbsDiff(c, s3[1])) + 2 * (AbsDiff(s1[-2], gl) + AbsDiff(gl, gd) + AbsDiff(gd, s4[1]));
  const uint32_t N =
      3 * (AbsDiff(c, s3[-1]) + AbsDiff(c, s1[1])) + 2 * (AbsDiff(s3[-2], gl) + AbsDiff(gl, gu) + AbsDiff(gu, s0[1]));
  const uint32_t T = H + V + M + N;
  w[0] = T > 4 * H ? T - 4 * H : 0u;
  w[1] = T > 4 * V ? T - 4 * V : 0u;
  w[2] = T > 4 * M ? T - 4 * M : 0u;
  w[3] = T > 4 * N ? T - 4 * N : 0u;
  w[4] = w[0] + w[1] + w[2] + w[3];
}

// 3 * centre + 2 * other of two lanes of four 32-bit values.
inline void Gradient(__m128i c1, __m128i c2, __m128i o1, __m128i o2, __m128i o3, __m128i* lo, __m128i* hi) {
  const __m128i cl = _mm_add_epi32(Lo32(c1), Lo32(c2)), ch = _mm_add_epi32(Hi32(c1), Hi32(c2));
  const __m128i ol = _mm_add_epi32(_mm_add_epi32(Lo32(o1), Lo32(o2)), Lo32(o3));
  const __m128i oh = _mm_add_epi32(_mm_add_epi32(Hi32(o1), Hi32(o2)), Hi32(o3));
  *lo = _mm_add_epi32(_mm_add_epi32(cl, _mm_slli_epi32(cl, 1)), _mm_slli_epi32(ol, 1));
  *hi = _mm_add_epi32(_mm_add_epi32(ch, _mm_slli_epi32(ch, 1)), _mm_slli_epi32(oh, 1));
}

// DirectionWeights of pixels i..i + 7 in lanes, stored as five words per
// pixel.
void DirectionWeights8(const uint16_t* const* sh, long i, uint32_t* out) {
  const uint16_t* s0 = sh[0] + 2 + i;
  const uint16_t* s1 = sh[1] + 2 + i;
  const uint16_t* s2 = sh[2] + 2 + i;
  const uint16_t* s3 = sh[3] + 2 + i;
  const uint16_t* s4 = sh[4] + 2 + i;
  const __m128i c = Load(s2), gl = Load(s2 - 1), gr = Load(s2 + 1), gu = Load(s1), gd = Load(s3);
  __m128i g[4][2];
  Gradient(AbsDiff16(c, gl), AbsDiff16(c, gr), AbsDiff16(gl, gr), AbsDiff16(gu, Load(s1 - 2)),
           AbsDiff16(gu, Load(s1 + 2)), &g[0][0], &g[0][1]);
  Gradient(AbsDiff16(c, gu), AbsDiff16(c, gd), AbsDiff16(gu, gd), AbsDiff16(gl, Load(s0 - 1)),
           AbsDiff16(gl, Load(s4 - 1)), &g[1][0], &g[1][1]);
  Gradient(AbsDiff16(c, Load(s1 - 1)), AbsDiff16(c, Load(s3 + 1)), AbsDiff16(Load(s1 - 2), gl), AbsDiff16(gl, gd),
           AbsDiff16(gd, Load(s4 + 1)), &g[2][0], &g[2][1]);
  Gradient(AbsDiff16(c, Load(s3 - 1)), AbsDiff16(c, Load(s1 + 1)), AbsDiff16(Load(s3 - 2), gl), AbsDiff16(gl, gu),
           AbsDiff16(gu, Load(s0 + 1)), &g[3][0], &g[3][1]);
  alignas(16) uint32_t w[4][8];
  alignas(16) uint32_t total[8];
  for (long h = 0; h < 2; ++h) {
    const __m128i T = _mm_add_epi32(_mm_add_epi32(g[0][h], g[1][h]), _mm_add_epi32(g[2][h], g[3][h]));
    __m128i W = _mm_setzero_si128();
    for (long d = 0; d < 4; ++d) {
      // Gradients and T stay below 2^24: signed lanes compare them.
      const __m128i v = Max32(_mm_sub_epi32(T, _mm_slli_epi32(g[d][h], 2)), _mm_setzero_si128());
      _mm_store_si128(reinterpret_cast<__m128i*>(w[d] + 4 * h), v);
      W = _mm_add_epi32(W, v);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(total + 4 * h), W);
  }
  for (long p = 0; p < 8; ++p, out += 5) {
    out[0] = w[0][p];
    out[1] = w[1][p];
    out[2] = w[2][p];
    out[3] = w[3][p];
    out[4] = total[p];
  }
}

inline int32_t Clamp16(int32_t v) { return v < 0 ? 0 : v > 65535 ? 65535 : v; }

// Mean of a difference pair with twice the centre: truncated towards zero,
// or (MMX form) rounded down.
template <bool Mmx>
inline int32_t PairMean(int32_t sum) {
  return Mmx ? (sum >> 2) : sum / 4;
}

// The MMX form's quotient: the product with floor((2^32 - 1) / total), upper
// half; signed sums by their magnitude.
inline int32_t MulHigh(int32_t sum, uint32_t reciprocal) {
  const uint32_t magnitude = static_cast<uint32_t>(sum < 0 ? -static_cast<int64_t>(sum) : sum);
  const int32_t q = static_cast<int32_t>((static_cast<uint64_t>(magnitude) * reciprocal) >> 32);
  return sum < 0 ? -q : q;
}

// floor(2^32 / q) for q >= 2 by 32-bit division (a 64-bit one is a library
// call on this target): floor((2^32 - 1) / q), one more where q divides 2^32.
inline uint32_t TwoTo32Over(uint32_t q) {
  const uint32_t r = 0xFFFFFFFFu / q;
  return 0xFFFFFFFFu - r * q == q - 1 ? r + 1 : r;
}

template <bool Mmx, bool Bits16>
void FinishRow(const uint16_t* const* sharp, const ColorDifference* const* diff, long first, long count,
               const uint32_t* weights, uint8_t* out) {
  for (long i = first; i < first + count; ++i, weights += 5) {
    const int c = sharp[2][2 + i];
    const ColorDifference* a0 = diff[0] + 4 + i;
    const ColorDifference* a1 = diff[1] + 4 + i;
    const ColorDifference* a2 = diff[2] + 4 + i;
    int32_t green = c, rg = a1[0].rg, bg = a1[0].bg;
    const uint32_t W = weights[4];
    // Kept in named scalars: a small array here gets vectorised and its
    // load waits for the scalar stores.
    uint32_t w0 = weights[0], w1 = weights[1], w2 = weights[2], w3 = weights[3];
    uint32_t total = 0;
    if (W != 0) {
      const uint32_t q = W / 32768u + 1u;
      if (!Mmx) {
        total = W / q;
        w0 /= q;
        w1 /= q;
        w2 /= q;
        w3 /= q;
      } else if (q > 1) {
        const uint64_t r = TwoTo32Over(q);
        w0 = static_cast<uint32_t>((w0 * r) >> 32);
        w1 = static_cast<uint32_t>((w1 * r) >> 32);
        w2 = static_cast<uint32_t>((w2 * r) >> 32);
        w3 = static_cast<uint32_t>((w3 * r) >> 32);
        total = w0 + w1 + w2 + w3;
      } else {
        total = W;
      }
    }
    if (total != 0) {
      const uint16_t* s1 = sharp[1] + 2 + i;
      const uint16_t* s2 = sharp[2] + 2 + i;
      const uint16_t* s3 = sharp[3] + 2 + i;
      // Pairs: H (0,-1)(0,1); V (-1,0)(1,0); M (-1,-1)(1,1); N (-1,1)(1,-1).
      // Weights total below 32768: the sums keep within 32 bits.
      const uint32_t sg = ((static_cast<uint32_t>(s2[-1] + s2[1] + 2 * c) >> 2) * w0) +
                          ((static_cast<uint32_t>(s1[0] + s3[0] + 2 * c) >> 2) * w1) +
                          ((static_cast<uint32_t>(s1[-1] + s3[1] + 2 * c) >> 2) * w2) +
                          ((static_cast<uint32_t>(s1[1] + s3[-1] + 2 * c) >> 2) * w3);
      const int32_t crg = 2 * a1[0].rg, cbg = 2 * a1[0].bg;
      const int32_t srg = PairMean<Mmx>(a1[-1].rg + a1[1].rg + crg) * static_cast<int32_t>(w0) +
                          PairMean<Mmx>(a0[0].rg + a2[0].rg + crg) * static_cast<int32_t>(w1) +
                          PairMean<Mmx>(a0[-1].rg + a2[1].rg + crg) * static_cast<int32_t>(w2) +
                          PairMean<Mmx>(a0[1].rg + a2[-1].rg + crg) * static_cast<int32_t>(w3);
      const int32_t sbg = PairMean<Mmx>(a1[-1].bg + a1[1].bg + cbg) * static_cast<int32_t>(w0) +
                          PairMean<Mmx>(a0[0].bg + a2[0].bg + cbg) * static_cast<int32_t>(w1) +
                          PairMean<Mmx>(a0[-1].bg + a2[1].bg + cbg) * static_cast<int32_t>(w2) +
                          PairMean<Mmx>(a0[1].bg + a2[-1].bg + cbg) * static_cast<int32_t>(w3);
      if (Mmx) {
        const uint32_t reciprocal = 0xFFFFFFFFu / total;
        green = static_cast<int32_t>((static_cast<uint64_t>(sg) * reciprocal) >> 32);
        rg = MulHigh(srg, reciprocal);
        bg = MulHigh(sbg, reciprocal);
      } else {
        green = static_cast<int32_t>(sg / total);
        rg = srg / static_cast<int32_t>(total);
        bg = sbg / static_cast<int32_t>(total);
      }
    }
    const int32_t red = Clamp16(rg + green), blue = Clamp16(bg + green);
    if (Bits16) {
      uint16_t* o = reinterpret_cast<uint16_t*>(out) + 3 * (i - first);
      o[0] = static_cast<uint16_t>(red);
      o[1] = static_cast<uint16_t>(green);
      o[2] = static_cast<uint16_t>(blue);
    } else {
      uint8_t* o = out + 3 * (i - first);
      o[0] = static_cast<uint8_t>(red >> 8);
      o[1] = static_cast<uint8_t>(green >> 8);
      o[2] = static_cast<uint8_t>(blue >> 8);
    }
  }
}

}  // namespace

void SmoothRow(const uint16_t* const* g, ColorDifference* const* d, long first, long last, long stride, bool mmx,
               bool sse2, uint32_t* scratch) {
  Activities(g, first, last, stride, sse2, scratch);
  if (mmx)
    SmoothWith<true>(g, d, first, last, scratch);
  else
    SmoothWith<false>(g, d, first, last, scratch);
}

void SharpenRow(const uint16_t* const* g, uint16_t* out, long first, long last, long stride, bool sse2) {
  const uint16_t *g2 = g[2], *g3 = g[3], *g4 = g[4];
  long j = first;
  if (sse2) {
    for (; j + 7 <= last && j + 8 < stride; j += 8) {
      // Column sums g2 + 2 g3 + g4 of columns j - 1 .. j + 8 in 32-bit lanes.
      __m128i cs[3][2];
      for (long k = 0; k < 3; ++k) {
        const __m128i a = Load(g2 + j - 1 + k), b = Load(g3 + j - 1 + k), e = Load(g4 + j - 1 + k);
        cs[k][0] = _mm_add_epi32(_mm_add_epi32(Lo32(a), Lo32(e)), _mm_slli_epi32(Lo32(b), 1));
        cs[k][1] = _mm_add_epi32(_mm_add_epi32(Hi32(a), Hi32(e)), _mm_slli_epi32(Hi32(b), 1));
      }
      // Range of the eight neighbours (unsigned 16-bit min and max).
      const __m128i n[8] = {Load(g2 + j - 1), Load(g2 + j),     Load(g2 + j + 1), Load(g3 + j - 1),
                            Load(g3 + j + 1), Load(g4 + j - 1), Load(g4 + j),     Load(g4 + j + 1)};
      __m128i lo = n[0], hi = n[0];
      for (long k = 1; k < 8; ++k) {
        lo = _mm_sub_epi16(lo, _mm_subs_epu16(lo, n[k]));
        hi = _mm_add_epi16(n[k], _mm_subs_epu16(hi, n[k]));
      }
      const __m128i c = Load(g3 + j);
      __m128i t[2];
      for (long h = 0; h < 2; ++h) {
        const __m128i c32 = h ? Hi32(c) : Lo32(c);
        const __m128i S = _mm_add_epi32(_mm_add_epi32(cs[0][h], cs[2][h]), _mm_slli_epi32(cs[1][h], 1));
        // 80 c - 3 S, divided by 32 truncating towards zero.
        const __m128i x = _mm_sub_epi32(_mm_add_epi32(_mm_slli_epi32(c32, 6), _mm_slli_epi32(c32, 4)),
                                        _mm_add_epi32(S, _mm_slli_epi32(S, 1)));
        const __m128i v = _mm_srai_epi32(_mm_add_epi32(x, _mm_and_si128(_mm_srai_epi32(x, 31), _mm_set1_epi32(31))), 5);
        t[h] = Min32(Max32(v, h ? Hi32(lo) : Lo32(lo)), h ? Hi32(hi) : Lo32(hi));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j - 2), Pack16(t[0], t[1]));
    }
  }
  for (; j <= last; ++j) out[j - 2] = static_cast<uint16_t>(SharpenOne(g2, g3, g4, j));
}

void OutputRow(const uint16_t* const* sharp, const ColorDifference* const* diff, long first, long count,
               long sharpStride, bool mmx, bool sse2, bool bits16, uint32_t* scratch, uint8_t* out) {
  long i = first;
  if (sse2)
    for (; i + 8 <= first + count && i + 13 < sharpStride; i += 8)
      DirectionWeights8(sharp, i, scratch + 5 * (i - first));
  for (; i < first + count; ++i) DirectionWeights(sharp, i, scratch + 5 * (i - first));
  if (mmx) {
    if (bits16)
      FinishRow<true, true>(sharp, diff, first, count, scratch, out);
    else
      FinishRow<true, false>(sharp, diff, first, count, scratch, out);
  } else if (bits16) {
    FinishRow<false, true>(sharp, diff, first, count, scratch, out);
  } else {
    FinishRow<false, false>(sharp, diff, first, count, scratch, out);
  }
}

}  // namespace zrnoise
