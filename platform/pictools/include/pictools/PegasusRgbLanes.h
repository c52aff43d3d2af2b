// SSE2 helpers shared by the stand-in's row routines and the JPEG reader's own
// decoder: sixteen (or eight) pixels held as separate R, G and B bytes stored
// as interleaved RGB.
#pragma once
#include <emmintrin.h>
#include <cstdint>

namespace pictools {

class RgbLanes {
 public:
  RgbLanes()
      : m_bytes0to6(Mask(0, 6)),
        m_bytes6to12(Mask(6, 12)),
        m_low24(_mm_set1_epi64x(0xFFFFFF)),
        m_bits24to48(_mm_set1_epi64x(0xFFFFFF000000ll)) {}

  // Sixteen pixels to 48 bytes at out.
  void Store48(__m128i r, __m128i g, __m128i b, uint8_t* out) const {
    __m128i q[4];
    Pack(r, g, b, q);
    __m128i* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o, _mm_or_si128(q[0], _mm_slli_si128(q[1], 12)));
    _mm_storeu_si128(o + 1, _mm_or_si128(_mm_srli_si128(q[1], 4), _mm_slli_si128(q[2], 8)));
    _mm_storeu_si128(o + 2, _mm_or_si128(_mm_srli_si128(q[2], 8), _mm_slli_si128(q[3], 4)));
  }
  // The first eight pixels of the lanes to 24 bytes at out.
  void Store24(__m128i r, __m128i g, __m128i b, uint8_t* out) const {
    __m128i q[4];
    Pack(r, g, b, q);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(q[0], _mm_slli_si128(q[1], 12)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm_srli_si128(q[1], 4));
  }

 private:
  static __m128i Mask(int from, int to) {  // bytes [from, to) set
    alignas(16) uint8_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = i >= from && i < to ? 0xFF : 0;
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
  }
  // Four pixels as dwords [r g b 0] to their 12 bytes, at the vector's start.
  __m128i Pack12(__m128i p) const {
    const __m128i t =
        _mm_or_si128(_mm_and_si128(p, m_low24), _mm_and_si128(_mm_srli_epi64(p, 8), m_bits24to48));
    return _mm_or_si128(_mm_and_si128(t, m_bytes0to6), _mm_and_si128(_mm_srli_si128(t, 2), m_bytes6to12));
  }
  // Pixels 0-3, 4-7, 8-11 and 12-15 as 12 bytes each.
  void Pack(__m128i r, __m128i g, __m128i b, __m128i q[4]) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rg0 = _mm_unpacklo_epi8(r, g), rg1 = _mm_unpackhi_epi8(r, g);
    const __m128i b0 = _mm_unpacklo_epi8(b, zero), b1 = _mm_unpackhi_epi8(b, zero);
    q[0] = Pack12(_mm_unpacklo_epi16(rg0, b0));
    q[1] = Pack12(_mm_unpackhi_epi16(rg0, b0));
    q[2] = Pack12(_mm_unpacklo_epi16(rg1, b1));
    q[3] = Pack12(_mm_unpackhi_epi16(rg1, b1));
  }

  __m128i m_bytes0to6, m_bytes6to12, m_low24, m_bits24to48;
};

}  // namespace pictools
