/*
 * Scales a rectangle of source pixels into a locked tile, either by copying the nearest source
 * pixel or by a horizontal pass followed by a vertical one. Prepare must succeed first: it reduces
 * the size ratios, picks a direction for each axis and builds one weight entry per output column
 * and row, which Run then uses for any number of tiles. In the two-pass route, source rows are
 * resampled into a ring of 16-bit rows, and each output row is combined from the ring before it
 * moves down. Enlarged axes use the linear or cubic weights, while shrunk axes use area averaging
 * under either method.
 */
#include "framework/display/CScaleResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "framework/CSourcePixelCursor.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

namespace {

// floor(a / b) for b > 0 and any a.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  // Division in C++ truncates toward zero, so a negative inexact quotient needs one more step
  // down: -2 / 8 gives 0, but the floor is -1. Positions left of or above the first source pixel
  // depend on this.
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

// Goes through memcpy so that p need not be aligned for S. The value is widened to 32 bits for the
// weighted sums.
template <typename S>
inline uint32_t Sample(const BYTE* p, long c) {
  S v;
  std::memcpy(&v, p + c * static_cast<long>(sizeof(S)), sizeof(S));
  return v;
}

// Keeps only the low bits of v, so callers pass values already within the range of S.
template <typename S>
inline void Store(BYTE* p, long c, uint32_t v) {
  S s = static_cast<S>(v);
  std::memcpy(p + c * static_cast<long>(sizeof(S)), &s, sizeof(S));
}

// Upper bound for clamping cubic results. Only the two sample types below have a value, so another
// S fails to compile.
template <typename S>
struct SampleMax;
template <>
struct SampleMax<uint8_t> {
  static const int32_t value = 255;
};
template <>
struct SampleMax<uint16_t> {
  static const int32_t value = 65535;
};

// Cubic sums divided by 16384 truncating toward zero, then clamped.
template <typename S>
inline uint32_t CubicResult(int64_t sum) {
  // Some cubic weights are negative, so a sum next to a sharp edge can fall below zero or rise
  // above the sample maximum. Without the clamp the narrowing to S would wrap such a value around.
  int64_t v = sum / 16384;
  if (v < 0) v = 0;
  if (v > SampleMax<S>::value) v = SampleMax<S>::value;
  return static_cast<uint32_t>(v);
}

const char kBadSource[] = "Bad source data color space";

}  // namespace

// Starts stale, so Run refuses to work and Prepare cannot take its early return until one Prepare
// has succeeded.
CScaleResampler::CScaleResampler()
    : m_bStale(true),
      m_nMethod(-1),
      m_nColorSpace(0),
      m_kind(kSamples8),
      m_nChannels(0),
      m_nBytesPerPixel(0),
      m_nBitsPerPixel(0),
      m_nSrcW(0),
      m_nSrcH(0),
      m_nDstW(0),
      m_nDstH(0),
      m_nSW(2),
      m_nDW(2),
      m_nSH(2),
      m_nDH(2),
      m_rSW(0),
      m_rDW(0),
      m_rSH(0),
      m_rDH(0),
      m_nDirX(0),
      m_nDirY(0) {}

// ---------------------------------------------------------------------------
// Arithmetic

void CScaleResampler::Reduce(long s, long d, long* rs, long* rd) {
  // gcd is 0 only when both arguments are 0; the guard below keeps the divisions defined in that
  // case.
  long g = std::gcd(s, d);
  if (g <= 0) g = 1;
  *rs = s / g;
  *rd = d / g;
  // Neither term may end up as 1, because Reciprocal has no 32-bit result for a divisor of 1.
  // Shrinking 100 to 50 reduces to 2:1 and is stored as 4:2; equal sizes become 2:2. The ratio
  // stays the same.
  if (*rs == 1 || *rd == 1) {
    *rs *= 2;
    *rd *= 2;
  }
}

// Returns 2^32 / n rounded up, for use as a multiplier in Divide. For n = 2 this is 2^31; for n =
// 1 it would be 2^32, which does not fit, hence the 0 below 2.
uint32_t CScaleResampler::Reciprocal(uint32_t n) {
  if (n < 2) return 0;
  return static_cast<uint32_t>(((uint64_t(1) << 32) + n - 1) / n);
}

// Divides by multiplication while v fits in 32 bits, since the product with a 32-bit recip then
// fits in 64. Larger sums take a real division, so recip and n must describe the same divisor.
uint32_t CScaleResampler::Divide(uint64_t v, uint32_t recip, uint64_t n) {
  if (v <= 0xFFFFFFFFu) return static_cast<uint32_t>((v * recip) >> 32);
  return static_cast<uint32_t>(v / n);
}

// Measures in units of 1/d source pixel: a source pixel is d units wide and an output pixel s
// units. w[0] is the share of the first source pixel, count the number of fully covered ones after
// it, and w[1] the share of the last. With 5:2, output 0 gets w[0] = 2, count = 1, w[1] = 1 and
// output 1 gets 1, 2, 0; both add up to 2 or 1 + count * 2 + w[1] = 5. Needs s > d, or count could
// drop below zero.
void CScaleResampler::BuildAreaTable(std::vector<Entry>* table, long entries, long s, long d) {
  table->assign(static_cast<size_t>(entries), Entry());
  for (long n = 0; n < entries; ++n) {
    int64_t r = (static_cast<int64_t>(n) * s) % d;
    int64_t r2 = (r + s) % d;
    Entry& e = (*table)[n];
    e.w[0] = static_cast<int32_t>(d - r);
    e.w[1] = static_cast<int32_t>(r2);
    e.w[2] = e.w[3] = 0;
    e.count = static_cast<uint32_t>((r + s) / d - 1);
    e.advance = false;
  }
}

// Works in units of 1/(2d) source pixel, so that pixel centres fall on whole numbers. w[0] and
// w[1] weigh the left and right neighbour and add up to 2d. For 2:4 the entries alternate between
// 2, 6 with advance and 6, 2 without.
void CScaleResampler::BuildLinearTable(std::vector<Entry>* table, long entries, long s, long d) {
  table->assign(static_cast<size_t>(entries), Entry());
  // The centre of output 0 lies (s - d) / 2d from the centre of source pixel 0, which is negative
  // when enlarging. Counted from pixel -1 the offset is (d + s) / 2d, so the walk starts with -1
  // as its left neighbour.
  int64_t a = static_cast<int64_t>(d) + s;
  const int64_t d2 = 2 * static_cast<int64_t>(d), s2 = 2 * static_cast<int64_t>(s);
  for (long n = 0; n < entries; ++n) {
    Entry& e = (*table)[n];
    e.w[0] = static_cast<int32_t>(d2 - a);
    e.w[1] = static_cast<int32_t>(a);
    e.w[2] = e.w[3] = 0;
    e.count = 0;
    // Tells the reader to step one source pixel before the next entry. Since s < d, the position
    // moves by less than one source pixel per output, so a single step is enough.
    e.advance = (a + s2 >= d2);
    a += s2;
    if (e.advance) a -= d2;
  }
}

// Walks the positions exactly as the linear table does, but stores four Catmull-Rom weights in
// fixed point, with 16384 standing for 1. For 2:4 the first position is t = 6/8, giving -384,
// 3712, 14208 and -1152, which add up to 16384.
void CScaleResampler::BuildCubicTable(std::vector<Entry>* table, long entries, long s, long d) {
  table->assign(static_cast<size_t>(entries), Entry());
  int64_t a = static_cast<int64_t>(d) + s;
  const int64_t d2 = 2 * static_cast<int64_t>(d), s2 = 2 * static_cast<int64_t>(s);
  for (long n = 0; n < entries; ++n) {
    Entry& e = (*table)[n];
    double t = static_cast<double>(a) / static_cast<double>(d2);
    double w[4] = {((1.0 - 0.5 * t) * t - 0.5) * t, (1.5 * t - 2.5) * t * t + 1.0, ((2.0 - 1.5 * t) * t + 0.5) * t,
                   (0.5 * t - 0.5) * t * t};
    for (int i = 0; i < 4; ++i) {
      float f = static_cast<float>(w[i]) * 16384.0f;
      e.w[i] = static_cast<int32_t>(static_cast<int16_t>(std::nearbyint(f)));
    }
    e.count = 0;
    e.advance = (a + s2 >= d2);
    a += s2;
    if (e.advance) a -= d2;
  }
}

// Finds the source pixel under the centre of output pixel X, as the quotient rounded up minus 1. A
// centre exactly on a boundary therefore goes to the lower pixel: with 4:2, output 0 has its
// centre at 1.0 and takes pixel 0, and output 1 at 3.0 takes pixel 2.
long CScaleResampler::NearestSource(long X, long s, long d) {
  int64_t num = (2 * static_cast<int64_t>(X) + 1) * s;
  int64_t den = 2 * static_cast<int64_t>(d);
  return static_cast<long>((num + den - 1) / den - 1);
}

// Returns whether the method can handle the colour space. Only the 8-bit and 16-bit sample formats
// can be blended; the others are limited to nearest. The outputs may be set even when the result
// is false, so use them only on true.
bool CScaleResampler::Classify(long colorSpace, long method, SampleKind* kind, long* channels) {
  long bits = IPlavexDataSource::GetBitsPerPixel(colorSpace);
  switch (static_cast<uint32_t>(colorSpace)) {
    case plavex::kCsGrey8:
    case plavex::kCsRgb8:
    case plavex::kCsBgr8:
    case plavex::kCsCmyk8:
      *kind = kSamples8;
      *channels = bits / 8;
      return true;
    case plavex::kCsGrey16:
    case plavex::kCsRgb16:
    case plavex::kCsLch16:
    case plavex::kCsLab16:
    case plavex::kCsYcc16:
      *kind = kSamples16;
      *channels = bits / 16;
      return true;
    case plavex::kCsBilevel:
    case plavex::kCsPacked1:
    case plavex::kCsPacked2:
    case plavex::kCsPacked4:
      *kind = kPacked;
      *channels = 1;
      return method == kMethodNearest;
    case plavex::kCsIndexed8:
      *kind = kWholeBytes;
      *channels = 1;
      return method == kMethodNearest;
    default:
      break;
  }
  // The pixel has to fill whole bytes, because RunNearest copies it as a block of m_nBytesPerPixel
  // bytes.
  if ((colorSpace & 0x10000) && (colorSpace & 0xFFFF) % 2 == 0 && bits >= 8 && bits % 8 == 0) {
    *kind = kWholeBytes;
    *channels = (colorSpace & 0xFFFF) / 2;
    return method == kMethodNearest;
  }
  return false;
}

IPlavexError* CScaleResampler::Prepare(long method, long colorSpace, long sw, long sh, long dw, long dh,
                                       long errorSource) {
  // Repeated calls with the same settings, such as one per tile, keep the existing tables.
  if (!m_bStale && method == m_nMethod && colorSpace == m_nColorSpace && sw == m_nSrcW && sh == m_nSrcH &&
      dw == m_nDstW && dh == m_nDstH)
    return nullptr;
  // Set before the first check that can fail, and cleared only at the very end. After any error
  // Run refuses, and the next Prepare starts over even with the same arguments.
  m_bStale = true;
  if (method < kMethodNearest || method > kMethodCubic) return PLAVEX_NEW(errorSource, 0, zrerr::kBadArgument);
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return PLAVEX_NEW(errorSource, 0, zrerr::kBadArgument);
  SampleKind kind;
  long channels = 0;
  if (!Classify(colorSpace, method, &kind, &channels))
    return IPlavexError::Add(nullptr, errorSource, __LINE__, 0, zrerr::kColorSpace, kBadSource);

  m_nMethod = method;
  m_nColorSpace = colorSpace;
  m_kind = kind;
  // Ring rows hold four values per pixel, so the blending loops must not go beyond four channels.
  m_nChannels = std::min(channels, 4L);
  m_nBitsPerPixel = IPlavexDataSource::GetBitsPerPixel(colorSpace);
  m_nBytesPerPixel = m_nBitsPerPixel / 8;
  m_nSrcW = sw;
  m_nSrcH = sh;
  m_nDstW = dw;
  m_nDstH = dh;
  Reduce(sw, dw, &m_nSW, &m_nDW);
  Reduce(sh, dh, &m_nSH, &m_nDH);
  m_rSW = Reciprocal(static_cast<uint32_t>(m_nSW));
  m_rDW = Reciprocal(static_cast<uint32_t>(m_nDW));
  m_rSH = Reciprocal(static_cast<uint32_t>(m_nSH));
  m_rDH = Reciprocal(static_cast<uint32_t>(m_nDH));
  // 1 enlarges, -1 shrinks and 0 leaves the axis unscaled. The axes are independent, so one can
  // grow while the other shrinks.
  m_nDirX = sw < dw ? 1 : (sw > dw ? -1 : 0);
  m_nDirY = sh < dh ? 1 : (sh > dh ? -1 : 0);

  try {
    m_columns.clear();
    m_rows.clear();
    // Nearest computes its positions directly and needs no tables. An unscaled axis also keeps an
    // empty table, so code for direction 0 must not index it. Tables span the whole output size,
    // which lets a tile start at any column or row.
    if (method != kMethodNearest) {
      if (m_nDirX > 0 && method == kMethodLinear) BuildLinearTable(&m_columns, dw, m_nSW, m_nDW);
      if (m_nDirX > 0 && method == kMethodCubic) BuildCubicTable(&m_columns, dw, m_nSW, m_nDW);
      if (m_nDirX < 0) BuildAreaTable(&m_columns, dw, m_nSW, m_nDW);
      if (m_nDirY > 0 && method == kMethodLinear) BuildLinearTable(&m_rows, dh, m_nSH, m_nDH);
      if (m_nDirY > 0 && method == kMethodCubic) BuildCubicTable(&m_rows, dh, m_nSH, m_nDH);
      if (m_nDirY < 0) BuildAreaTable(&m_rows, dh, m_nSH, m_nDH);
    }
  } catch (const std::bad_alloc&) {
    return PLAVEX_NEW(errorSource, 0, zrerr::kOutOfMemory);
  }
  m_bStale = false;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Passes

IPlavexError* CScaleResampler::Run(IPlavexTile* tile, const PlavexRect& area, const PlavexRect& tileRect,
                                   const IPlavexDataSource* source, long errorSource) {
  // The tables and ratios are usable only after a successful Prepare.
  if (m_bStale) return PLAVEX_NEW(errorSource, 0, zrerr::kBadArgument);
  long rowBytes = 0;
  IPlavexError* err = tile->GetRowBytes(&rowBytes);
  if (err) return PLAVEX_ADD(errorSource, err);
  void* data = nullptr;
  if ((err = tile->Lock(&data, nullptr)) != nullptr) return PLAVEX_ADD(errorSource, err);
  BYTE* out = static_cast<BYTE*>(data);
  try {
    if (m_nMethod == kMethodNearest)
      err = RunNearest(out, rowBytes, area, tileRect, source, errorSource);
    else
      err = RunSeparable(out, rowBytes, area, tileRect, source, errorSource);
  } catch (const std::bad_alloc&) {
    // Turning the exception into an error here lets control reach the Unlock below, so a failed
    // allocation does not leave the tile locked.
    err = PLAVEX_NEW(errorSource, 0, zrerr::kOutOfMemory);
  }
  IPlavexError* unlockErr = tile->Unlock();
  if (err) {
    // Both failures are kept: the unlock error is attached to the one from the pass instead of
    // replacing it.
    if (unlockErr) err = IPlavexError::AddWorker(err, errorSource, __LINE__, unlockErr);
    return PLAVEX_ADD(errorSource, err);
  }
  return PLAVEX_ADD(errorSource, unlockErr);
}

IPlavexError* CScaleResampler::RunNearest(BYTE* out, long outRowBytes, const PlavexRect& area,
                                          const PlavexRect& tileRect, const IPlavexDataSource* source,
                                          long errorSource) {
  const long n = area.right - area.left;
  const long m = area.bottom - area.top;
  // Both lists never decrease, which the bounds in srcRect and the binary searches below rely on.
  // The area must not be empty, since front and back are taken. Allocating before MapRect means a
  // bad_alloc here cannot skip the release of the grid.
  std::vector<long> srcX(static_cast<size_t>(n)), srcY(static_cast<size_t>(m));
  for (long i = 0; i < n; ++i) srcX[i] = std::min(NearestSource(area.left + i, m_nSW, m_nDW), m_nSrcW - 1);
  for (long j = 0; j < m; ++j) srcY[j] = std::min(NearestSource(area.top + j, m_nSH, m_nDH), m_nSrcH - 1);

  PlavexRect srcRect = {srcX.front(), srcY.front(), srcX.back() + 1, srcY.back() + 1};
  IPlavexTileGrid* grid = nullptr;
  IPlavexError* err = source->MapRect(&grid, srcRect);
  if (err) return PLAVEX_ADD(errorSource, err);

  const bool packed = m_kind == kPacked;
  const long bpp = m_nBytesPerPixel;
  const long rows = grid->GetRows(), columns = grid->GetColumns();
  for (long gr = 0; gr < rows && !err; ++gr) {
    for (long gc = 0; gc < columns && !err; ++gc) {
      PlavexRect clip;
      if ((err = grid->GetClipRect(gc, gr, &clip)) != nullptr) break;
      // Output columns and rows whose source pixel lies in this cell.
      long xa = std::lower_bound(srcX.begin(), srcX.end(), clip.left) - srcX.begin();
      long xb = std::lower_bound(srcX.begin(), srcX.end(), clip.right) - srcX.begin();
      long ya = std::lower_bound(srcY.begin(), srcY.end(), clip.top) - srcY.begin();
      long yb = std::lower_bound(srcY.begin(), srcY.end(), clip.bottom) - srcY.begin();
      // When shrinking, a cell may hold no pixel that is sampled; it is skipped before being
      // locked.
      if (xa >= xb || ya >= yb) continue;

      void* data = nullptr;
      PlavexRect tl;
      long srcRowBytes = 0;
      if ((err = source->LockTile(&data, &tl, nullptr, &srcRowBytes, grid, gc, gr, nullptr)) != nullptr) break;
      BYTE* src = static_cast<BYTE*>(data);
      // Output offsets are relative to the tile's own rectangle, since area may cover only part of
      // the tile.
      const long ox = area.left + xa - tileRect.left;
      for (long j = ya; j < yb; ++j) {
        const long oy = area.top + j - tileRect.top;
        BYTE* orow = out + oy * outRowBytes;
        // When enlarging, neighbouring output rows often share a source row: 2 to 4 gives rows 0,
        // 0, 1, 1. The test j > ya ensures that the row above was already filled for these columns
        // from this cell, and keeps j - 1 in range.
        if (j > ya && srcY[j] == srcY[j - 1]) {
          // The same source row again: copy the finished output row.
          if (packed) {
            // Packed pixels can begin inside a byte, so both pointers start at the row and move by
            // pixels instead of using a byte offset.
            CPlavexFilterBase::CPixelBitPtr from(orow - outRowBytes, 0, m_nColorSpace, outRowBytes);
            CPlavexFilterBase::CPixelBitPtr to(orow, 0, m_nColorSpace, outRowBytes);
            from.MoveX(ox);
            to.MoveX(ox);
            from.CopyPixelsTo(to, xb - xa);
          } else {
            std::memcpy(orow + ox * bpp, orow - outRowBytes + ox * bpp, static_cast<size_t>((xb - xa) * bpp));
          }
          continue;
        }
        // The memory begins at tl, not at the clip rectangle, so source positions are taken
        // relative to tl.
        BYTE* srow = src + (srcY[j] - tl.top) * srcRowBytes;
        if (packed) {
          CPlavexFilterBase::CPixelBitPtr to(orow, 0, m_nColorSpace, outRowBytes);
          to.MoveX(ox);
          for (long i = xa; i < xb; ++i, to.IncX()) {
            CPlavexFilterBase::CPixelBitPtr from(srow, 0, m_nColorSpace, srcRowBytes);
            from.MoveX(srcX[i] - tl.left);
            to.SetPixel(from.GetPixel());
          }
        } else {
          BYTE* o = orow + ox * bpp;
          for (long i = xa; i < xb; ++i, o += bpp) std::memcpy(o, srow + (srcX[i] - tl.left) * bpp, bpp);
        }
      }
      // Nothing between the lock and this point leaves the cell loop, so each locked cell is
      // unlocked.
      err = source->UnlockTile(grid, gc, gr);
    }
  }
  grid->Release();
  return PLAVEX_ADD(errorSource, err);
}

IPlavexError* CScaleResampler::RunSeparable(BYTE* out, long outRowBytes, const PlavexRect& area,
                                            const PlavexRect& tileRect, const IPlavexDataSource* source,
                                            long errorSource) {
  const long n = area.right - area.left;
  const long sW = m_nSW, dW = m_nDW, sH = m_nSH, dH = m_nDH;

  // First source column and row; ring row 1 holds the current source row.
  long x0, y0;
  if (m_nDirX > 0) {
    // Must agree with the start of the linear and cubic tables. For 2:4 and left = 0 this is
    // floor(-2 / 8) = -1, the left neighbour that entry 0 expects.
    x0 = static_cast<long>(FloorDiv((2 * int64_t(area.left) + 1) * sW - dW, 2 * int64_t(dW)));
    // Cubic weights cover four pixels, starting one to the left of the linear pair.
    if (m_nMethod == kMethodCubic) --x0;
  } else if (m_nDirX < 0) {
    x0 = static_cast<long>(int64_t(area.left) * sW / dW);
  } else {
    x0 = area.left;
  }
  if (m_nDirY > 0)
    y0 = static_cast<long>(FloorDiv((2 * int64_t(area.top) + 1) * sH - dH, 2 * int64_t(dH))) - 1;
  else if (m_nDirY < 0)
    y0 = static_cast<long>(int64_t(area.top) * sH / dH) - 1;
  else
    y0 = area.top - 1;

  // An area entry reaches at most ring row 2 + count, and count is at most ceil(sH / dH) - 1, so
  // the highest index is k. For 5:2, k is 4 and the ring has 6 rows. When enlarging, k is 2, which
  // gives exactly the four rows that cubic needs.
  const long k = static_cast<long>((sH + dH - 1) / dH) + 1;
  const long ringRows = k + 2;
  m_ring.assign(static_cast<size_t>(ringRows) * n * 4, 0);
  std::vector<uint16_t*> rows(static_cast<size_t>(ringRows));
  // The rows are reached through pointers into m_ring, so m_ring must not be resized while they
  // are in use.
  for (long i = 0; i < ringRows; ++i) rows[i] = m_ring.data() + static_cast<size_t>(i) * n * 4;

  CSourcePixelCursor cursor(0, source, static_cast<long>(sW / dW) + 2);
  IPlavexError* err = cursor.Locate(x0, y0);
  // next is the source row to be read next. Once the ring is filled, it is the row just below the
  // last one held.
  long next = y0;
  for (long i = 0; i < ringRows && !err; ++i, ++next) {
    err = cursor.MoveTo(x0, next);
    if (!err) err = ResampleRow(cursor, area.left, n, rows[i]);
  }
  if (err) return PLAVEX_ADD(errorSource, err);

  BYTE* orow = out + (area.top - tileRect.top) * outRowBytes + (area.left - tileRect.left) * m_nBytesPerPixel;
  for (long y = area.top; y < area.bottom; ++y, orow += outRowBytes) {
    if (m_kind == kSamples16)
      CombineRows<uint16_t>(rows.data(), y, n, orow);
    else
      CombineRows<uint8_t>(rows.data(), y, n, orow);
    // Stops before the ring moves on, so no source rows are read for an output row outside the
    // area.
    if (y + 1 == area.bottom) break;

    long add = 0;
    if (m_nDirY > 0)
      add = m_rows[y].advance ? 1 : 0;
    else if (m_nDirY < 0)
      add = static_cast<long>(int64_t(sH) * (y + 1) / dH) + k + 1 - next;
    else
      add = 1;
    for (long i = 0; i < add; ++i, ++next) {
      // The oldest row drops out; the new one becomes the last.
      std::rotate(rows.begin(), rows.begin() + 1, rows.end());
      err = cursor.MoveTo(x0, next);
      if (!err) err = ResampleRow(cursor, area.left, n, rows[ringRows - 1]);
      if (err) return PLAVEX_ADD(errorSource, err);
    }
  }
  return nullptr;
}

IPlavexError* CScaleResampler::ResampleRow(CSourcePixelCursor& cursor, long x0, long n, uint16_t* ring) {
  const bool wide = m_kind == kSamples16;
  // Here x0 is an output column, unlike the source column of the same name in RunSeparable. The
  // table is indexed from the left edge of the whole output.
  const Entry* e = m_columns.empty() ? nullptr : m_columns.data() + x0;
  IPlavexError* err;
  if (m_nDirX == 0)
    err = wide ? RowCopy<uint16_t>(cursor, n, ring) : RowCopy<uint8_t>(cursor, n, ring);
  else if (m_nDirX < 0)
    err = wide ? RowArea<uint16_t>(cursor, e, n, ring) : RowArea<uint8_t>(cursor, e, n, ring);
  else if (m_nMethod == kMethodLinear)
    err = wide ? RowLinear<uint16_t>(cursor, e, n, ring) : RowLinear<uint8_t>(cursor, e, n, ring);
  else
    err = wide ? RowCubic<uint16_t>(cursor, e, n, ring) : RowCubic<uint8_t>(cursor, e, n, ring);
  return PLAVEX_ADD(zrsrc::kPixelCursor, err);
}

template <typename S>
IPlavexError* CScaleResampler::RowCopy(CSourcePixelCursor& cursor, long n, uint16_t* ring) {
  const long ch = m_nChannels, bpp = m_nBytesPerPixel;
  long done = 0;
  while (done < n) {
    const BYTE* p = cursor.GetPixelPtr();
    // Copies as many pixels as lie side by side in memory at the cursor. Without a pixel pointer
    // it advances one pixel at a time and writes zeros.
    long run = p ? cursor.m_nRight + 1 : 1;
    if (run > n - done) run = n - done;
    for (long i = 0; i < run; ++i) {
      uint16_t* o = ring + (done + i) * 4;
      for (long c = 0; c < ch; ++c) o[c] = static_cast<uint16_t>(p ? Sample<S>(p + i * bpp, c) : 0);
    }
    done += run;
    if (done < n) {
      IPlavexError* err = cursor.MoveX(run);
      if (err) return err;
    }
  }
  return nullptr;
}

template <typename S>
IPlavexError* CScaleResampler::RowArea(CSourcePixelCursor& cursor, const Entry* e, long n, uint16_t* ring) {
  const long ch = m_nChannels;
  const uint64_t d = static_cast<uint64_t>(m_nDW);
  IPlavexError* err = nullptr;
  for (long i = 0; i < n; ++i) {
    const Entry& en = e[i];
    uint64_t acc[4] = {0, 0, 0, 0}, sum[4] = {0, 0, 0, 0};
    const BYTE* p = cursor.GetPixelPtr();
    if (p)
      for (long c = 0; c < ch; ++c) acc[c] = static_cast<uint64_t>(en.w[0]) * Sample<S>(p, c);
    if ((err = cursor.IncX()) != nullptr) return err;
    // Fully covered pixels are summed unweighted and multiplied by d once at the end.
    for (uint32_t k = 0; k < en.count; ++k) {
      p = cursor.GetPixelPtr();
      if (p)
        for (long c = 0; c < ch; ++c) sum[c] += Sample<S>(p, c);
      if ((err = cursor.IncX()) != nullptr) return err;
    }
    // The cursor stays on this pixel, because the next output pixel begins inside it. When w[1] is
    // 0 the output ends on a pixel boundary, and the pixel at the cursor belongs entirely to the
    // next output.
    if (en.w[1] != 0 && (p = cursor.GetPixelPtr()) != nullptr)
      for (long c = 0; c < ch; ++c) acc[c] += static_cast<uint64_t>(en.w[1]) * Sample<S>(p, c);
    uint16_t* o = ring + i * 4;
    for (long c = 0; c < ch; ++c)
      o[c] = static_cast<uint16_t>(Divide(sum[c] * d + acc[c], m_rSW, static_cast<uint64_t>(m_nSW)));
  }
  return nullptr;
}

template <typename S>
IPlavexError* CScaleResampler::RowLinear(CSourcePixelCursor& cursor, const Entry* e, long n, uint16_t* ring) {
  const long ch = m_nChannels;
  uint32_t p0[4] = {0, 0, 0, 0}, p1[4] = {0, 0, 0, 0};
  auto read = [&](uint32_t* v) -> IPlavexError* {
    const BYTE* p = cursor.GetPixelPtr();
    for (long c = 0; c < ch; ++c) v[c] = p ? Sample<S>(p, c) : 0;
    return cursor.IncX();
  };
  // p0 and p1 hold the neighbours of the current output pixel, and the cursor stands just past p1.
  // Advancing therefore reads only one new pixel.
  IPlavexError* err = read(p0);
  if (!err) err = read(p1);
  if (err) return err;
  // The linear weights are in units of 2d, so the multiplier for d is halved to match.
  const uint32_t half = m_rDW / 2;
  const uint64_t d2 = 2 * static_cast<uint64_t>(m_nDW);
  for (long i = 0; i < n; ++i) {
    const Entry& en = e[i];
    uint16_t* o = ring + i * 4;
    for (long c = 0; c < ch; ++c) {
      uint64_t v = static_cast<uint64_t>(en.w[0]) * p0[c] + static_cast<uint64_t>(en.w[1]) * p1[c];
      o[c] = static_cast<uint16_t>(Divide(v, half, d2));
    }
    // After the last output pixel nothing more is read, so the cursor does not move on for a pixel
    // that no output uses.
    if (en.advance && i + 1 < n) {
      std::memcpy(p0, p1, sizeof p0);
      if ((err = read(p1)) != nullptr) return err;
    }
  }
  return nullptr;
}

template <typename S>
IPlavexError* CScaleResampler::RowCubic(CSourcePixelCursor& cursor, const Entry* e, long n, uint16_t* ring) {
  const long ch = m_nChannels;
  uint32_t p[4][4] = {{0}};
  auto read = [&](uint32_t* v) -> IPlavexError* {
    const BYTE* px = cursor.GetPixelPtr();
    for (long c = 0; c < ch; ++c) v[c] = px ? Sample<S>(px, c) : 0;
    return cursor.IncX();
  };
  IPlavexError* err = nullptr;
  for (int i = 0; i < 4 && !err; ++i) err = read(p[i]);
  if (err) return err;
  for (long i = 0; i < n; ++i) {
    const Entry& en = e[i];
    uint16_t* o = ring + i * 4;
    for (long c = 0; c < ch; ++c) {
      // The weights are widened to signed 64 bits first. Multiplying a negative 32-bit weight
      // directly by an unsigned sample would turn it into a large positive number.
      int64_t v = int64_t(en.w[0]) * p[0][c] + int64_t(en.w[1]) * p[1][c] + int64_t(en.w[2]) * p[2][c] +
                  int64_t(en.w[3]) * p[3][c];
      // Clamping to the range of S already in this pass keeps the value within the unsigned ring.
      o[c] = static_cast<uint16_t>(CubicResult<S>(v));
    }
    if (en.advance && i + 1 < n) {
      std::memmove(p[0], p[1], sizeof p[0] * 3);
      if ((err = read(p[3])) != nullptr) return err;
    }
  }
  return nullptr;
}

template <typename S>
void CScaleResampler::CombineRows(uint16_t* const* rows, long y, long n, BYTE* out) const {
  const long ch = m_nChannels, bpp = m_nBytesPerPixel;
  // Handled before m_rows is indexed, because that table is empty when the height is unchanged.
  if (m_nDirY == 0) {
    for (long i = 0; i < n; ++i, out += bpp)
      for (long c = 0; c < ch; ++c) Store<S>(out, c, rows[1][i * 4 + c]);
    return;
  }
  const Entry& en = m_rows[y];
  if (m_nDirY < 0) {
    const uint64_t d = static_cast<uint64_t>(m_nDH);
    for (long i = 0; i < n; ++i, out += bpp) {
      for (long c = 0; c < ch; ++c) {
        const long at = i * 4 + c;
        uint64_t sum = 0;
        // Ring row 1 is the partly covered first row, the full rows follow from index 2, and the
        // partial last row comes right after them. This is the vertical counterpart of RowArea.
        for (uint32_t k = 0; k < en.count; ++k) sum += rows[2 + k][at];
        uint64_t v = static_cast<uint64_t>(en.w[0]) * rows[1][at] + d * sum;
        if (en.w[1] != 0) v += static_cast<uint64_t>(en.w[1]) * rows[2 + en.count][at];
        Store<S>(out, c, Divide(v, m_rSH, static_cast<uint64_t>(m_nSH)));
      }
    }
    return;
  }
  if (m_nMethod == kMethodLinear) {
    const uint32_t half = m_rDH / 2;
    const uint64_t d2 = 2 * static_cast<uint64_t>(m_nDH);
    for (long i = 0; i < n; ++i, out += bpp) {
      for (long c = 0; c < ch; ++c) {
        const long at = i * 4 + c;
        // Linear uses ring rows 1 and 2. Row 0, read for every method, contributes only to cubic.
        uint64_t v = static_cast<uint64_t>(en.w[0]) * rows[1][at] + static_cast<uint64_t>(en.w[1]) * rows[2][at];
        Store<S>(out, c, Divide(v, half, d2));
      }
    }
    return;
  }
  for (long i = 0; i < n; ++i, out += bpp) {
    for (long c = 0; c < ch; ++c) {
      const long at = i * 4 + c;
      // Rows 0 to 3 are the four neighbours from top to bottom, with row 1 just above or at the
      // output centre.
      int64_t v = int64_t(en.w[0]) * rows[0][at] + int64_t(en.w[1]) * rows[1][at] + int64_t(en.w[2]) * rows[2][at] +
                  int64_t(en.w[3]) * rows[3][at];
      Store<S>(out, c, CubicResult<S>(v));
    }
  }
}
