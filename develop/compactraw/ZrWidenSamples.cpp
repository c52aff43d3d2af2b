#include "develop/compactraw/ZrWidenSamples.h"

#include <emmintrin.h>

void ZrWidenSamples(const uint16_t* in, uint16_t* out, size_t count) {
  size_t i = 0;
  // Eight samples at a time: min (v, 4095) as v minus the saturated excess.
  const __m128i top = _mm_set1_epi16(4095);
  for (; i + 8 <= count; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    v = _mm_sub_epi16(v, _mm_subs_epu16(v, top));
    v = _mm_or_si128(_mm_slli_epi16(v, 4), _mm_srli_epi16(v, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
  }
  for (; i < count; ++i) {
    const uint32_t v = in[i] > 4095 ? 4095u : in[i];
    out[i] = static_cast<uint16_t>((v << 4) | (v >> 8));
  }
}
