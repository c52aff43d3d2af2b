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

// The gain of every sample of the row (times 4096).
// Four pixels' gains replicated for every channel and stored.
template <long Channels>
inline void StoreGains(__m128i g, uint32_t* gains) {
  __m128i* out = reinterpret_cast<__m128i*>(gains);
  if (Channels == 1) {
    _mm_storeu_si128(out, g);
  } else if (Channels == 3) {
    _mm_storeu_si128(out, _mm_shuffle_epi32(g, _MM_SHUFFLE(1, 0, 0, 0)));
    _mm_storeu_si128(out + 1, _mm_shuffle_epi32(g, _MM_SHUFFLE(2, 2, 1, 1)));
    _mm_storeu_si128(out + 2, _mm_shuffle_epi32(g, _MM_SHUFFLE(3, 3, 3, 2)));
  } else {
    _mm_storeu_si128(out, _mm_shuffle_epi32(g, _MM_SHUFFLE(0, 0, 0, 0)));
    _mm_storeu_si128(out + 1, _mm_shuffle_epi32(g, _MM_SHUFFLE(1, 1, 1, 1)));
    _mm_storeu_si128(out + 2, _mm_shuffle_epi32(g, _MM_SHUFFLE(2, 2, 2, 2)));
    _mm_storeu_si128(out + 3, _mm_shuffle_epi32(g, _MM_SHUFFLE(3, 3, 3, 3)));
  }
}

// The gain of every sample of the row (times 4096). Pixel x reads the
// quadrant column |2x + 1 - w| / 2: ascending right of the centre, so four
// pixels there take four neighbouring entries, descending left of it.
template <long Channels>
void ExpandGains(const RowJob& j, uint32_t* gains) {
  long c = 2 * j.x + 1 - j.width;
  const uint32_t* row = j.gainRow;
  long n = 0;
  while (n < j.count) {
    if (n + 4 <= j.count && c >= 0) {
      StoreGains<Channels>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + (c >> 1))), gains);
    } else if (n + 4 <= j.count && c + 6 <= -1) {
      const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + ((-c) >> 1) - 3));
      StoreGains<Channels>(_mm_shuffle_epi32(g, _MM_SHUFFLE(0, 1, 2, 3)), gains);
    } else {
      const uint32_t g = row[(c < 0 ? -c : c) >> 1];
      for (long ch = 0; ch < Channels; ++ch) gains[ch] = g;
      ++n;
      c += 2;
      gains += Channels;
      continue;
    }
    n += 4;
    c += 8;
    gains += 4 * Channels;
  }
}

void ExpandGains(const RowJob& j, uint32_t* gains) {
  switch (j.channels) {
    case 1: ExpandGains<1>(j, gains); break;
    case 3: ExpandGains<3>(j, gains); break;
    default: ExpandGains<4>(j, gains); break;
  }
}

inline __m128i Load8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline __m128i Load8(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Two lanes of four 32-bit values (0..65535 each, or 0..255) to the sample
// type, stored.
inline void Store8(uint8_t* p, __m128i q0, __m128i q1) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_setzero_si128()));
}
inline void Store8(uint16_t* p, __m128i q0, __m128i q1) {
  const __m128i bias32 = _mm_set1_epi32(32768), bias16 = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(q0, bias32), _mm_sub_epi32(q1, bias32));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_xor_si128(packed, bias16));
}

// 16-bit products a * b of eight lanes as two lanes of four 32-bit values.
inline void Multiply(__m128i a, __m128i b, __m128i* lo, __m128i* hi) {
  const __m128i l = _mm_mullo_epi16(a, b), h = _mm_mulhi_epu16(a, b);
  *lo = _mm_unpacklo_epi16(l, h);
  *hi = _mm_unpackhi_epi16(l, h);
}

// Values above 65535 become 65535 (lanes hold values below 2^32).
inline __m128i Limit16(__m128i d) {
  const __m128i fits = _mm_cmpeq_epi32(_mm_srli_epi32(d, 16), _mm_setzero_si128());
  return _mm_or_si128(_mm_and_si128(d, fits), _mm_andnot_si128(fits, _mm_set1_epi32(0xFFFF)));
}

// n samples with their gains; |A| <= 32767.
template <bool Negative, class Sample>
void CorrectSamplesSse2(const Sample* src, Sample* dst, const uint32_t* gains, long n, long A) {
  const long maxValue = static_cast<long>(static_cast<Sample>(~0u));
  const uint32_t magnitude = static_cast<uint32_t>(Negative ? -A : A);
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi32(maxValue);
  const __m128i m = _mm_set1_epi16(static_cast<short>(magnitude));
  const __m128i bias32 = _mm_set1_epi32(32768), bias16 = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i low12 = _mm_set1_epi32(0xFFF);
  long i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i p = Load8(src + i);
    // The gains' high parts (at most 32768) and low twelve bits as 16-bit
    // lanes.
    const __m128i g0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gains + i));
    const __m128i g1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gains + i + 4));
    const __m128i high = _mm_xor_si128(
        _mm_packs_epi32(_mm_sub_epi32(_mm_srli_epi32(g0, 12), bias32), _mm_sub_epi32(_mm_srli_epi32(g1, 12), bias32)),
        bias16);
    const __m128i low = _mm_packs_epi32(_mm_and_si128(g0, low12), _mm_and_si128(g1, low12));
    __m128i h0, h1, l0, l1;
    Multiply(high, p, &h0, &h1);
    Multiply(low, p, &l0, &l1);
    const __m128i d0 = Limit16(_mm_add_epi32(h0, _mm_srli_epi32(l0, 12)));
    const __m128i d1 = Limit16(_mm_add_epi32(h1, _mm_srli_epi32(l1, 12)));
    const __m128i d = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(d0, bias32), _mm_sub_epi32(d1, bias32)), bias16);
    __m128i s0, s1;
    Multiply(d, m, &s0, &s1);
    s0 = _mm_srli_epi32(s0, 13);
    s1 = _mm_srli_epi32(s1, 13);
    const __m128i p0 = _mm_unpacklo_epi16(p, zero), p1 = _mm_unpackhi_epi16(p, zero);
    __m128i q0, q1;
    if (Negative) {
      q0 = _mm_sub_epi32(p0, s0);
      q1 = _mm_sub_epi32(p1, s1);
      q0 = _mm_andnot_si128(_mm_cmpgt_epi32(zero, q0), q0);
      q1 = _mm_andnot_si128(_mm_cmpgt_epi32(zero, q1), q1);
    } else {
      q0 = _mm_add_epi32(p0, s0);
      q1 = _mm_add_epi32(p1, s1);
      const __m128i over0 = _mm_cmpgt_epi32(q0, top), over1 = _mm_cmpgt_epi32(q1, top);
      q0 = _mm_or_si128(_mm_andnot_si128(over0, q0), _mm_and_si128(over0, top));
      q1 = _mm_or_si128(_mm_andnot_si128(over1, q1), _mm_and_si128(over1, top));
    }
    Store8(dst + i, q0, q1);
  }
  for (; i < n; ++i) {
    const uint32_t p = src[i];
    const uint32_t delta = GainDelta4096(gains[i], p);
    const long step = static_cast<long>((delta * magnitude) >> 13);
    const long q = Negative ? static_cast<long>(p) - step : static_cast<long>(p) + step;
    dst[i] = static_cast<Sample>(q <= 0 ? 0 : q >= maxValue ? maxValue : q);
  }
}

template <class Sample>
void CorrectRowAny(const Sample* src, Sample* dst, const RowJob& j, bool sse2, uint32_t* scratch, long scratchSize) {
  const long samples = j.count * j.channels;
  if (!sse2 || j.amount > 32767 || j.amount < -32767 || samples > scratchSize) {
    CorrectRowPlain(src, dst, j);
    return;
  }
  ExpandGains(j, scratch);
  if (j.amount < 0)
    CorrectSamplesSse2<true>(src, dst, scratch, samples, j.amount);
  else
    CorrectSamplesSse2<false>(src, dst, scratch, samples, j.amount);
}

}  // namespace

void CorrectRow(const uint8_t* src, uint8_t* dst, const RowJob& job, bool sse2, uint32_t* scratch, long scratchSize) {
  CorrectRowAny(src, dst, job, sse2, scratch, scratchSize);
}
void CorrectRow(const uint16_t* src, uint16_t* dst, const RowJob& job, bool sse2, uint32_t* scratch, long scratchSize) {
  CorrectRowAny(src, dst, job, sse2, scratch, scratchSize);
}

}  // namespace zrvignette
