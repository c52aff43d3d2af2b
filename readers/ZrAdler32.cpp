#include "readers/ZrAdler32.h"

#include <emmintrin.h>

namespace {
constexpr uint32_t kBase = 65521;
// The most bytes whose sums fit 32 bits before the modulo (zlib's NMAX),
// in whole 16-byte blocks.
constexpr size_t kChunkBlocks = 5552 / 16;

uint32_t Sum32(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}
}  // namespace

uint32_t ZrAdler32(uint32_t adler, const uint8_t* data, size_t length) {
  uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  const __m128i zero = _mm_setzero_si128();
  // A block of 16 bytes adds 16 × s1 to s2, then each byte times the
  // count of bytes from it to the block's end.
  const __m128i high = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i low = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (length >= 16) {
    size_t blocks = length / 16;
    if (blocks > kChunkBlocks) blocks = kChunkBlocks;
    length -= blocks * 16;
    s2 += s1 * static_cast<uint32_t>(blocks * 16);
    // sums: the bytes; before: the bytes of the chunk's earlier blocks,
    // summed once per block; weighted: the in-block weighted sums.
    __m128i sums = zero, before = zero, weighted = zero;
    for (size_t b = 0; b < blocks; ++b, data += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
      before = _mm_add_epi32(before, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), high));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), low));
    }
    s2 += 16 * Sum32(before) + Sum32(weighted);
    s1 += Sum32(sums);
    s1 %= kBase;
    s2 %= kBase;
  }
  for (size_t i = 0; i < length; ++i) {
    s1 += data[i];
    s2 += s1;
  }
  return (s2 % kBase) << 16 | (s1 % kBase);
}
