/*
 * Builds the square weight table of a blur mask and uses it to form blurred sums of 16-bit
 * samples, a few windows or a whole row at a time. Generate must succeed first: it fixes the size,
 * weights and multiplier, then has BuildTaps list the non-zero weights for the row forms. The
 * weighted sums add sample times weight over the kernel rows and scale the total so that 32768
 * stands for a blur of 1. A box kernel has no weights; it is summed by sliding windows and scaled
 * by its own factor. The lane form works on halved samples and signed weights, the plain form on
 * full 16-bit values.
 */
#include "framework/display/CUnsharpMaskKernel.h"
#include "framework/base/ZrErrorCodes.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <new>

namespace {
const double kPi = 3.14159265358979323846;
}  // namespace

// The null buffer pointer lets both the destructor and the first Generate call delete it without a
// test.
CUnsharpMaskKernel::CUnsharpMaskKernel()
    : m_pBuffer(nullptr),
      m_pKernel(nullptr),
      m_nHalf(0),
      m_nRowLength(0),
      m_bBox(false),
      m_bMmx(false),
      m_dBlurFactor(0.0),
      m_nMultiplier(0),
      m_nTotal(0),
      m_nPaddedRow(0) {}

// Only m_pBuffer is owned; m_pKernel points into the same block and must not be freed.
CUnsharpMaskKernel::~CUnsharpMaskKernel() { delete[] m_pBuffer; }

// Weight of the sample at offset (dx, dy), found from its distance r in units of the radii, so
// unequal radii give an ellipse. For the Gaussian the radius is the standard deviation and must
// not be zero.
double CUnsharpMaskKernel::ShapeValue(long method, double rx, double ry, double p, double dx, double dy) {
  if (method == kBox) return 1.0;
  double u, v;
  if (method == kGaussian) {
    u = dx / rx;
    v = dy / ry;
  } else {
    // The extra 1 keeps a sample lying exactly on the radius from getting zero weight. A cone of
    // radius 2 gives 1, 2/3 and 1/3 at offsets 0, 1 and 2, and would reach 0 at offset 3.
    u = dx / (rx + 1.0);
    v = dy / (ry + 1.0);
  }
  const double r = std::sqrt(u * u + v * v);
  // Cuts the corners of the square outside the ellipse. The Gaussian is not cut, so its corners
  // keep their small weights.
  if (method != kGaussian && r > 1.0) return 0.0;
  switch (method) {
    case kGaussian: return std::exp(-r * r / 2.0);
    case kCone: return 1.0 - r;
    case kCosine: return (std::cos(kPi * r) + 1.0) * 0.5;
    // Equals cos(r * pi / 2): 1 at the centre, falling to 0 at r = 1.
    case kSine: return std::sin((r + 1.0) * (kPi / 2.0));
    case kParabolic: return 1.0 - std::pow(r, p);
    default: return 1.0;
  }
}

// Samples on each side of the centre. The larger axis decides, because the kernel is square; the
// narrower axis is filled out with small or zero weights. A Gaussian of radii 1.2 and 0.5 needs
// ceil(3.6) = 4 and ceil(1.5) = 2, so the half size is 4 and the kernel 9 by 9.
long CUnsharpMaskKernel::HalfSizeFor(long method, double rx, double ry) {
  double hx, hy;
  if (method == kGaussian) {
    hx = std::ceil(3.0 * rx);
    hy = std::ceil(3.0 * ry);
  } else {
    hx = std::ceil(rx);
    hy = std::ceil(ry);
  }
  return static_cast<long>(hx > hy ? hx : hy);
}

// Rebuilds all tables for one shape and returns null on success or an error when memory runs out.
// The steps depend on their order: weights are stored from column 0, then shifted, and only then
// copied to the padded rows and turned into taps.
IPlavexError* CUnsharpMaskKernel::Generate(long method, double rx, double ry, double p, bool mmx, long src) {
  const long h = HalfSizeFor(method, rx, ry);
  const long n = 2 * h + 1;
  // K is n + 3 rounded up to a multiple of 4, and R adds the four lead cells. For n = 7, K is 12
  // and R is 16: four zeros, seven weights, five zeros. At least three zeros therefore follow the
  // weights of a row.
  const long K = ((n + 3) + 3) / 4 * 4;
  const long R = K + 4;

  delete[] m_pBuffer;
  // Eight spare bytes leave room to move the start up to an 8-byte boundary.
  m_pBuffer = new (std::nothrow) uint8_t[2 * static_cast<size_t>(R) * n + 8];
  m_pKernel = nullptr;
  if (!m_pBuffer) return IPlavexError::Add(nullptr, src, __LINE__, 0, zrerr::kOutOfMemory);
  m_pKernel = reinterpret_cast<uint16_t*>((reinterpret_cast<uintptr_t>(m_pBuffer) + 7) & ~static_cast<uintptr_t>(7));
  m_nHalf = h;
  m_nRowLength = R;
  m_bMmx = mmx;
  m_pRowSums = mmx ? &CUnsharpMaskKernel::RowSumsMmx : &CUnsharpMaskKernel::RowSumsPlain;
  m_bBox = (method == kBox);
  m_vecPadded.clear();
  m_nPaddedRow = 0;
  std::memset(m_pKernel, 0, 2 * static_cast<size_t>(R) * n);
  // A box needs only its size and the factor 1 / (n * n), which turns a plain sum into the mean.
  // It returns before any weight, padded row or tap is made, so the weighted sums must not be
  // called for it.
  if (m_bBox) {
    m_dBlurFactor = 1.0 / (static_cast<double>(n) * n);
    m_nTotal = 0;
    m_nMultiplier = 0;
    return nullptr;
  }

  double* table = new (std::nothrow) double[static_cast<size_t>(n) * n];
  if (!table) return IPlavexError::Add(nullptr, src, __LINE__, 0, zrerr::kOutOfMemory);
  for (long y = 0; y < n; ++y)
    for (long x = 0; x < n; ++x) table[y * n + x] = ShapeValue(method, rx, ry, p, x - h, y - h);
  // S is the sum of the middle row, the heaviest one, because the shapes fall off away from the
  // centre.
  double S = 0.0;
  for (long x = 0; x < n; ++x) S += table[h * n + x];

  // A row sum must fit 32 unsigned bits. The largest are 65535 * 65535 in the plain form and
  // 131071 * 32767 with halved samples, both below 2^32. The lower bound q limits a single weight:
  // 131071 / 4 keeps it within the signed 16 bits that the lane multiply reads, and 65535 / 1
  // within unsigned 16 bits.
  const double A = mmx ? 131071.0 : 65535.0;
  const double q = mmx ? 4.0 : 1.0;
  // F is the weight of a shape value of 1. For a plain cone of radius 1 the middle row is 0.5, 1,
  // 0.5, so S = 2, 65535 / 2 gives 32767 and F becomes 32760. The row then holds 16380, 32760,
  // 16380, which add up to 65520, within the limit.
  const long F = static_cast<long>(std::trunc(A / (S > q ? S : q))) & ~7L;
  long T = 0;
  for (long y = 0; y < n; ++y) {
    for (long x = 0; x < n; ++x) {
      // Shapes lie in [0, 1]; a parabolic power of 0 or below would leave
      // that range, so the value is held inside it.
      double v = table[y * n + x];
      // Written as a negated test so that a NaN also becomes 0.
      if (!(v > 0.0)) v = 0.0;
      if (v > 1.0) v = 1.0;
      const long w = static_cast<long>(std::trunc(F * v));
      m_pKernel[y * R + x] = static_cast<uint16_t>(w);
      T += w;
    }
  }
  // Happens for a parabolic power of 0, where 1 - r^0 is 0 everywhere. It also keeps T from being
  // zero in the division below. The centre is addressed at its unshifted place, so this must stay
  // ahead of the shift.
  if (T == 0) {
    // No weight at all: the centre weighs alone, so the mask is the sample.
    m_pKernel[h * R + h] = static_cast<uint16_t>(F > 0 ? F : 8);
    T = F > 0 ? F : 8;
  }
  delete[] table;
  m_nTotal = T;
  m_dBlurFactor = 1.0 / 32768.0;
  const uint64_t t = static_cast<uint64_t>(T);
  // The multiplier is 2^47 / T rounded up, so (M * sum) >> 32 is the weighted mean times 2^15,
  // which m_dBlurFactor undoes. Rounding up keeps the later truncation from pulling a flat area
  // below its own value: samples of 100 sum to 100 * T and give at least 100 * 32768.
  m_nMultiplier = ((1ull << 47) + t - 1) / t;

  // Shift every row right by four weights behind a zero lead.
  for (long y = n - 1; y >= 0; --y) {
    uint16_t* row = m_pKernel + y * R;
    // Source and target overlap, which memmove allows. The cells after the moved weights are still
    // zero from the memset.
    std::memmove(row + 4, row, static_cast<size_t>(n) * 2);
    row[0] = row[1] = row[2] = row[3] = 0;
  }
  // A second copy of the weights, with rows rounded up to whole vectors of eight and filled with
  // zeros, lets the four-window forms run without a tail loop.
  m_nPaddedRow = (n + 7) / 8 * 8;
  try {
    m_vecPadded.assign(static_cast<size_t>(m_nPaddedRow) * n, 0);
  } catch (const std::bad_alloc&) {
    m_nPaddedRow = 0;
    return IPlavexError::Add(nullptr, src, __LINE__, 0, zrerr::kOutOfMemory);
  }
  for (long y = 0; y < n; ++y) std::memcpy(&m_vecPadded[y * m_nPaddedRow], Weights(y), static_cast<size_t>(n) * 2);
  return BuildTaps(src);
}

// Lists the non-zero weights of each row and splits the rows into groups. m_vecRowTaps[r] to
// m_vecRowTaps[r + 1] are the taps of row r, and m_vecGroups[g] to m_vecGroups[g + 1] the rows of
// group g, so both lists carry one closing entry.
IPlavexError* CUnsharpMaskKernel::BuildTaps(long src) {
  const long n = Size();
  try {
    m_vecTaps.clear();
    m_vecRowTaps.assign(static_cast<size_t>(n) + 1, 0);
    m_vecGroups.clear();
    // Largest (widened, and in the lane form halved) sample a product meets.
    const uint64_t maxSample = m_bMmx ? 32767u : 65535u;
    uint64_t groupWeight = 0;
    for (long r = 0; r < n; ++r) {
      m_vecRowTaps[r] = static_cast<long>(m_vecTaps.size());
      const uint16_t* k = Weights(r);  // zero beyond the n weights
      uint64_t rowWeight = 0;
      if (m_bMmx) {
        // Weights go in pairs because the lane multiply adds two neighbouring products. n is odd,
        // so the last pair takes its second weight from the zero that follows the row.
        for (long i = 0; i < n; i += 2) {
          rowWeight += static_cast<uint64_t>(k[i]) + k[i + 1];
          const uint32_t pair = static_cast<uint32_t>(k[i]) | (static_cast<uint32_t>(k[i + 1]) << 16);
          // A pair is dropped only if both weights are zero, so one tap may still carry a zero
          // half.
          if (pair) m_vecTaps.push_back({i, pair});
        }
      } else {
        for (long i = 0; i < n; ++i) {
          rowWeight += k[i];
          if (k[i]) m_vecTaps.push_back({i, k[i]});
        }
      }
      // Starts a new group once another row could overflow a 32-bit lane. At full plain samples a
      // group may weigh up to 65537, since 65537 * 65535 is exactly 2^32 - 1. One row alone fits
      // thanks to the limit on F, so no group needs to split a row.
      if (r == 0 || (groupWeight + rowWeight) * maxSample > 0xFFFFFFFFull) {
        m_vecGroups.push_back(r);
        groupWeight = 0;
      }
      groupWeight += rowWeight;
    }
    m_vecRowTaps[n] = static_cast<long>(m_vecTaps.size());
    m_vecGroups.push_back(n);
  } catch (const std::bad_alloc&) {
    return IPlavexError::Add(nullptr, src, __LINE__, 0, zrerr::kOutOfMemory);
  }
  return nullptr;
}

// Sums n by n samples for the four windows starting at col to col + 3. Each row must be readable
// up to col + n + 2.
void CUnsharpMaskKernel::BoxSum4(const uint16_t* const* rows, long n, long col, uint64_t out[4]) {
  // Column sums over the n rows, then four sliding windows of n columns.
  uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  for (long r = 0; r < n; ++r) {
    const uint16_t* row = rows[r] + col;
    uint64_t first = 0;
    for (long i = 0; i < n; ++i) first += row[i];
    s0 += first;
    // Each window drops its left sample and takes in the next on the right. With n = 3 and samples
    // 1 2 3 4 5 6 the sums are 6, 6 - 1 + 4 = 9, then 12 and 15.
    const uint64_t second = first - row[0] + row[n];
    s1 += second;
    const uint64_t third = second - row[1] + row[n + 1];
    s2 += third;
    s3 += third - row[2] + row[n + 2];
  }
  out[0] = s0;
  out[1] = s1;
  out[2] = s2;
  out[3] = s3;
}

// Scalar statement of the plain form, one weight at a time: row sums in 32 bits, their total in
// double, then the scaling by the multiplier. WeightedSum4 forms the same totals with vectors.
void CUnsharpMaskKernel::WeightedSum4Reference(const uint16_t* const* rows, long col, uint32_t out[4]) const {
  const long n = Size();
  double a[4] = {0.0, 0.0, 0.0, 0.0};
  for (long r = 0; r < n; ++r) {
    const uint16_t* k = Weights(r);
    const uint16_t* s = rows[r] + col;
    uint32_t t0 = 0, t1 = 0, t2 = 0, t3 = 0;
    for (long i = 0; i < n; ++i) {
      const uint32_t w = k[i];
      t0 += s[i] * w;
      t1 += s[i + 1] * w;
      t2 += s[i + 2] * w;
      t3 += s[i + 3] * w;
    }
    a[0] += t0;
    a[1] += t1;
    a[2] += t2;
    a[3] += t3;
  }
  const double M = static_cast<double>(m_nMultiplier);
  for (long m = 0; m < 4; ++m) out[m] = static_cast<uint32_t>(std::trunc(M * a[m] * (1.0 / 4294967296.0)));
}

namespace {

// (M x a) >> 32 of the lane form, kept to 32 bits, for a 64-bit multiplier.
inline uint32_t MulHigh(uint64_t M, uint64_t a) {
  // The product is split into 32-bit halves because M * a can exceed 64 bits. Carries above bit 31
  // of the result are dropped by the final cast.
  const uint64_t ml = M & 0xFFFFFFFFu, mh = M >> 32;
  const uint64_t al = a & 0xFFFFFFFFu, ah = a >> 32;
  const uint64_t low = ml * ah + ((ml * al) >> 32);
  return static_cast<uint32_t>(mh * a + low);
}

}  // namespace

void CUnsharpMaskKernel::WeightedSum4MmxReference(const uint16_t* const* rows, long col, uint32_t out[4]) const {
  const long n = Size();
  uint64_t a[4] = {0, 0, 0, 0};
  for (long r = 0; r < n; ++r) {
    const int16_t* k = reinterpret_cast<const int16_t*>(Weights(r));
    const uint16_t* s = rows[r] + col;
    // Halved samples times signed 16-bit weights, summed in 32-bit lanes.
    uint32_t t0 = 0, t1 = 0, t2 = 0, t3 = 0;
    for (long i = 0; i < n; ++i) {
      const int32_t w = k[i];
      t0 += static_cast<uint32_t>(static_cast<int32_t>(s[i] >> 1) * w);
      t1 += static_cast<uint32_t>(static_cast<int32_t>(s[i + 1] >> 1) * w);
      t2 += static_cast<uint32_t>(static_cast<int32_t>(s[i + 2] >> 1) * w);
      t3 += static_cast<uint32_t>(static_cast<int32_t>(s[i + 3] >> 1) * w);
    }
    a[0] += t0;
    a[1] += t1;
    a[2] += t2;
    a[3] += t3;
  }
  // Doubling makes up for the halved samples. The lowest sample bit stays lost: a flat area of 255
  // is summed as 127 and comes out at about 254 * 32768.
  for (long m = 0; m < 4; ++m) out[m] = static_cast<uint32_t>(2u * MulHigh(m_nMultiplier, a[m]));
}

// Eight-lane forms. Row sums never exceed 32 bits (a row's weights sum to at
// most 65535 in the plain form and 131071 with halved samples in the lane
// form), so adding the lanes of all rows in 64 bits gives the same totals as
// adding the row sums.
namespace {

// Adds the four lanes into two 64-bit ones, reading them as unsigned; a row sum above 2^31 must
// not be taken as negative.
inline __m128i Widen64(__m128i lanes32) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_add_epi64(_mm_unpacklo_epi32(lanes32, zero), _mm_unpackhi_epi32(lanes32, zero));
}

inline uint64_t Total64(__m128i v) {
  uint64_t parts[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(parts), v);
  return parts[0] + parts[1];
}

}  // namespace

// Vector version for four neighbouring windows. Whole vectors are loaded, so each row must be
// readable for m_nPaddedRow + 3 samples from col, even where the weights are zero.
void CUnsharpMaskKernel::WeightedSum4(const uint16_t* const* rows, long col, uint32_t out[4]) const {
  const long n = Size();
  __m128i acc[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  for (long r = 0; r < n; ++r) {
    const uint16_t* k = &m_vecPadded[r * m_nPaddedRow];
    for (long m = 0; m < 4; ++m) {
      const uint16_t* s = rows[r] + col + m;
      __m128i row = _mm_setzero_si128();
      for (long i = 0; i < m_nPaddedRow; i += 8) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i wv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i));
        // The low and high halves of the 16-bit products are interleaved into full 32-bit
        // products. Which lane a product lands in does not matter, as all lanes are added in the
        // end.
        const __m128i lo = _mm_mullo_epi16(sv, wv), hi = _mm_mulhi_epu16(sv, wv);
        row = _mm_add_epi32(row, _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi)));
      }
      acc[m] = _mm_add_epi64(acc[m], Widen64(row));
    }
  }
  const double M = static_cast<double>(m_nMultiplier);
  for (long m = 0; m < 4; ++m)
    out[m] = static_cast<uint32_t>(std::trunc(M * static_cast<double>(Total64(acc[m])) * (1.0 / 4294967296.0)));
}

void CUnsharpMaskKernel::WeightedSum4Mmx(const uint16_t* const* rows, long col, uint32_t out[4]) const {
  const long n = Size();
  __m128i acc[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  for (long r = 0; r < n; ++r) {
    const uint16_t* k = &m_vecPadded[r * m_nPaddedRow];
    for (long m = 0; m < 4; ++m) {
      const uint16_t* s = rows[r] + col + m;
      __m128i row = _mm_setzero_si128();
      for (long i = 0; i < m_nPaddedRow; i += 8) {
        // This form halves the samples itself and takes them at full scale, while RowSumsMmx
        // expects rows already halved. After the shift they are at most 32767, so the signed
        // multiply below reads them correctly.
        const __m128i sv = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), 1);
        const __m128i wv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i));
        row = _mm_add_epi32(row, _mm_madd_epi16(sv, wv));
      }
      acc[m] = _mm_add_epi64(acc[m], Widen64(row));
    }
  }
  for (long m = 0; m < 4; ++m) out[m] = static_cast<uint32_t>(2u * MulHigh(m_nMultiplier, Total64(acc[m])));
}

namespace {

// Adds the eight 32-bit lanes of lo (pixels 0..3) and hi (pixels 4..7) to
// four 64-bit accumulators of two pixels each.
inline void AddLanes64(__m128i lo, __m128i hi, __m128i acc[4]) {
  const __m128i zero = _mm_setzero_si128();
  acc[0] = _mm_add_epi64(acc[0], _mm_unpacklo_epi32(lo, zero));
  acc[1] = _mm_add_epi64(acc[1], _mm_unpackhi_epi32(lo, zero));
  acc[2] = _mm_add_epi64(acc[2], _mm_unpacklo_epi32(hi, zero));
  acc[3] = _mm_add_epi64(acc[3], _mm_unpackhi_epi32(hi, zero));
}

}  // namespace

// Sixteen neighbouring windows at a time (of samples already halved), one
// 32-bit lane per window. A tap pair's weights w0, w1 repeat across the eight
// 16-bit lanes, so the lane madd of the samples from the pair's offset gives
// s[x] w0 + s[x + 1] w1 for the even windows, and of the samples one further
// for the odd ones: every lane holds the row sum of its own window exactly as
// the four-at-a-time form forms it.
void CUnsharpMaskKernel::RowSumsMmx(const uint16_t* const* rows, long count, uint32_t* out) const {
  const Tap* taps = m_vecTaps.data();
  const long groups = static_cast<long>(m_vecGroups.size()) - 1;
  const uint64_t M = m_nMultiplier;
  const __m128i mv = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(M)));
  // Works in blocks of 16, so out needs room for count rounded up to a multiple of 16. In the
  // block at j the loads reach sample j + n + 15 of each row.
  for (long j = 0; j < count; j += 16) {
    // Accumulators of windows (0, 2), (4, 6), (1, 3), (5, 7), then 8 on.
    __m128i acc[8];
    for (long m = 0; m < 8; ++m) acc[m] = _mm_setzero_si128();
    for (long g = 0; g < groups; ++g) {
      __m128i even0 = _mm_setzero_si128(), odd0 = _mm_setzero_si128();
      __m128i even1 = _mm_setzero_si128(), odd1 = _mm_setzero_si128();
      for (long r = m_vecGroups[g]; r < m_vecGroups[g + 1]; ++r) {
        const uint16_t* s = rows[r] + j;
        const Tap* t = taps + m_vecRowTaps[r];
        const Tap* const end = taps + m_vecRowTaps[r + 1];
        for (; t != end; ++t) {
          const uint16_t* p = s + t->offset;
          const __m128i w = _mm_set1_epi32(static_cast<int>(t->weight));
          even0 = _mm_add_epi32(even0, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), w));
          odd0 = _mm_add_epi32(odd0, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), w));
          even1 = _mm_add_epi32(even1, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), w));
          odd1 = _mm_add_epi32(odd1, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 9)), w));
        }
      }
      // Lanes are widened once per group rather than once per row; BuildTaps sized the groups so
      // that they cannot overflow before this point.
      AddLanes64(even0, odd0, acc);
      AddLanes64(even1, odd1, acc + 4);
    }
    // The vector multiply takes 32-bit factors only, so this path needs M below 2^32, which holds
    // when the weights total more than 32768. Lighter kernels, such as a lone centre weight of
    // 32760, go through MulHigh below.
    if ((M >> 32) == 0) {
      // 2 x ((M x a) >> 32) to 32 bits, two windows per vector: the low word
      // of M x (a >> 32) plus the high word of M x (a & 0xFFFFFFFF).
      __m128i q[4];  // windows 0 2 4 6, 1 3 5 7, 8 10 12 14, 9 11 13 15
      for (long m = 0; m < 8; m += 2) {
        __m128i r[2];
        for (long k = 0; k < 2; ++k) {
          const __m128i v = acc[m + k];
          const __m128i low = _mm_srli_epi64(_mm_mul_epu32(v, mv), 32);
          const __m128i high = _mm_mul_epu32(_mm_srli_epi64(v, 32), mv);
          r[k] = _mm_slli_epi32(_mm_add_epi32(low, high), 1);  // lanes 0 and 2 hold the results
        }
        // Packs result lanes 0 and 2 of both vectors together, leaving four even or four odd
        // windows that the stores interleave back into order.
        q[m / 2] = _mm_unpacklo_epi64(_mm_shuffle_epi32(r[0], 0x08), _mm_shuffle_epi32(r[1], 0x08));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_unpacklo_epi32(q[0], q[1]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j + 4), _mm_unpackhi_epi32(q[0], q[1]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j + 8), _mm_unpacklo_epi32(q[2], q[3]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j + 12), _mm_unpackhi_epi32(q[2], q[3]));
    } else {
      // Gives the window that each 64-bit accumulator belongs to, since even and odd windows were
      // gathered apart.
      static const int kWindow[16] = {0, 2, 4, 6, 1, 3, 5, 7, 8, 10, 12, 14, 9, 11, 13, 15};
      uint64_t a[16];
      for (long m = 0; m < 8; ++m) _mm_storeu_si128(reinterpret_cast<__m128i*>(a + 2 * m), acc[m]);
      for (long m = 0; m < 16; ++m) out[j + kWindow[m]] = static_cast<uint32_t>(2u * MulHigh(M, a[m]));
    }
  }
}

// Plain counterpart of RowSumsMmx, taking full samples and one weight per tap. Products are split
// into low and high pixels, so the windows already lie in order and no reordering is needed. It
// writes blocks of 16 too, and its loads reach sample j + n + 14.
void CUnsharpMaskKernel::RowSumsPlain(const uint16_t* const* rows, long count, uint32_t* out) const {
  const Tap* taps = m_vecTaps.data();
  const long groups = static_cast<long>(m_vecGroups.size()) - 1;
  const double M = static_cast<double>(m_nMultiplier);
  for (long j = 0; j < count; j += 16) {
    __m128i acc[8];
    for (long m = 0; m < 8; ++m) acc[m] = _mm_setzero_si128();
    for (long g = 0; g < groups; ++g) {
      __m128i lo0 = _mm_setzero_si128(), hi0 = _mm_setzero_si128();
      __m128i lo1 = _mm_setzero_si128(), hi1 = _mm_setzero_si128();
      for (long r = m_vecGroups[g]; r < m_vecGroups[g + 1]; ++r) {
        const uint16_t* s = rows[r] + j;
        const Tap* t = taps + m_vecRowTaps[r];
        const Tap* const end = taps + m_vecRowTaps[r + 1];
        for (; t != end; ++t) {
          const uint16_t* p = s + t->offset;
          // Weights can exceed 32767; the cast keeps their bits, and the unsigned high multiply
          // reads them back as unsigned.
          const __m128i w = _mm_set1_epi16(static_cast<short>(t->weight));
          __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
          __m128i pl = _mm_mullo_epi16(a, w), ph = _mm_mulhi_epu16(a, w);
          lo0 = _mm_add_epi32(lo0, _mm_unpacklo_epi16(pl, ph));
          hi0 = _mm_add_epi32(hi0, _mm_unpackhi_epi16(pl, ph));
          a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
          pl = _mm_mullo_epi16(a, w);
          ph = _mm_mulhi_epu16(a, w);
          lo1 = _mm_add_epi32(lo1, _mm_unpacklo_epi16(pl, ph));
          hi1 = _mm_add_epi32(hi1, _mm_unpackhi_epi16(pl, ph));
        }
      }
      AddLanes64(lo0, hi0, acc);
      AddLanes64(lo1, hi1, acc + 4);
    }
    uint64_t a[16];
    for (long m = 0; m < 8; ++m) _mm_storeu_si128(reinterpret_cast<__m128i*>(a + 2 * m), acc[m]);
    for (long m = 0; m < 16; ++m)
      out[j + m] = static_cast<uint32_t>(std::trunc(M * static_cast<double>(a[m]) * (1.0 / 4294967296.0)));
  }
}

// Runs the row form that Generate chose, so the rows must suit it: halved samples for the lane
// form, full ones for the plain form.
void CUnsharpMaskKernel::WeightedSumRow(const uint16_t* const* rows, long count, uint32_t* out) const {
  (this->*m_pRowSums)(rows, count, out);
}

void CUnsharpMaskKernel::HalveSamples(const uint16_t* from, long count, uint16_t* to) {
  long i = 0;
  for (; i + 8 <= count; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)), 1));
  for (; i < count; ++i) to[i] = static_cast<uint16_t>(from[i] >> 1);
}

// Sums n rows column by column as the start of a box blur; n must be at least 1. Moving the window
// down one row then takes one AddRow and one SubtractRow instead of n additions.
void CUnsharpMaskKernel::ColumnSums(const uint16_t* const* rows, long n, long width, uint32_t* columns) {
  for (long x = 0; x < width; ++x) columns[x] = rows[0][x];
  for (long r = 1; r < n; ++r) AddRow(rows[r], width, columns);
}

void CUnsharpMaskKernel::AddRow(const uint16_t* row, long width, uint32_t* columns) {
  const __m128i zero = _mm_setzero_si128();
  long x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    __m128i* c = reinterpret_cast<__m128i*>(columns + x);
    _mm_storeu_si128(c, _mm_add_epi32(_mm_loadu_si128(c), _mm_unpacklo_epi16(v, zero)));
    _mm_storeu_si128(c + 1, _mm_add_epi32(_mm_loadu_si128(c + 1), _mm_unpackhi_epi16(v, zero)));
  }
  for (; x < width; ++x) columns[x] += row[x];
}

// Undoes an earlier AddRow of the same row. Unsigned arithmetic wraps, so the entering row may be
// added before or after the leaving one is taken off.
void CUnsharpMaskKernel::SubtractRow(const uint16_t* row, long width, uint32_t* columns) {
  const __m128i zero = _mm_setzero_si128();
  long x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    __m128i* c = reinterpret_cast<__m128i*>(columns + x);
    _mm_storeu_si128(c, _mm_sub_epi32(_mm_loadu_si128(c), _mm_unpacklo_epi16(v, zero)));
    _mm_storeu_si128(c + 1, _mm_sub_epi32(_mm_loadu_si128(c + 1), _mm_unpackhi_epi16(v, zero)));
  }
  for (; x < width; ++x) columns[x] -= row[x];
}

// Slides a window of n columns along the column sums. It reads count + n - 1 columns and writes
// out[0] in any case, so count must be at least 1. The full box sum must fit 32 bits: with samples
// up to 65535 that holds for n = 255 but not for n = 257.
void CUnsharpMaskKernel::BoxSumsFromColumns32(const uint32_t* columns, long n, long count, uint32_t* out) {
  uint32_t sum = 0;
  for (long i = 0; i < n; ++i) sum += columns[i];
  out[0] = sum;
  for (long j = 1; j < count; ++j) {
    // The difference may wrap below zero, yet the sum comes out right modulo 2^32.
    sum += columns[j + n - 1] - columns[j - 1];
    out[j] = sum;
  }
}

// The same slide with 64-bit sums, for boxes too large for the 32-bit form.
void CUnsharpMaskKernel::BoxSumsFromColumns(const uint32_t* columns, long n, long count, uint64_t* out) {
  uint64_t sum = 0;
  for (long i = 0; i < n; ++i) sum += columns[i];
  out[0] = sum;
  for (long j = 1; j < count; ++j) {
    // Widening before the subtraction matters: a 32-bit difference that wrapped would be added as
    // a large positive number.
    sum += static_cast<uint64_t>(columns[j + n - 1]) - columns[j - 1];
    out[j] = sum;
  }
}
