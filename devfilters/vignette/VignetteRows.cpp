#include "devfilters/vignette/VignetteRows.h"

#include <emmintrin.h>

#include "devfilters/vignette/VignetteGainCode.h"

namespace zrvignette {

namespace {

// One row of count pixels from column x: q = p + delta * A / 8192 (the
// division truncating towards zero), clamped to the channel range. The
// narrow forms hold |A| <= 32767, so delta * A fits 32 bits; Wide forms the
// product in 64 bits.
template <long Channels, bool Wide, bool Negative, class Sample>
void CorrectRow(const Sample* src, Sample* dst, long x, long count, const uint16_t* quadrantRow, long width, long A) {
  const long maxValue = static_cast<long>(static_cast<Sample>(~0u));
  const uint32_t magnitude = static_cast<uint32_t>(Negative ? -A : A);
  long c = 2 * x + 1 - width;
  for (long n = 0; n < count; ++n, c += 2) {
    const uint32_t g = zrvignette::GainTimes4096(quadrantRow[(c < 0 ? -c : c) >> 1]);
    for (long ch = 0; ch < Channels; ++ch, ++src, ++dst) {
      const uint32_t p = *src;
      const uint32_t delta = zrvignette::GainDelta4096(g, p);
      const long step = Wide ? static_cast<long>((static_cast<uint64_t>(delta) * magnitude) >> 13)
                             : static_cast<long>((delta * magnitude) >> 13);
      if (Negative) {
        const long q = static_cast<long>(p) - step;
        *dst = static_cast<Sample>(q <= 0 ? 0 : q);
      } else {
        const long q = static_cast<long>(p) + step;
        *dst = static_cast<Sample>(q >= maxValue ? maxValue : q);
      }
    }
  }
}

template <long Channels, class Sample>
void CorrectRowForAmount(const Sample* src, Sample* dst, long x, long count, const uint16_t* quadrantRow, long width,
                         long A) {
  const bool wide = A > 32767 || A < -32767;
  if (A < 0) {
    if (wide)
      CorrectRow<Channels, true, true>(src, dst, x, count, quadrantRow, width, A);
    else
      CorrectRow<Channels, false, true>(src, dst, x, count, quadrantRow, width, A);
  } else if (wide) {
    CorrectRow<Channels, true, false>(src, dst, x, count, quadrantRow, width, A);
  } else {
    CorrectRow<Channels, false, false>(src, dst, x, count, quadrantRow, width, A);
  }
}

template <class Sample>
void CorrectRowPlain(const Sample* src, Sample* dst, const RowJob& j) {
  switch (j.channels) {
    case 1: CorrectRowForAmount<1>(src, dst, j.x, j.count, j.quadrantRow, j.width, j.amount); break;
    case 3: CorrectRowForAmount<3>(src, dst, j.x, j.count, j.quadrantRow, j.width, j.amount); break;
    default: CorrectRowForAmount<4>(src, dst, j.x, j.count, j.quadrantRow, j.width, j.amount); break;
  }
}

// Eight pixels' gain parts (one 16-bit lane each) for every channel: vector k
// of the result holds the parts of samples 8k .. 8k + 7.
template <long Channels>
inline void ExpandParts(__m128i g, __m128i* out) {
  if (Channels == 1) {
    out[0] = g;
  } else if (Channels == 3) {
    const __m128i low = _mm_unpacklo_epi64(g, g), high = _mm_unpackhi_epi64(g, g);
    out[0] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(low, _MM_SHUFFLE(1, 0, 0, 0)), _MM_SHUFFLE(2, 2, 1, 1));
    out[1] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(g, _MM_SHUFFLE(3, 3, 3, 2)), _MM_SHUFFLE(1, 0, 0, 0));
    out[2] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(high, _MM_SHUFFLE(2, 2, 1, 1)), _MM_SHUFFLE(3, 3, 3, 2));
  } else {
    const __m128i low = _mm_unpacklo_epi16(g, g), high = _mm_unpackhi_epi16(g, g);
    out[0] = _mm_unpacklo_epi32(low, low);
    out[1] = _mm_unpackhi_epi32(low, low);
    out[2] = _mm_unpacklo_epi32(high, high);
    out[3] = _mm_unpackhi_epi32(high, high);
  }
}

// Eight 16-bit parts from p (ascending) or ending at p (pixels left of the
// centre read the table backwards: lanes 0..7 from p[0], p[-1], .., p[-7]).
inline __m128i LoadParts(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i LoadPartsBackwards(const uint16_t* p) {
  const __m128i v = _mm_shuffle_epi32(LoadParts(p - 7), _MM_SHUFFLE(0, 1, 2, 3));
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
}

inline __m128i LoadSamples(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline __m128i LoadSamples(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// 16-bit lanes of values 0..255 (8-bit samples) or 0..65535 stored.
inline void StoreSamples(uint8_t* p, __m128i q) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(q, _mm_setzero_si128()));
}
inline void StoreSamples(uint16_t* p, __m128i q) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), q); }

// Eight samples p with their gain parts, all in 16-bit lanes; m = |A| <=
// 32767. The unsigned products are split into high and low halves:
// delta = high * p + (low * p) / 65536 limited to 65535 (high * p beyond 16
// bits always reaches the limit), step = delta * m / 8192 limited to 65535
// (any larger step clamps the result just as well).
template <bool Negative, class Sample>
inline __m128i CorrectEight(__m128i p, __m128i high, __m128i low, __m128i m) {
  const __m128i zero = _mm_setzero_si128(), ones = _mm_cmpeq_epi16(zero, zero);
  const __m128i fits = _mm_cmpeq_epi16(_mm_mulhi_epu16(high, p), zero);
  const __m128i delta =
      _mm_or_si128(_mm_adds_epu16(_mm_mullo_epi16(high, p), _mm_mulhi_epu16(low, p)), _mm_xor_si128(fits, ones));
  const __m128i productHigh = _mm_mulhi_epu16(delta, m);
  const __m128i step =
      _mm_or_si128(_mm_or_si128(_mm_slli_epi16(productHigh, 3), _mm_srli_epi16(_mm_mullo_epi16(delta, m), 13)),
                   _mm_cmpgt_epi16(productHigh, _mm_set1_epi16(8191)));
  if (Negative) return _mm_subs_epu16(p, step);
  const __m128i q = _mm_adds_epu16(p, step);
  if (sizeof(Sample) == 2) return q;
  // Unsigned minimum with 255.
  return _mm_sub_epi16(q, _mm_subs_epu16(q, _mm_set1_epi16(255)));
}

// The row eight pixels at a time where their table entries run one way
// (all right or all left of the centre); single pixels by the plain loop.
template <long Channels, bool Negative, class Sample>
void CorrectRowSse2(const Sample* src, Sample* dst, const RowJob& j) {
  const __m128i m = _mm_set1_epi16(static_cast<short>(Negative ? -j.amount : j.amount));
  long c = 2 * j.x + 1 - j.width;
  long n = 0;
  while (n < j.count) {
    const bool group = n + 8 <= j.count;
    if (group && (c >= 0 || c + 14 <= -1)) {
      __m128i high, low;
      if (c >= 0) {
        high = LoadParts(j.gainHigh + (c >> 1));
        low = LoadParts(j.gainLow + (c >> 1));
      } else {
        high = LoadPartsBackwards(j.gainHigh + ((-c) >> 1));
        low = LoadPartsBackwards(j.gainLow + ((-c) >> 1));
      }
      __m128i highs[Channels], lows[Channels];
      ExpandParts<Channels>(high, highs);
      ExpandParts<Channels>(low, lows);
      for (long k = 0; k < Channels; ++k)
        StoreSamples(dst + 8 * k, CorrectEight<Negative, Sample>(LoadSamples(src + 8 * k), highs[k], lows[k], m));
      n += 8;
      c += 16;
      src += 8 * Channels;
      dst += 8 * Channels;
    } else {
      CorrectRow<Channels, false, Negative>(src, dst, j.x + n, 1, j.quadrantRow, j.width, j.amount);
      ++n;
      c += 2;
      src += Channels;
      dst += Channels;
    }
  }
}

template <bool Negative, class Sample>
void CorrectRowSse2(const Sample* src, Sample* dst, const RowJob& j) {
  switch (j.channels) {
    case 1: CorrectRowSse2<1, Negative>(src, dst, j); break;
    case 3: CorrectRowSse2<3, Negative>(src, dst, j); break;
    default: CorrectRowSse2<4, Negative>(src, dst, j); break;
  }
}

template <class Sample>
void CorrectRowAny(const Sample* src, Sample* dst, const RowJob& j, bool sse2) {
  if (!sse2 || j.amount > 32767 || j.amount < -32767) {
    CorrectRowPlain(src, dst, j);
    return;
  }
  if (j.amount < 0)
    CorrectRowSse2<true>(src, dst, j);
  else
    CorrectRowSse2<false>(src, dst, j);
}

}  // namespace

void CorrectRow(const uint8_t* src, uint8_t* dst, const RowJob& job, bool sse2) { CorrectRowAny(src, dst, job, sse2); }
void CorrectRow(const uint16_t* src, uint16_t* dst, const RowJob& job, bool sse2) { CorrectRowAny(src, dst, job, sse2); }

}  // namespace zrvignette
