#include "pictools/PegasusRows.h"

#include <emmintrin.h>

#include "pictools/PegasusRgbLanes.h"
#include "pictools/PegasusYcc.h"

namespace pictools {
namespace {

inline uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// With Y = y << 8, (Y + k * c + half) >> 8 is y + ((k * c + half) >> 8), and
// k * c is split into a multiple of 256 (added whole) and a rest whose
// products stay inside 16-bit lanes for chroma in [-128, 127].
constexpr int kOne = 1 << kYccFracBits;
constexpr int kCrToRRest = kCrToR - kOne;        // 103
constexpr int kCrToGRest = kOne - kCrToG;        // 73: -183 cr = -256 cr + 73 cr
constexpr int kCbToBRest = kCbToB - 2 * kOne;    // -58: 454 cb = 512 cb - 58 cb
static_assert(kCrToRRest == 103 && kCrToGRest == 73 && kCbToBRest == -58, "split constants");

// Eight pixels in 16-bit lanes (y 0..255, cb and cr centred on 0) to R, G, B.
inline void Convert8(__m128i y, __m128i cb, __m128i cr, __m128i* r, __m128i* g, __m128i* b) {
  const __m128i half = _mm_set1_epi16(kYccHalf);
  const __m128i rRest = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(cr, _mm_set1_epi16(kCrToRRest)), half), 8);
  const __m128i gRest = _mm_srai_epi16(
      _mm_add_epi16(_mm_sub_epi16(_mm_mullo_epi16(cr, _mm_set1_epi16(kCrToGRest)),
                                  _mm_mullo_epi16(cb, _mm_set1_epi16(kCbToG))),
                    half),
      8);
  const __m128i bRest = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(cb, _mm_set1_epi16(kCbToBRest)), half), 8);
  *r = _mm_add_epi16(y, _mm_add_epi16(cr, rRest));
  *g = _mm_add_epi16(y, _mm_sub_epi16(gRest, cr));
  *b = _mm_add_epi16(y, _mm_add_epi16(_mm_add_epi16(cb, cb), bRest));
}

inline __m128i Mask(int from, int to) {  // bytes [from, to) set
  alignas(16) uint8_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = i >= from && i < to ? 0xFF : 0;
  return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

struct Masks {
  __m128i bytes0to6, bytes8to14, low24, bits32to56;
  RgbLanes lanes;
  Masks()
      : bytes0to6(Mask(0, 6)),
        bytes8to14(Mask(8, 14)),
        low24(_mm_set1_epi64x(0xFFFFFF)),
        bits32to56(_mm_set1_epi64x(0xFFFFFF00000000ll)) {}
};

// 12 bytes at the vector's start to four dwords [a b c 0].
inline __m128i Unpack12(__m128i q, const Masks& m) {
  const __m128i v = _mm_or_si128(_mm_and_si128(q, m.bytes0to6), _mm_and_si128(_mm_slli_si128(q, 2), m.bytes8to14));
  return _mm_or_si128(_mm_and_si128(v, m.low24), _mm_and_si128(_mm_slli_epi64(v, 8), m.bits32to56));
}

// Byte 0, 1 or 2 of four dwords, and of four more, as eight 16-bit lanes.
template <int kByte>
inline __m128i Lane(__m128i a, __m128i b) {
  const __m128i low = _mm_set1_epi32(0xFF);
  return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, 8 * kByte), low),
                         _mm_and_si128(_mm_srli_epi32(b, 8 * kByte), low));
}

// Converts eight pixels given as two vectors of four [y cb cr 0] dwords.
inline void ConvertDwords(__m128i a, __m128i b, __m128i* r, __m128i* g, __m128i* bl) {
  const __m128i centre = _mm_set1_epi16(128);
  Convert8(Lane<0>(a, b), _mm_sub_epi16(Lane<1>(a, b), centre), _mm_sub_epi16(Lane<2>(a, b), centre), r, g, bl);
}

// Sixteen bytes to two vectors of eight 16-bit lanes.
inline void Widen(__m128i v, __m128i* lo, __m128i* hi) {
  const __m128i zero = _mm_setzero_si128();
  *lo = _mm_unpacklo_epi8(v, zero);
  *hi = _mm_unpackhi_epi8(v, zero);
}

}  // namespace

void YccToRgbPixel(int y, int cb, int cr, uint8_t rgb[3]) {
  const int yy = y << kYccFracBits;
  cb -= 128;
  cr -= 128;
  rgb[0] = Clamp((yy + kCrToR * cr + kYccHalf) >> kYccFracBits);
  rgb[1] = Clamp((yy - kCbToG * cb - kCrToG * cr + kYccHalf) >> kYccFracBits);
  rgb[2] = Clamp((yy + kCbToB * cb + kYccHalf) >> kYccFracBits);
}

void YccToRgbRow(const uint8_t* ycc, uint8_t* rgb, uint32_t n) {
  static const Masks m;
  uint32_t x = 0;
  for (; x + 16 <= n; x += 16, ycc += 48, rgb += 48) {
    const __m128i* in = reinterpret_cast<const __m128i*>(ycc);
    const __m128i i0 = _mm_loadu_si128(in), i1 = _mm_loadu_si128(in + 1), i2 = _mm_loadu_si128(in + 2);
    const __m128i d0 = Unpack12(i0, m);
    const __m128i d1 = Unpack12(_mm_or_si128(_mm_srli_si128(i0, 12), _mm_slli_si128(i1, 4)), m);
    const __m128i d2 = Unpack12(_mm_or_si128(_mm_srli_si128(i1, 8), _mm_slli_si128(i2, 8)), m);
    const __m128i d3 = Unpack12(_mm_srli_si128(i2, 4), m);
    __m128i r0, g0, b0, r1, g1, b1;
    ConvertDwords(d0, d1, &r0, &g0, &b0);
    ConvertDwords(d2, d3, &r1, &g1, &b1);
    m.lanes.Store48(_mm_packus_epi16(r0, r1), _mm_packus_epi16(g0, g1), _mm_packus_epi16(b0, b1), rgb);
  }
  for (; x < n; ++x, ycc += 3, rgb += 3) {
    const uint8_t y = ycc[0], cb = ycc[1], cr = ycc[2];
    YccToRgbPixel(y, cb, cr, rgb);
  }
}

void PlanesToRgbRow(const uint8_t* y, uint32_t yStep, const uint8_t* cb, const uint8_t* cr, uint32_t cStep,
                    uint8_t* rgb, uint32_t n) {
  static const Masks m;
  uint32_t x = 0;
  if (yStep == 1 && (cStep == 1 || cStep == 2)) {
    const __m128i centre = _mm_set1_epi16(128);
    for (; x + 16 <= n; x += 16, rgb += 48) {
      __m128i y0, y1, cb0, cb1, cr0, cr1;
      Widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + x)), &y0, &y1);
      __m128i vb, vr;
      if (cStep == 1) {
        vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + x));
        vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + x));
      } else {
        vb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + x / 2));
        vr = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + x / 2));
        vb = _mm_unpacklo_epi8(vb, vb);
        vr = _mm_unpacklo_epi8(vr, vr);
      }
      Widen(vb, &cb0, &cb1);
      Widen(vr, &cr0, &cr1);
      __m128i r0, g0, b0, r1, g1, b1;
      Convert8(y0, _mm_sub_epi16(cb0, centre), _mm_sub_epi16(cr0, centre), &r0, &g0, &b0);
      Convert8(y1, _mm_sub_epi16(cb1, centre), _mm_sub_epi16(cr1, centre), &r1, &g1, &b1);
      m.lanes.Store48(_mm_packus_epi16(r0, r1), _mm_packus_epi16(g0, g1), _mm_packus_epi16(b0, b1), rgb);
    }
  }
  for (; x < n; ++x, rgb += 3) YccToRgbPixel(y[x / yStep], cb[x / cStep], cr[x / cStep], rgb);
}

}  // namespace pictools
