/*
 * Sharpens tiles by adding back a multiple of the difference between a sample and its blurred
 * surroundings: value = power x (o - blur) + o on a 16-bit scale. The setters store parameters
 * with the values derived from them, and those that touch the kernel mark it dirty; ProcessTile
 * rebuilds it before the next tile with work. ProcessTile then picks the SharpenTile variant for
 * the source's colour space. SharpenTile scrolls a ring of rows down the area, LoadRow filling one
 * slot per step, then blurs, sharpens and stores one row per channel. FilterData widens rectangles
 * by the reach of the blur.
 */
#include "framework/display/CUnsharpMaskFilter.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <new>

#include "framework/CSourcePixelCursor.h"
#include "zrwin/windows.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

// Serves both as the filter's own code and as the tag on the errors raised here.
const long kCode = PLAVEX_FOURCC('u', 's', 'm', ' ');

// Zero is refused and the maximum accepted. A NaN fails both comparisons, so it is refused too.
bool RadiusOk(double r) { return r > 0.0 && r <= CUnsharpMaskFilter::kMaxRadius; }

// Clamped to 0..65535 and rounded down.
// Written as a max and a min so that the compiler keeps it free of branches
// (a NaN takes the 0).
inline long ClampFloor(double v) {
  // The clamp has to come before the cast: converting a double that does not fit the integer type
  // is undefined.
  v = v > 0.0 ? v : 0.0;
  v = v < 65535.0 ? v : 65535.0;
  return static_cast<long>(v);
}

// Four values at a time: clamped with max and min (a NaN takes the 0, as in
// ClampFloor) and truncated, which is rounding down in 0..65535.
inline void ClampFloor4(const double* v, int32_t out[4]) {
  // The operand order matters: the SSE2 max returns its second operand when either one is a NaN,
  // so zero has to stand second. Each conversion leaves two integers in the low half of its
  // register, and the unpack joins the two halves in order.
  const __m128d zero = _mm_setzero_pd(), top = _mm_set1_pd(65535.0);
  const __m128i a = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_loadu_pd(v), zero), top));
  const __m128i b = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_loadu_pd(v + 2), zero), top));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(a, b));
}

// Writes one channel of an interleaved row: step is the number of channels and the other channels'
// bytes stay untouched, so channels can be stored in separate passes. The high byte undoes either
// widening: 200 x 257 = 51400 and 200 x 256 = 51200 both give 200 again after the shift by 8.
void StoreRow8(const double* values, BYTE* dst, long count, long step, long channel) {
  dst += channel;
  long i = 0;
  for (; i + 4 <= count; i += 4, dst += 4 * step) {
    int32_t q[4];
    ClampFloor4(values + i, q);
    dst[0] = static_cast<BYTE>(q[0] >> 8);
    dst[step] = static_cast<BYTE>(q[1] >> 8);
    dst[2 * step] = static_cast<BYTE>(q[2] >> 8);
    dst[3 * step] = static_cast<BYTE>(q[3] >> 8);
  }
  // The last one to three values, with the same clamp and shift as the groups of four.
  for (; i < count; ++i, dst += step) *dst = static_cast<BYTE>(ClampFloor(values[i]) >> 8);
}

// As StoreRow8, but the clamped value is stored whole. Here step and channel count 16-bit samples,
// not bytes.
void StoreRow16(const double* values, uint16_t* dst, long count, long step, long channel) {
  dst += channel;
  long i = 0;
  for (; i + 4 <= count; i += 4, dst += 4 * step) {
    int32_t q[4];
    ClampFloor4(values + i, q);
    dst[0] = static_cast<uint16_t>(q[0]);
    dst[step] = static_cast<uint16_t>(q[1]);
    dst[2 * step] = static_cast<uint16_t>(q[2]);
    dst[3 * step] = static_cast<uint16_t>(q[3]);
  }
  for (; i < count; ++i, dst += step) *dst = static_cast<uint16_t>(ClampFloor(values[i]));
}

// The exact double of an unsigned 32-bit value through the signed conversion
// (i386 has no unsigned one).
inline double Uint32ToDouble(uint32_t u) {
  // Flipping the top bit subtracts 2^31 and the addition puts it back: 3000000000 becomes
  // 852516352 as a signed value, then 3000000000.0. A double holds every 32-bit integer exactly,
  // so nothing is rounded.
  return static_cast<double>(static_cast<int32_t>(u ^ 0x80000000u)) + 2147483648.0;
}

// values[j] = sums[j] x factor, four at a time.
void SumsToDoubles(const uint32_t* sums, long count, double factor, double* values) {
  // The same top-bit flip as in Uint32ToDouble, done on four lanes; the shift by 8 bytes brings
  // the upper two lanes down for the second conversion.
  const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m128d back = _mm_set1_pd(2147483648.0), f = _mm_set1_pd(factor);
  long j = 0;
  for (; j + 4 <= count; j += 4) {
    const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + j)), bias);
    _mm_storeu_pd(values + j, _mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(v), back), f));
    _mm_storeu_pd(values + j + 2, _mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(_mm_srli_si128(v, 8)), back), f));
  }
  for (; j < count; ++j) values[j] = Uint32ToDouble(sums[j]) * factor;
}

// values[j] = power x (o - blur) + o for the centre samples o, four at a
// time (the same double operations in the same order as one at a time).
void SharpenWhole(const uint16_t* centre, const double* blurs, long count, double power, double* values) {
  const __m128i zero = _mm_setzero_si128();
  const __m128d p = _mm_set1_pd(power);
  long j = 0;
  for (; j + 4 <= count; j += 4) {
    // Interleaving with zeros widens four unsigned samples to 32 bits, so samples above 32767 stay
    // positive in the signed conversion.
    const __m128i o32 = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(centre + j)), zero);
    const __m128d o0 = _mm_cvtepi32_pd(o32), o1 = _mm_cvtepi32_pd(_mm_srli_si128(o32, 8));
    _mm_storeu_pd(values + j, _mm_add_pd(_mm_mul_pd(p, _mm_sub_pd(o0, _mm_loadu_pd(blurs + j))), o0));
    _mm_storeu_pd(values + j + 2, _mm_add_pd(_mm_mul_pd(p, _mm_sub_pd(o1, _mm_loadu_pd(blurs + j + 2))), o1));
  }
  for (; j < count; ++j) {
    const double o = centre[j];
    // For example o = 1000, blur = 900 and power 1.5 give 1150: the sample moves further away from
    // its surroundings. The result may leave 0..65535; the store functions clamp it.
    values[j] = power * (o - blurs[j]) + o;
  }
}

}  // namespace

// The defaults of the derived members match those of their sources: capped power 1 for power 1,
// scaled threshold 0 for threshold 0. Plane mask -1 has all bits set and so selects every channel.
// The kernel starts dirty because none has been generated yet.
CUnsharpMaskFilter::CUnsharpMaskFilter(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1),
      m_dRangeStart(0.0),
      m_dRangeStartFeather(0.0),
      m_dRangeEnd(1.0),
      m_dRangeEndFeather(0.0),
      m_dRadiusX(1.0),
      m_dRadiusY(1.0),
      m_dThreshold(0.0),
      m_dParabolicPower(2.0),
      m_nPlaneMask(-1),
      m_nMaskMethod(0),
      m_dPower(1.0),
      m_bAffectNoise(true),
      m_dScaledThreshold(0.0),
      m_dCappedPower(1.0),
      m_bKernelDirty(true),
      m_bMmx(zrwin::CpuHasMMX()) {}

CUnsharpMaskFilter::~CUnsharpMaskFilter() {}

long CUnsharpMaskFilter::GetFilterCode() const { return kCode; }
const char* CUnsharpMaskFilter::GetFilterDescription() const { return "Unsharp Mask"; }

// Common end of the setters, called after the new value is stored, so a failure here does not undo
// the change. A notification goes out only when asked for, with the filter enabled and a first
// source present. It covers the whole source, as a parameter affects every pixel. line is the
// setter's own line, so the error points there.
IPlavexError* CUnsharpMaskFilter::Changed(bool notify, long line) {
  m_bDirty = true;
  if (!notify || !m_bEnabled || m_nSources <= 0 || !m_ppSources[0]) return nullptr;
  long w = 0, h = 0;
  IPlavexError* err = m_ppSources[0]->GetSize(&w, &h);
  if (err) return IPlavexError::Add(nullptr, kCode, line, err);
  PlavexRect all = {0, 0, w, h};
  return IPlavexError::Add(nullptr, kCode, line, SendNotification(IPlavexDataDestination::kNotifyData, &all));
}

// Both radii are checked before either is stored, so a refused pair leaves the old radii and
// kernel in force.
IPlavexError* CUnsharpMaskFilter::SetRadii(double x, double y, bool notify) {
  if (x == m_dRadiusX && y == m_dRadiusY) return nullptr;
  if (!RadiusOk(x) || !RadiusOk(y)) return PLAVEX_NEW(kCode, 0, zrerr::kBadArgument);
  m_dRadiusX = x;
  m_dRadiusY = y;
  m_bKernelDirty = true;
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetRadius(double r, bool notify) { return PLAVEX_ADD(kCode, SetRadii(r, r, notify)); }

IPlavexError* CUnsharpMaskFilter::SetPower(double power, bool notify) {
  if (power == m_dPower) return nullptr;
  m_dPower = power;
  // SharpenValues uses this capped power for differences below the threshold, where the sample
  // moves towards the blur. A factor of at most 1 keeps it from passing the blurred value.
  m_dCappedPower = power < 1.0 ? power : 1.0;
  m_bKernelDirty = true;
  // The flag depends on power and plane mask together, so SetPlaneMask repeats this test; change
  // both in step. With power 0, or no channel selected, the output equals the input.
  m_bPassThrough = m_nPlaneMask == 0 || (power >= -1e-10 && power <= 1e-10);
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetThreshold(double t, bool notify) {
  if (t == m_dThreshold) return nullptr;
  m_dThreshold = t;
  // The threshold is given in 8-bit steps and compared with 16-bit differences: 4 becomes 1028,
  // the distance between two grey values 4 apart once widened by 257.
  m_dScaledThreshold = t * 257.0;
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetAffectNoise(bool on, bool notify) {
  if (on == m_bAffectNoise) return nullptr;
  m_bAffectNoise = on;
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetMaskMethod(long method, bool notify) {
  if (method == m_nMaskMethod) return nullptr;
  m_nMaskMethod = method;
  m_bKernelDirty = true;
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetParabolicPower(double p, bool notify) {
  if (p == m_dParabolicPower) return nullptr;
  m_dParabolicPower = p;
  // With another mask method the power is just stored. Switching to the parabolic one through
  // SetMaskMethod marks the kernel dirty, and the stored power is used then.
  if (m_nMaskMethod != CUnsharpMaskKernel::kParabolic) return nullptr;
  m_bKernelDirty = true;
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetPlaneMask(long mask, bool notify) {
  if (mask == m_nPlaneMask) return nullptr;
  m_nPlaneMask = mask;
  m_bPassThrough = mask == 0 || (m_dPower >= -1e-10 && m_dPower <= 1e-10);
  return Changed(notify, __LINE__);
}

IPlavexError* CUnsharpMaskFilter::SetRange(double a, double b, double c, double d, bool notify) {
  if (a == m_dRangeStart && b == m_dRangeStartFeather && c == m_dRangeEnd && d == m_dRangeEndFeather) return nullptr;
  m_dRangeStart = a;
  m_dRangeStartFeather = b;
  m_dRangeEnd = c;
  m_dRangeEndFeather = d;
  // The four plain values are kept for GetRange and the comparison above; the sharpening itself
  // reads only m_range, so the two must be updated together.
  m_range.Prepare(a, b, c, d);
  return Changed(notify, __LINE__);
}

// Either pointer may be null when the caller does not want that value; GetRange works the same
// way.
IPlavexError* CUnsharpMaskFilter::GetRadii(double* x, double* y) const {
  if (x) *x = m_dRadiusX;
  if (y) *y = m_dRadiusY;
  return nullptr;
}

IPlavexError* CUnsharpMaskFilter::GetRange(double* a, double* b, double* c, double* d) const {
  if (a) *a = m_dRangeStart;
  if (b) *b = m_dRangeStartFeather;
  if (c) *c = m_dRangeEnd;
  if (d) *d = m_dRangeEndFeather;
  return nullptr;
}

// Computed from the current parameters and not from m_kernel, so the answer is up to date even
// while the kernel is dirty.
double CUnsharpMaskFilter::GetValue(double dx, double dy) const {
  return CUnsharpMaskKernel::ShapeValue(m_nMaskMethod, m_dRadiusX, m_dRadiusY, m_dParabolicPower, dx, dy);
}

// The dirty flag is cleared only on success, so after a failure the next tile tries again.
IPlavexError* CUnsharpMaskFilter::GenerateKernel() {
  IPlavexError* err =
      m_kernel.Generate(m_nMaskMethod, m_dRadiusX, m_dRadiusY, m_dParabolicPower, m_bMmx, kCode);
  if (err) return err;
  m_bKernelDirty = false;
  return nullptr;
}

// An output pixel depends on source pixels up to the blur's reach away, so the rectangle is grown
// by that reach on each side and cut to the source. The growth is done on a copy; the caller's
// rectangle keeps its values. A disabled filter passes the rectangle on as it is.
IPlavexError* CUnsharpMaskFilter::FilterData(const IPlavexDataSource* source, PlavexRect* rect) {
  if (!rect || !source) return PLAVEX_NEW(kCode, 0, zrerr::kBadArgument);
  long w = 0, h = 0;
  IPlavexError* err = source->GetSize(&w, &h);
  if (err) return PLAVEX_ADD(kCode, err);
  PlavexRect r = *rect;
  if (m_bEnabled) {
    long ex, ey;
    if (m_nMaskMethod == CUnsharpMaskKernel::kGaussian) {
      // The Gaussian reaches beyond its radius: radius 2.5 gives ceil(3.5 x 3) = 11 pixels, where
      // the other shapes give ceil(2.5) = 3.
      ex = static_cast<long>(std::ceil((m_dRadiusX + 1.0) * 3.0));
      ey = static_cast<long>(std::ceil((m_dRadiusY + 1.0) * 3.0));
    } else {
      ex = static_cast<long>(std::ceil(m_dRadiusX));
      ey = static_cast<long>(std::ceil(m_dRadiusY));
    }
    r.left = r.left - ex > 0 ? r.left - ex : 0;
    r.top = r.top - ey > 0 ? r.top - ey : 0;
    r.right = r.right + ex < w ? r.right + ex : w;
    r.bottom = r.bottom + ey < h ? r.bottom + ey : h;
  }
  return PLAVEX_ADD(kCode, CPlavexFilterBase::FilterData(source, &r));
}

// Loads count pixels of source row y from column x0 into one 16-bit plane row per channel,
// repeating the edge columns outside the source. With width 4, x0 = -2 and count 8, entries 7 and
// 6 take column 3, entries 5 to 2 take columns 3 to 0, and entries 1 and 0 take column 0. Only x
// is clamped here; y goes to the cursor unchanged.
template <typename T, int C, int Widen>
IPlavexError* CUnsharpMaskFilter::LoadRow(CSourcePixelCursor& cursor, long y, long x0, long count, long width,
                                          uint16_t* const* planes) {
  auto widen = [](const BYTE* p, long c) -> uint16_t {
    // Factor 257 takes 255 to 65535, factor 256 takes it to 65280. 16-bit samples are copied
    // bytewise, which needs no alignment, and ignore Widen.
    if (sizeof(T) == 1) return static_cast<uint16_t>(p[c] * Widen);
    uint16_t v;
    std::memcpy(&v, p + 2 * c, 2);
    return v;
  };
  const long bpp = C * static_cast<long>(sizeof(T));
  IPlavexError* err = nullptr;
  long x = x0 + count - 1;  // filled from the right end to the left end
  if (x >= width) {
    if ((err = cursor.MoveTo(width - 1, y)) != nullptr) return PLAVEX_ADD(kCode, err);
    const BYTE* p = cursor.GetPixelPtr();
    if (!p) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
    // When the whole row lies right of the source, stop is x0: the edge pixel fills everything and
    // both later parts are skipped.
    const long stop = x0 > width ? x0 : width;
    for (long c = 0; c < C; ++c) {
      const uint16_t v = widen(p, c);
      for (long xi = x; xi >= stop; --xi) planes[c][xi - x0] = v;
    }
    x = stop - 1;
  }
  const long inside = x0 > 0 ? x0 : 0;
  while (x >= inside) {
    if ((err = cursor.MoveTo(x, y)) != nullptr) return PLAVEX_ADD(kCode, err);
    const BYTE* p = cursor.GetPixelPtr();
    if (!p) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
    // m_nLeft is taken as the number of pixels that can be read to the left of the cursor's pixel,
    // hence + 1 for the pixel itself. The cut keeps the run from going below the first wanted
    // column.
    long run = cursor.m_nLeft + 1;
    if (run > x - inside + 1) run = x - inside + 1;
    // The run ends at x: copy it forwards from its first pixel.
    const BYTE* from = p - (run - 1) * bpp;
    const long first = x - run + 1 - x0;
    for (long c = 0; c < C; ++c) {
      uint16_t* to = planes[c] + first;
      for (long i = 0; i < run; ++i) to[i] = widen(from + i * bpp, c);
    }
    x -= run;
  }
  // What remains lies left of the source, so x is negative here and column 0 is repeated.
  if (x >= x0) {
    if ((err = cursor.MoveTo(0, y)) != nullptr) return PLAVEX_ADD(kCode, err);
    const BYTE* p = cursor.GetPixelPtr();
    if (!p) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
    for (long c = 0; c < C; ++c) {
      const uint16_t v = widen(p, c);
      for (long xi = x; xi >= x0; --xi) planes[c][xi - x0] = v;
    }
  }
  return nullptr;
}

// The general form of SharpenWhole, with range weights and threshold. Hue selects whether the
// weight comes from the pixel's hue and chroma or from the sample's own tone. Samples outside the
// range keep their value exactly.
template <bool Hue>
void CUnsharpMaskFilter::SharpenValues(const uint16_t* centre, const double* blurs, const uint16_t* hueRow,
                                       const uint16_t* chromaRow, long W, bool fullRange, double* values) const {
  const double t = m_dScaledThreshold;
  for (long j = 0; j < W; ++j) {
    const double o = centre[j];
    double weight = 1.0;
    if (!fullRange) {
      const bool inRange = Hue ? m_range.HueWeight(hueRow[j], chromaRow[j], &weight)
                               : m_range.ToneWeight(centre[j], &weight);
      if (!inRange) {
        values[j] = o;
        continue;
      }
    }
    double d = o - blurs[j];
    double p = m_dPower;
    if (t > 0.0) {
      // Without m_bAffectNoise the difference shrinks by t and stops at 0: with t = 4, d = 10
      // becomes 6, and with t = 12 it becomes 0. With it, a difference below t changes sign and
      // the sample is smoothed: t = 12 turns 10 into -2, t = 30 into -10, the limit X0, which at
      // power 1 lands on the blurred value. Negative differences mirror this.
      const double X0 = m_bAffectNoise ? -d : 0.0;
      if (d < 0.0) {
        if (m_bAffectNoise && d + t > 0.0) p = m_dCappedPower;
        d = d + t < X0 ? d + t : X0;
      } else {
        if (m_bAffectNoise && d - t < 0.0) p = m_dCappedPower;
        d = d - t > X0 ? d - t : X0;
      }
    }
    values[j] = weight * p * d + o;
  }
}

// Sharpens area of the tile from a ring of n = 2h + 1 source rows per channel. T is the stored
// sample type, C the channel count, Widen the factor to 16 bits; Hue weights by hue and chroma,
// and LightOnly sharpens channel 0 alone. After the tile is locked, errors must reach the cleanup
// at the end and not return early, or the lock and the buffers would be left behind.
template <typename T, int C, int Widen, bool Hue, bool LightOnly>
IPlavexError* CUnsharpMaskFilter::SharpenTile(IPlavexTile* tile, const PlavexRect& area,
                                              const IPlavexDataSource* source) {
  long w = 0, hImg = 0;
  IPlavexError* err = source->GetSize(&w, &hImg);
  if (err) return PLAVEX_ADD(kCode, err);
  PlavexRect tileRect;
  if ((err = tile->GetRect(&tileRect)) != nullptr) return PLAVEX_ADD(kCode, err);
  long rowBytes = 0;
  if ((err = tile->GetRowBytes(&rowBytes)) != nullptr) return PLAVEX_ADD(kCode, err);

  CSourcePixelCursor cursor(0, source, 4);
  if ((err = cursor.Locate(area.left, area.top)) != nullptr) return PLAVEX_ADD(kCode, err);
  void* locked = nullptr;
  if ((err = tile->Lock(&locked, nullptr)) != nullptr) return PLAVEX_ADD(kCode, err);

  const long W = area.right - area.left;
  const long h = m_kernel.HalfSize();
  const long n = 2 * h + 1;
  const long L = W + 2 * h + 3;
  // Row pitch in samples, the row's bytes rounded up to a multiple of 8: W = 10 and h = 2 give L =
  // 17, 34 bytes, rounded to 40, so P = 20.
  const long P = (L * 2 + 7) / 8 * 8 / 2;
  const bool box = m_kernel.IsBox();
  // Box sums of up to n x n samples of 65535.
  const bool boxFits32 = static_cast<uint64_t>(n) * n * 65535u <= 0xFFFFFFFFu;
  // The row sums read a few samples past a row's end (they meet zero weights
  // or feed windows beyond W); the slack keeps the last row's reads inside
  // the block.
  const long reach = box ? 0 : m_kernel.RowReach(W);
  // Reading past a row's end normally lands in the next row of the block; only the last row needs
  // extra room, by as much as reach exceeds P.
  const size_t windowSamples = static_cast<size_t>(P) * n * C + (reach > P ? reach - P : 0) + 16;
  uint16_t* window = new (std::nothrow) uint16_t[windowSamples];
  // Row padding and slack are never loaded but may be read, so they are zeroed to hold defined
  // values.
  if (window) std::memset(window, 0, windowSamples * sizeof(uint16_t));
  // The lane form sums a copy of the window with every sample halved.
  const bool halve = !box && m_kernel.IsMmx();
  uint16_t* halved = halve ? new (std::nothrow) uint16_t[windowSamples] : nullptr;
  if (halved) std::memset(halved, 0, windowSamples * sizeof(uint16_t));
  const uint16_t** sumRows = new (std::nothrow) const uint16_t*[n];
  double* values = new (std::nothrow) double[W > 0 ? W : 1];
  double* blurs = new (std::nothrow) double[W + 4];
  uint64_t* boxes = new (std::nothrow) uint64_t[W > 0 ? W : 1];
  // Box method: per channel the column sums over the window rows (at most
  // n x 65535 each), kept up to date as rows scroll in and out.
  uint32_t* columns = box ? new (std::nothrow) uint32_t[static_cast<size_t>(C) * L] : nullptr;
  if (columns) std::memset(columns, 0, static_cast<size_t>(C) * L * sizeof(uint32_t));
  bool columnsValid = false;
  const uint16_t** rows = new (std::nothrow) const uint16_t*[n];
  uint32_t* sums = new (std::nothrow) uint32_t[CUnsharpMaskKernel::RowOutput(W)];
  // All allocations are checked at once. A failure sets err, the row loop then does not start, and
  // the cleanup handles the null pointers, since delete[] accepts them.
  if (!window || !values || !blurs || !boxes || !rows || !sums || !sumRows || (halve && !halved) || (box && !columns))
    err = PLAVEX_NEW(kCode, 0, zrerr::kOutOfMemory);
  const bool fullRange = m_range.IsFull();

  const long bpp = C * static_cast<long>(sizeof(T));
  BYTE* dstRow = static_cast<BYTE*>(locked) + (area.top - tileRect.top) * rowBytes + (area.left - tileRect.left) * bpp;
  long oldest = 0;  // ring slot of the oldest window row
  const double blurFactor = m_kernel.BlurFactor();
  const double t = m_dScaledThreshold;

  // The first 2h passes only fill the ring. With h = 2 and area.top = 10, y runs from 6 and loads
  // rows 8 to 11; at y = 10 row 12 completes the window 8 to 12 and output begins.
  for (long y = area.top - 2 * h; y < area.bottom && !err; ++y) {
    // The newest row takes the slot of the oldest, which scrolls out.
    uint16_t* planes[C];
    for (long c = 0; c < C; ++c) planes[c] = window + static_cast<size_t>(c) * P * n + static_cast<size_t>(oldest) * P;
    // The outgoing row has to be subtracted before LoadRow overwrites its slot; the incoming one
    // is added afterwards.
    if (columnsValid)
      for (long c = 0; c < C; ++c) CUnsharpMaskKernel::SubtractRow(planes[c], L, columns + c * L);
    if ((err = LoadRow<T, C, Widen>(cursor, y + h, area.left - h, L, w, planes)) != nullptr) break;
    if (columnsValid)
      for (long c = 0; c < C; ++c) CUnsharpMaskKernel::AddRow(planes[c], L, columns + c * L);
    // The halved copy has the same layout as the window, so one offset addresses the same row in
    // both.
    if (halve)
      for (long c = 0; c < C; ++c) CUnsharpMaskKernel::HalveSamples(planes[c], L, halved + (planes[c] - window));
    // The slot after the newest row now holds the oldest one, so counting from oldest modulo n
    // lists the rows from top to bottom.
    oldest = (oldest + 1) % n;
    if (y < area.top) continue;

    for (long c = 0; c < C; ++c) {
      const uint16_t* plane = window + static_cast<size_t>(c) * P * n;
      for (long r = 0; r < n; ++r) rows[r] = plane + static_cast<size_t>((oldest + r) % n) * P;
      // The window starts h columns left of the area, so sample h of the middle row belongs to the
      // first output pixel.
      const uint16_t* centre = rows[h] + h;
      // Bit c of the mask selects channel c: on RGB, mask 5 sharpens channels 0 and 2 and copies
      // channel 1. Unselected channels still have to be written, as the tile receives every
      // channel from here.
      const bool selected = LightOnly ? (c == 0 && (m_nPlaneMask & 1)) : ((m_nPlaneMask >> c) & 1);
      if (!selected) {
        if (sizeof(T) == 1) {
          for (long j = 0; j < W; ++j) dstRow[j * C + c] = static_cast<BYTE>(centre[j] >> 8);
        } else {
          uint16_t* d16 = reinterpret_cast<uint16_t*>(dstRow);
          for (long j = 0; j < W; ++j) d16[j * C + c] = centre[j];
        }
        continue;
      }
      // Hue is read from channel 2 and chroma from channel 1, at the same pixels as centre.
      const uint16_t* hueRow = Hue ? (window + static_cast<size_t>(2) * P * n + static_cast<size_t>((oldest + h) % n) * P + h) : nullptr;
      const uint16_t* chromaRow = Hue ? (window + static_cast<size_t>(1) * P * n + static_cast<size_t>((oldest + h) % n) * P + h) : nullptr;
      // Blurred values of the row.
      if (box) {
        uint32_t* cols = columns + c * L;
        // The first output row sums its columns in full; later rows rely on the subtract and add
        // done while scrolling.
        if (!columnsValid) CUnsharpMaskKernel::ColumnSums(rows, n, L, cols);
        // 32 bits suffice up to n = 255, where the largest sum is 255 x 255 x 65535 = 4261413375.
        // At n = 257 it would be 4328521215, so larger boxes take the 64-bit path.
        if (boxFits32) {
          CUnsharpMaskKernel::BoxSumsFromColumns32(cols, n, W, sums);
          SumsToDoubles(sums, W, blurFactor, blurs);
        } else {
          CUnsharpMaskKernel::BoxSumsFromColumns(cols, n, W, boxes);
          for (long j = 0; j < W; ++j) blurs[j] = static_cast<double>(boxes[j]) * blurFactor;
        }
      } else {
        const uint16_t* sumPlane = (halve ? halved : window) + static_cast<size_t>(c) * P * n;
        // rows[r] - plane is the row's offset within its channel, which also holds in the halved
        // copy.
        for (long r = 0; r < n; ++r) sumRows[r] = sumPlane + (rows[r] - plane);
        m_kernel.WeightedSumRow(sumRows, W, sums);
        SumsToDoubles(sums, W, blurFactor, blurs);
      }
      // Uses the same threshold test as SharpenValues, which at weight 1 computes the same
      // formula; the shortcut only saves the per-sample decisions.
      if (fullRange && !(t > 0.0)) {
        // The whole difference at full weight: value = power x d + o.
        SharpenWhole(centre, blurs, W, m_dPower, values);
      } else {
        SharpenValues<Hue>(centre, blurs, hueRow, chromaRow, W, fullRange, values);
      }
      if (sizeof(T) == 1)
        StoreRow8(values, dstRow, W, C, c);
      else
        StoreRow16(values, reinterpret_cast<uint16_t*>(dstRow), W, C, c);
    }
    dstRow += rowBytes;
    // Set only after a whole output row, when the columns of all selected channels have been
    // summed.
    columnsValid = box;
  }

  delete[] sums;
  delete[] sumRows;
  delete[] halved;
  delete[] rows;
  delete[] boxes;
  delete[] columns;
  delete[] blurs;
  delete[] values;
  delete[] window;
  // Runs whether or not the rows succeeded, because the tile is locked at this point; an unlock
  // failure is joined to any earlier error.
  IPlavexError* unlock = tile->Unlock();
  if (unlock) err = IPlavexError::AddWorker(err, kCode, __LINE__, unlock);
  return err;
}

// Sources given by info replace the filter's own. A tile with nothing invalid returns before the
// source check, so it succeeds even without a source.
IPlavexError* CUnsharpMaskFilter::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource* const* sources = m_ppSources;
  long count = m_nSources;
  if (info) {
    sources = info->GetSources();
    count = info->GetSourceCount();
  }
  PlavexRect area;
  if (!tile->GetInvalidRect(&area) || area.right <= area.left || area.bottom <= area.top) return nullptr;
  if (count <= 0 || !sources || !sources[0]) return PLAVEX_NEW(kCode, 0, zrerr::kNoSource);
  const IPlavexDataSource* source = sources[0];
  IPlavexError* err = nullptr;
  if (m_bKernelDirty) {
    if ((err = GenerateKernel()) != nullptr) return PLAVEX_ADD(kCode, err);
  }
  long cs = 0;
  if ((err = source->GetColorSpace(&cs)) != nullptr) return PLAVEX_ADD(kCode, err);
  // The 8-bit Lab and LCh cases widen by 256, the other 8-bit ones by 257. Lab, YCC and LCh
  // sharpen channel 0 only, and the LCh cases weight by hue.
  switch (cs) {
    case plavex::kCsGrey8: err = SharpenTile<uint8_t, 1, 257, false, false>(tile, area, source); break;
    case plavex::kCsGrey16: err = SharpenTile<uint16_t, 1, 1, false, false>(tile, area, source); break;
    case plavex::kCsRgb8: err = SharpenTile<uint8_t, 3, 257, false, false>(tile, area, source); break;
    case plavex::kCsRgb16: err = SharpenTile<uint16_t, 3, 1, false, false>(tile, area, source); break;
    case plavex::kCsLab8: err = SharpenTile<uint8_t, 3, 256, false, true>(tile, area, source); break;
    case plavex::kCsLab16: err = SharpenTile<uint16_t, 3, 1, false, true>(tile, area, source); break;
    case plavex::kCsYcc16: err = SharpenTile<uint16_t, 3, 1, false, true>(tile, area, source); break;
    case plavex::kCsLch8: err = SharpenTile<uint8_t, 3, 256, true, true>(tile, area, source); break;
    case plavex::kCsLch16: err = SharpenTile<uint16_t, 3, 1, true, true>(tile, area, source); break;
    case plavex::kCsCmyk8: err = SharpenTile<uint8_t, 4, 257, false, false>(tile, area, source); break;
    default:
      return IPlavexError::Add(nullptr, kCode, __LINE__, 0, zrerr::kColorSpace, "Bad source data color space");
  }
  if (err) return PLAVEX_ADD(kCode, err);
  // Reached only after success, so a tile that failed is not marked valid.
  return PLAVEX_ADD(kCode, tile->Validate());
}
