#include "devfilters/noise/FineEdgeRows.h"

#include <emmintrin.h>

#include <cstring>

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

// The MMX form's smoothing in SSE2 lanes, with the scalar loop's integers.
// A first pass sums each activity in saturating 16-bit lanes: a sum below
// 65535 is exact and below the threshold, so only pixels at 65535 go on to
// SmoothPixelMmxSse2, which takes the exact sum from the same distances.

// Bit k % 8 of marks[k / 8] set where column first + k needs the exact
// sum: its saturating sum reached 65535.
void SaturatedColumns(const uint16_t* const* g, long first, long last, long stride, uint8_t* marks) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(-1);
  std::memset(marks, 0, static_cast<size_t>((last - first) / 8 + 1));
  long j = first;
  for (; j + 7 <= last && j + 9 < stride; j += 8) {
    const __m128i c = Load(g[2] + j);
    __m128i sum = zero;
#pragma GCC unroll 5
    for (long r = 0; r < 5; ++r) {
      const uint16_t* row = g[r] + j;
      sum = _mm_adds_epu16(sum, AbsDiff16(Load(row - 2), c));
      sum = _mm_adds_epu16(sum, AbsDiff16(Load(row - 1), c));
      sum = _mm_adds_epu16(sum, AbsDiff16(Load(row), c));
      sum = _mm_adds_epu16(sum, AbsDiff16(Load(row + 1), c));
      sum = _mm_adds_epu16(sum, AbsDiff16(Load(row + 2), c));
    }
    const __m128i saturated = _mm_cmpeq_epi16(sum, full);
    marks[(j - first) / 8] = static_cast<uint8_t>(_mm_movemask_epi8(_mm_packs_epi16(saturated, zero)));
  }
  for (; j <= last; ++j)
    if (Activity(g, j) >= 65535u) marks[(j - first) / 8] |= static_cast<uint8_t>(1u << ((j - first) % 8));
}

// Columns j - 2 .. j + 2 of a row in lanes 0..4, 0 in lanes 5..7 (reading
// nothing beyond column j + 2).
inline __m128i LoadFive(const uint16_t* p) {
  return _mm_insert_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), p[4], 4);
}

// Smooths pixel j when its activity reaches the threshold. Per window row
// the five weights in 16-bit lanes, the weighted differences as the low
// halves of unsigned 32 x 32-bit products (their sums, below 2^31 in
// magnitude, are exact modulo 2^32), and both quotients truncated from
// double divisions, exact for numerators below 2^31 and divisors below 2^16.
void SmoothPixelMmxSse2(const uint16_t* const* g, ColorDifference* const* d, long j) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i five = _mm_setr_epi16(-1, -1, -1, -1, -1, 0, 0, 0);
  const __m128i cv = _mm_set1_epi16(static_cast<short>(g[2][j]));
  __m128i activity = zero;
#pragma GCC unroll 5
  for (long r = 0; r < 5; ++r) {
    const __m128i dist = _mm_and_si128(AbsDiff16(LoadFive(g[r] + j - 2), cv), five);
    activity = _mm_add_epi32(activity, _mm_add_epi32(_mm_unpacklo_epi16(dist, zero), _mm_unpackhi_epi16(dist, zero)));
  }
  activity = _mm_add_epi32(activity, _mm_shuffle_epi32(activity, _MM_SHUFFLE(1, 0, 3, 2)));
  activity = _mm_add_epi32(activity, _mm_shuffle_epi32(activity, _MM_SHUFFLE(2, 3, 0, 1)));
  const uint32_t s = static_cast<uint32_t>(_mm_cvtsi128_si32(activity));
  if (s < kFineEdgeActivityThreshold) return;
  const uint32_t m = static_cast<uint32_t>((static_cast<uint64_t>(s) * 171798691u) >> 32);
  const uint32_t reciprocal = 65535u / (s / 32768u + 1u);
  // m lies below 65536; lanes 5..7 get m = 0, so weight 0.
  const __m128i mv = _mm_and_si128(_mm_set1_epi16(static_cast<short>(m)), five);
  const __m128i rv = _mm_set1_epi16(static_cast<short>(reciprocal));
  // Row 2 left of j holds the values this pass wrote for j - 2 and j - 1:
  // they are added last, each read as written, so that the rest does not
  // wait for them.
  __m128i sw = zero, srg = zero, sbg = zero, w2 = zero;
#pragma GCC unroll 5
  for (long r = 0; r < 5; ++r) {
    const __m128i w = _mm_mulhi_epu16(_mm_subs_epu16(mv, AbsDiff16(LoadFive(g[r] + j - 2), cv)), rv);
    sw = _mm_add_epi16(sw, w);
    // Weights of columns j - 2 .. j + 2 in the even 32-bit lanes, beside
    // the pairs of differences they multiply.
    const __m128i w03 = _mm_unpacklo_epi16(w, zero), w4 = _mm_unpackhi_epi16(w, zero);
    const __m128i wb = _mm_unpackhi_epi32(w03, w03), wc = _mm_unpacklo_epi32(w4, w4);
    const ColorDifference* dr = d[r] + j - 2;
    const __m128i db = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dr + 2));
    const __m128i dc = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dr + 4));
    __m128i rg = _mm_add_epi32(_mm_mul_epu32(db, wb), _mm_mul_epu32(dc, wc));
    __m128i bg = _mm_add_epi32(_mm_mul_epu32(_mm_srli_epi64(db, 32), wb), _mm_mul_epu32(_mm_srli_epi64(dc, 32), wc));
    if (r == 2) {
      w2 = _mm_unpacklo_epi32(w03, w03);
    } else {
      const __m128i wa = _mm_unpacklo_epi32(w03, w03);
      const __m128i da = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dr));
      rg = _mm_add_epi32(rg, _mm_mul_epu32(da, wa));
      bg = _mm_add_epi32(bg, _mm_mul_epu32(_mm_srli_epi64(da, 32), wa));
    }
    srg = _mm_add_epi32(srg, rg);
    sbg = _mm_add_epi32(sbg, bg);
  }
  const ColorDifference* left = d[2] + j - 2;
  const __m128i da = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(left)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(left + 1)));
  srg = _mm_add_epi32(srg, _mm_mul_epu32(da, w2));
  sbg = _mm_add_epi32(sbg, _mm_mul_epu32(_mm_srli_epi64(da, 32), w2));
  // Weights of at most 1311 each: a signed multiply-add sums them.
  __m128i total = _mm_madd_epi16(sw, _mm_set1_epi16(1));
  total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(1, 0, 3, 2)));
  total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(2, 3, 0, 1)));
  const int32_t weight = _mm_cvtsi128_si32(total);
  if (weight == 0) return;
  // (srg, sbg) in the low two lanes.
  const __m128i sums = _mm_unpacklo_epi32(_mm_add_epi32(srg, _mm_shuffle_epi32(srg, _MM_SHUFFLE(1, 0, 3, 2))),
                                          _mm_add_epi32(sbg, _mm_shuffle_epi32(sbg, _MM_SHUFFLE(1, 0, 3, 2))));
  const __m128d q = _mm_div_pd(_mm_cvtepi32_pd(sums), _mm_set1_pd(static_cast<double>(weight)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d[2] + j), _mm_cvttpd_epi32(q));
}

// Left to right over the marked columns, eight at a time.
void SmoothMmxSse2(const uint16_t* const* g, ColorDifference* const* d, long first, long last, long stride,
                   uint32_t* scratch) {
  uint8_t* marks = reinterpret_cast<uint8_t*>(scratch);
  SaturatedColumns(g, first, last, stride, marks);
  for (long k = 0; k <= last - first; k += 8)
    for (unsigned bits = marks[k / 8]; bits != 0; bits &= bits - 1)
      SmoothPixelMmxSse2(g, d, first + k + __builtin_ctz(bits));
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

// DirectionWeights of pixels i..i + 7 in lanes: block[d][p] the weight of
// direction d of pixel i + p, block[4][p] their sum.
void DirectionWeightBlock(const uint16_t* const* sh, long i, uint32_t (*block)[8]) {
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
#pragma GCC unroll 2
  for (long h = 0; h < 2; ++h) {
    const __m128i T = _mm_add_epi32(_mm_add_epi32(g[0][h], g[1][h]), _mm_add_epi32(g[2][h], g[3][h]));
    __m128i W = _mm_setzero_si128();
#pragma GCC unroll 4
    for (long d = 0; d < 4; ++d) {
      // Gradients and T stay below 2^22: signed lanes compare them.
      const __m128i v = Max32(_mm_sub_epi32(T, _mm_slli_epi32(g[d][h], 2)), _mm_setzero_si128());
      _mm_store_si128(reinterpret_cast<__m128i*>(block[d] + 4 * h), v);
      W = _mm_add_epi32(W, v);
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(block[4] + 4 * h), W);
  }
}

// DirectionWeights of pixels i..i + 7 stored as five words per pixel.
void DirectionWeights8(const uint16_t* const* sh, long i, uint32_t* out) {
  alignas(16) uint32_t block[5][8];
  DirectionWeightBlock(sh, i, block);
  for (long p = 0; p < 8; ++p, out += 5)
#pragma GCC unroll 5
    for (long d = 0; d < 5; ++d) out[d] = block[d][p];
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

// ---------------------------------------------------------------------------
// The MMX form's output step in SSE2 lanes, four pixels at a time, with the
// integers of FinishRow<true, ...>. Products of 32-bit values are taken with
// the unsigned 32 x 32 -> 64-bit multiply of the even lanes: its high half
// gives the reciprocal products, its low half (exact modulo 2^32) the
// weighted sums, which stay below 2^31 in magnitude.

// a ? b : c per bit.
inline __m128i Select(__m128i a, __m128i b, __m128i c) { return _mm_or_si128(_mm_and_si128(a, b), _mm_andnot_si128(a, c)); }

// The upper 32 bits of the unsigned products of four lanes.
inline __m128i MulHigh32(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_or_si128(_mm_srli_epi64(even, 32), _mm_and_si128(odd, _mm_set_epi32(-1, 0, -1, 0)));
}

// floor((2^32 - 1) / v) of four lanes 2 <= v < 2^31 by double division: the
// quotient's error is far below the distance 1 / v of a fraction from the
// next whole number, so truncation gives the integer quotient.
inline __m128i AllOnesOver(__m128i v) {
  const __m128d n = _mm_set1_pd(4294967295.0);
  const __m128d lo = _mm_div_pd(n, _mm_cvtepi32_pd(v));
  const __m128d hi = _mm_div_pd(n, _mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2))));
  return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
}

// floor((x + y) / 2) of unsigned 16-bit lanes.
inline __m128i FloorMean(__m128i x, __m128i y) {
  return _mm_add_epi16(_mm_and_si128(x, y), _mm_srli_epi16(_mm_xor_si128(x, y), 1));
}

// Two difference pairs from p: (rg, bg) of p[0] and of p[1].
inline __m128i LoadPairs(const ColorDifference* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// MulHigh of the signed sums in the even lanes by the reciprocals in the even
// lanes; the quotients land in the odd lanes.
inline __m128i SignedMulHigh(__m128i sum, __m128i reciprocal) {
  const __m128i sign = _mm_srai_epi32(sum, 31);
  const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(sum, sign), sign);
  const __m128i q = _mm_mul_epu32(magnitude, reciprocal);
  const __m128i s = _mm_shuffle_epi32(sign, _MM_SHUFFLE(2, 2, 0, 0));
  return _mm_sub_epi32(_mm_xor_si128(q, s), s);
}

// The odd lanes of a, then those of b.
inline __m128i OddLanes(__m128i a, __m128i b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// 32-bit lanes of values 0..65535 (or any, clamped) to unsigned 16 bits.
inline __m128i ClampPack16(__m128i lo, __m128i hi) {
  const __m128i bias32 = _mm_set1_epi32(32768);
  return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(lo, bias32), _mm_sub_epi32(hi, bias32)),
                       _mm_set1_epi16(static_cast<short>(0x8000)));
}

// The weights of eight output pixels, final (scaled where their sum
// reaches 32768, so below 32768 each and in sum) in 16-bit lanes per
// direction, their totals, and the reciprocals floor((2^32 - 1) / total).
struct OutputWeights {
  uint16_t w[4][8];
  uint16_t total[8];
  uint32_t reciprocal[8];
};
static_assert(sizeof(OutputWeights) == 28 * sizeof(uint32_t), "3.5 scratch words per pixel");

inline void Store(void* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i LoadU(const void* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

void WeighEightMmx(const uint16_t* const* sharp, long i, OutputWeights* out) {
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1);
  alignas(16) uint32_t block[5][8];
  DirectionWeightBlock(sharp, i, block);
  __m128i scaled[4][2], totals[2];
#pragma GCC unroll 2
  for (long h = 0; h < 2; ++h) {
    __m128i wd[4];
#pragma GCC unroll 4
    for (long d = 0; d < 4; ++d) wd[d] = _mm_load_si128(reinterpret_cast<const __m128i*>(block[d] + 4 * h));
    // Sums of 32768 and more: q = W / 32768 + 1 and the weights scaled by
    // floor(2^32 / q), which is floor((2^32 - 1) / q) but one more for the
    // powers of two. Other lanes divide by 2 so that nothing overflows.
    const __m128i W = _mm_load_si128(reinterpret_cast<const __m128i*>(block[4] + 4 * h));
    const __m128i big = _mm_cmpgt_epi32(W, _mm_set1_epi32(32767));
    if (_mm_movemask_epi8(big)) {
      const __m128i q = Select(big, _mm_add_epi32(_mm_srli_epi32(W, 15), one), _mm_set1_epi32(2));
      const __m128i powerOfTwo = _mm_cmpeq_epi32(_mm_and_si128(q, _mm_sub_epi32(q, one)), zero);
      const __m128i r = _mm_sub_epi32(AllOnesOver(q), powerOfTwo);
#pragma GCC unroll 4
      for (long d = 0; d < 4; ++d) wd[d] = Select(big, MulHigh32(wd[d], r), wd[d]);
    }
    const __m128i total = _mm_add_epi32(_mm_add_epi32(wd[0], wd[1]), _mm_add_epi32(wd[2], wd[3]));
    // A total of 1 gives 2^32 - 1; 0 keeps the pixel (any divisor will do).
    const __m128i none = _mm_cmpeq_epi32(total, zero), unit = _mm_cmpeq_epi32(total, one);
    Store(out->reciprocal + 4 * h,
          _mm_or_si128(AllOnesOver(Select(_mm_or_si128(none, unit), _mm_set1_epi32(2), total)), unit));
    totals[h] = total;
#pragma GCC unroll 4
    for (long d = 0; d < 4; ++d) scaled[d][h] = wd[d];
  }
#pragma GCC unroll 4
  for (long d = 0; d < 4; ++d) Store(out->w[d], _mm_packs_epi32(scaled[d][0], scaled[d][1]));
  Store(out->total, _mm_packs_epi32(totals[0], totals[1]));
}

// Pixels i..i + 7 with their weights as RGB into out. Green in 16-bit lanes:
// a pair mean floor((a + b + 2c) / 4) is the floor mean of c and the floor
// mean of a and b; its products with the weights (both below 2^16) from
// the 16-bit halves.
template <bool Bits16>
void FinishEightMmx(const uint16_t* const* sharp, const ColorDifference* const* diff, long i, const OutputWeights& w,
                    uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const uint16_t* s1 = sharp[1] + 2 + i;
  const uint16_t* s2 = sharp[2] + 2 + i;
  const uint16_t* s3 = sharp[3] + 2 + i;
  const __m128i c = Load(s2);
  const __m128i keep16 = _mm_cmpeq_epi16(LoadU(w.total), zero);
  __m128i weights[4];
#pragma GCC unroll 4
  for (long d = 0; d < 4; ++d) weights[d] = LoadU(w.w[d]);
  // Pairs: H (0,-1)(0,1); V (-1,0)(1,0); M (-1,-1)(1,1); N (-1,1)(1,-1).
  __m128i sg[2] = {zero, zero};
  const __m128i means[4] = {FloorMean(FloorMean(Load(s2 - 1), Load(s2 + 1)), c),
                            FloorMean(FloorMean(Load(s1), Load(s3)), c),
                            FloorMean(FloorMean(Load(s1 - 1), Load(s3 + 1)), c),
                            FloorMean(FloorMean(Load(s1 + 1), Load(s3 - 1)), c)};
#pragma GCC unroll 4
  for (long d = 0; d < 4; ++d) {
    const __m128i lo = _mm_mullo_epi16(means[d], weights[d]), hi = _mm_mulhi_epu16(means[d], weights[d]);
    sg[0] = _mm_add_epi32(sg[0], _mm_unpacklo_epi16(lo, hi));
    sg[1] = _mm_add_epi32(sg[1], _mm_unpackhi_epi16(lo, hi));
  }
  alignas(16) uint32_t green[8];
#pragma GCC unroll 2
  for (long h = 0; h < 2; ++h) {
    const __m128i centre = h ? _mm_unpackhi_epi16(c, zero) : _mm_unpacklo_epi16(c, zero);
    const __m128i keep = h ? _mm_unpackhi_epi16(keep16, keep16) : _mm_unpacklo_epi16(keep16, keep16);
    _mm_store_si128(reinterpret_cast<__m128i*>(green + 4 * h),
                    Select(keep, centre, MulHigh32(sg[h], LoadU(w.reciprocal + 4 * h))));
  }
  // Per pixel pair p: the weights as (w, w, w', w') in 32-bit lanes beside
  // the pairs of differences, and the reciprocals and keep masks so.
  const __m128i keepPairs = _mm_unpacklo_epi16(keep16, keep16);
  const __m128i keepPairsHigh = _mm_unpackhi_epi16(keep16, keep16);
  // Red and blue of pixel pairs: (r, r', b, b') per pair.
  __m128i rb[4];
#pragma GCC unroll 4
  for (long p = 0; p < 4; ++p) {
    const long k = 4 + i + 2 * p;
    const ColorDifference* a0 = diff[0] + k;
    const ColorDifference* a1 = diff[1] + k;
    const ColorDifference* a2 = diff[2] + k;
    const __m128i centre = LoadPairs(a1), centre2 = _mm_slli_epi32(centre, 1);
    __m128i srg = zero, sbg = zero;
#pragma GCC unroll 4
    for (long d = 0; d < 4; ++d) {
      const __m128i dup = p < 2 ? _mm_unpacklo_epi16(weights[d], weights[d]) : _mm_unpackhi_epi16(weights[d], weights[d]);
      const __m128i pw = (p & 1) ? _mm_unpackhi_epi16(dup, zero) : _mm_unpacklo_epi16(dup, zero);
      const ColorDifference* e0 = d == 0 ? a1 - 1 : d == 1 ? a0 : d == 2 ? a0 - 1 : a0 + 1;
      const ColorDifference* e1 = d == 0 ? a1 + 1 : d == 1 ? a2 : d == 2 ? a2 + 1 : a2 - 1;
      const __m128i mean = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(LoadPairs(e0), LoadPairs(e1)), centre2), 2);
      srg = _mm_add_epi32(srg, _mm_mul_epu32(mean, pw));
      sbg = _mm_add_epi32(sbg, _mm_mul_epu32(_mm_srli_epi64(mean, 32), pw));
    }
    const __m128i rr = LoadU(w.reciprocal + 4 * (p >> 1));
    const __m128i pr = (p & 1) ? _mm_unpackhi_epi32(rr, rr) : _mm_unpacklo_epi32(rr, rr);
    const __m128i kk = p < 2 ? keepPairs : keepPairsHigh;
    const __m128i pk = (p & 1) ? _mm_unpackhi_epi32(kk, kk) : _mm_unpacklo_epi32(kk, kk);
    const __m128i g = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(green + 2 * p));
    const __m128i gg = _mm_unpacklo_epi32(g, g);
    // Results in the odd lanes; without weight the centre as it is.
    const __m128i rg = Select(pk, _mm_slli_epi64(centre, 32), SignedMulHigh(srg, pr));
    const __m128i bg = Select(pk, centre, SignedMulHigh(sbg, pr));
    rb[p] = OddLanes(_mm_add_epi32(rg, gg), _mm_add_epi32(bg, gg));
  }
  // Red and blue clamped to 0..65535; green lies in that range.
  alignas(16) uint16_t r[8], g[8], b[8];
#pragma GCC unroll 2
  for (long h = 0; h < 2; ++h) {
    const __m128 x = _mm_castsi128_ps(rb[2 * h]), y = _mm_castsi128_ps(rb[2 * h + 1]);
    const __m128i v = ClampPack16(_mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(1, 0, 1, 0))),
                                  _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 2, 3, 2))));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(r + 4 * h), v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(b + 4 * h), _mm_unpackhi_epi64(v, v));
  }
  _mm_store_si128(reinterpret_cast<__m128i*>(g),
                  ClampPack16(_mm_load_si128(reinterpret_cast<const __m128i*>(green)),
                              _mm_load_si128(reinterpret_cast<const __m128i*>(green + 4))));
#pragma GCC unroll 8
  for (long p = 0; p < 8; ++p) {
    if (Bits16) {
      uint16_t* o = reinterpret_cast<uint16_t*>(out) + 3 * p;
      o[0] = r[p];
      o[1] = g[p];
      o[2] = b[p];
    } else {
      uint8_t* o = out + 3 * p;
      o[0] = static_cast<uint8_t>(r[p] >> 8);
      o[1] = static_cast<uint8_t>(g[p] >> 8);
      o[2] = static_cast<uint8_t>(b[p] >> 8);
    }
  }
}

// The row in two passes over groups of eight pixels, weights first (their
// divisions then overlap from group to group), into the scratch.
template <bool Bits16>
void OutputRowMmxSse2(const uint16_t* const* sharp, const ColorDifference* const* diff, long first, long count,
                      long sharpStride, uint32_t* scratch, uint8_t* out) {
  const long bytes = Bits16 ? 6 : 3;
  OutputWeights* weights = reinterpret_cast<OutputWeights*>(scratch);
  long groups = 0;
  // A group reads sharpened columns up to 2 + i + 9 and differences up to
  // 4 + i + 8.
  for (long i = first; i + 8 <= first + count && i + 11 < sharpStride; i += 8) WeighEightMmx(sharp, i, weights + groups++);
  for (long n = 0; n < groups; ++n) {
    const long i = first + 8 * n;
    FinishEightMmx<Bits16>(sharp, diff, i, weights[n], out + (i - first) * bytes);
  }
  const long i = first + 8 * groups, rest = first + count - i;
  for (long k = 0; k < rest; ++k) DirectionWeights(sharp, i + k, scratch + 5 * k);
  FinishRow<true, Bits16>(sharp, diff, i, rest, scratch, out + (i - first) * bytes);
}

}  // namespace

void SmoothRow(const uint16_t* const* g, ColorDifference* const* d, long first, long last, long stride, bool mmx,
               bool sse2, uint32_t* scratch) {
  if (mmx && sse2) {
    SmoothMmxSse2(g, d, first, last, stride, scratch);
    return;
  }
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
#pragma GCC unroll 3
      for (long k = 0; k < 3; ++k) {
        const __m128i a = Load(g2 + j - 1 + k), b = Load(g3 + j - 1 + k), e = Load(g4 + j - 1 + k);
        cs[k][0] = _mm_add_epi32(_mm_add_epi32(Lo32(a), Lo32(e)), _mm_slli_epi32(Lo32(b), 1));
        cs[k][1] = _mm_add_epi32(_mm_add_epi32(Hi32(a), Hi32(e)), _mm_slli_epi32(Hi32(b), 1));
      }
      // Range of the eight neighbours (unsigned 16-bit min and max).
      const __m128i n[8] = {Load(g2 + j - 1), Load(g2 + j),     Load(g2 + j + 1), Load(g3 + j - 1),
                            Load(g3 + j + 1), Load(g4 + j - 1), Load(g4 + j),     Load(g4 + j + 1)};
      __m128i lo = n[0], hi = n[0];
#pragma GCC unroll 7
      for (long k = 1; k < 8; ++k) {
        lo = _mm_sub_epi16(lo, _mm_subs_epu16(lo, n[k]));
        hi = _mm_add_epi16(n[k], _mm_subs_epu16(hi, n[k]));
      }
      const __m128i c = Load(g3 + j);
      __m128i t[2];
#pragma GCC unroll 2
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
  if (mmx && sse2) {
    if (bits16)
      OutputRowMmxSse2<true>(sharp, diff, first, count, sharpStride, scratch, out);
    else
      OutputRowMmxSse2<false>(sharp, diff, first, count, sharpStride, scratch, out);
    return;
  }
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
