#include "devfilters/noise/CFltFineEdge.h"

#include <cstdlib>
#include <new>

#include "devfilters/noise/NoiseSourceRows.h"
#include "framework/CSourcePixelCursor.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"
#include "zrwin/windows.h"

namespace {

const long kSrc = CFltFineEdge::kFilterCode;
using ColorDifference = CFltFineEdge::ColorDifference;

// Rows the fetch runs ahead of the output row, and the rows pushed before
// the first output row.
const long kLookAhead = 3;
const long kPreRoll = 7;

inline uint32_t AbsDiff(int a, int b) { return static_cast<uint32_t>(a > b ? a - b : b - a); }

// The in-place smoothing of the differences' centre row (buffer row 2),
// columns first..last, left to right.
template <bool Mmx>
void SmoothRow(const uint16_t* const* g, ColorDifference* const* d, long first, long last) {
  uint32_t dist[25];
  for (long j = first; j <= last; ++j) {
    const int c = g[2][j];
    uint32_t s = 0;
    for (long r = 0, k = 0; r < 5; ++r)
      for (long dc = -2; dc <= 2; ++dc, ++k) s += dist[k] = AbsDiff(g[r][j + dc], c);
    if (Mmx ? s < CFltFineEdge::kActivityThreshold : s <= CFltFineEdge::kActivityThreshold) continue;
    const uint32_t m = Mmx ? static_cast<uint32_t>((static_cast<uint64_t>(s) * 171798691u) >> 32) : s / 25u;
    const uint32_t q = s / 32768u + 1u;
    const uint32_t reciprocal = 65535u / q;
    // Weights are at most m / q < 1300, so 25 weighted differences of 17
    // bits stay within 32 signed bits.
    int32_t sw = 0, srg = 0, sbg = 0;
    for (long r = 0, k = 0; r < 5; ++r) {
      const ColorDifference* row = d[r];
      for (long dc = -2; dc <= 2; ++dc, ++k) {
        uint32_t w = m > dist[k] ? m - dist[k] : 0u;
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

// Green of buffer row 3 sharpened into out (column j - 2 for column j).
void SharpenRow(const uint16_t* const* g, uint16_t* out, long first, long last) {
  const uint16_t *g2 = g[2], *g3 = g[3], *g4 = g[4];
  for (long j = first; j <= last; ++j) {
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
    if (t < lo) t = lo;
    if (t > hi) t = hi;
    out[j - 2] = static_cast<uint16_t>(t);
  }
}

inline int32_t Clamp16(int32_t v) { return v < 0 ? 0 : v > 65535 ? 65535 : v; }

// Mean of a difference pair with twice the centre: truncated towards zero,
// or (MMX form) rounded down.
template <bool Mmx>
inline int32_t PairMean(int32_t sum) {
  return Mmx ? (sum >> 2) : sum / 4;
}

// The quotient of a weighted sum by W'; the MMX form multiplies by the
// reciprocal, on the magnitude for signed sums.
template <bool Mmx>
inline int32_t WeightedMean(int32_t sum, uint32_t total, uint64_t reciprocal) {
  if (!Mmx) return sum / static_cast<int32_t>(total);
  const uint32_t magnitude = static_cast<uint32_t>(sum < 0 ? -static_cast<int64_t>(sum) : sum);
  const int32_t q = static_cast<int32_t>((magnitude * reciprocal) >> 32);
  return sum < 0 ? -q : q;
}

// Output pixels first..first + count - 1 (offsets from the tile's left
// column) of the row whose sharpened green is buffer row 2 and whose
// differences are buffer row 1.
template <bool Mmx, bool Bits16>
void OutputRowT(const uint16_t* const* sharp, const ColorDifference* const* diff, long first, long count, BYTE* out) {
  for (long i = first; i < first + count; ++i) {
    const uint16_t* s0 = sharp[0] + 2 + i;
    const uint16_t* s1 = sharp[1] + 2 + i;
    const uint16_t* s2 = sharp[2] + 2 + i;
    const uint16_t* s3 = sharp[3] + 2 + i;
    const uint16_t* s4 = sharp[4] + 2 + i;
    const int c = s2[0];
    const int gl = s2[-1], gr = s2[1];  // G(0, -1), G(0, 1)
    const int gu = s1[0], gd = s3[0];   // G(-1, 0), G(1, 0)
    const uint32_t H =
        3 * (AbsDiff(c, gl) + AbsDiff(c, gr)) + 2 * (AbsDiff(gl, gr) + AbsDiff(gu, s1[-2]) + AbsDiff(gu, s1[2]));
    const uint32_t V =
        3 * (AbsDiff(c, gu) + AbsDiff(c, gd)) + 2 * (AbsDiff(gu, gd) + AbsDiff(gl, s0[-1]) + AbsDiff(gl, s4[-1]));
    const uint32_t M =
        3 * (AbsDiff(c, s1[-1]) + AbsDiff(c, s3[1])) + 2 * (AbsDiff(s1[-2], gl) + AbsDiff(gl, gd) + AbsDiff(gd, s4[1]));
    const uint32_t N =
        3 * (AbsDiff(c, s3[-1]) + AbsDiff(c, s1[1])) + 2 * (AbsDiff(s3[-2], gl) + AbsDiff(gl, gu) + AbsDiff(gu, s0[1]));
    const uint32_t T = H + V + M + N;
    uint32_t w[4] = {T > 4 * H ? T - 4 * H : 0u, T > 4 * V ? T - 4 * V : 0u, T > 4 * M ? T - 4 * M : 0u,
                     T > 4 * N ? T - 4 * N : 0u};
    const uint32_t W = w[0] + w[1] + w[2] + w[3];

    const ColorDifference* a0 = diff[0] + 4 + i;
    const ColorDifference* a1 = diff[1] + 4 + i;
    const ColorDifference* a2 = diff[2] + 4 + i;
    int32_t green = c, rg = a1[0].rg, bg = a1[0].bg;
    uint32_t total = 0;
    if (W != 0) {
      const uint32_t q = W / 32768u + 1u;
      if (!Mmx) {
        total = W / q;
        for (uint32_t& v : w) v /= q;
      } else if (q > 1) {
        const uint64_t r = (static_cast<uint64_t>(1) << 32) / q;
        for (uint32_t& v : w) v = static_cast<uint32_t>((v * r) >> 32);
        total = w[0] + w[1] + w[2] + w[3];
      } else {
        total = W;
      }
    }
    if (total != 0) {
      // Pairs: H (0,-1)(0,1); V (-1,0)(1,0); M (-1,-1)(1,1); N (-1,1)(1,-1).
      const uint32_t vg[4] = {static_cast<uint32_t>(gl + gr + 2 * c) >> 2, static_cast<uint32_t>(gu + gd + 2 * c) >> 2,
                              static_cast<uint32_t>(s1[-1] + s3[1] + 2 * c) >> 2,
                              static_cast<uint32_t>(s1[1] + s3[-1] + 2 * c) >> 2};
      const ColorDifference* pa[4] = {&a1[-1], &a0[0], &a0[-1], &a0[1]};
      const ColorDifference* pb[4] = {&a1[1], &a2[0], &a2[1], &a2[-1]};
      const int32_t crg = 2 * a1[0].rg, cbg = 2 * a1[0].bg;
      // Weights total below 32768: the sums keep within 32 bits.
      uint32_t sg = 0;
      int32_t srg = 0, sbg = 0;
      for (int d = 0; d < 4; ++d) {
        const int32_t wd = static_cast<int32_t>(w[d]);
        sg += vg[d] * w[d];
        srg += PairMean<Mmx>(pa[d]->rg + pb[d]->rg + crg) * wd;
        sbg += PairMean<Mmx>(pa[d]->bg + pb[d]->bg + cbg) * wd;
      }
      const uint64_t reciprocal = Mmx ? 0xFFFFFFFFull / total : 0u;
      green = Mmx ? static_cast<int32_t>((sg * reciprocal) >> 32) : static_cast<int32_t>(sg / total);
      rg = WeightedMean<Mmx>(srg, total, reciprocal);
      bg = WeightedMean<Mmx>(sbg, total, reciprocal);
    }
    const int32_t red = Clamp16(rg + green), blue = Clamp16(bg + green);
    if (Bits16) {
      uint16_t* o = reinterpret_cast<uint16_t*>(out) + 3 * (i - first);
      o[0] = static_cast<uint16_t>(red);
      o[1] = static_cast<uint16_t>(green);
      o[2] = static_cast<uint16_t>(blue);
    } else {
      BYTE* o = out + 3 * (i - first);
      o[0] = static_cast<BYTE>(red >> 8);
      o[1] = static_cast<BYTE>(green >> 8);
      o[2] = static_cast<BYTE>(blue >> 8);
    }
  }
}

}  // namespace

CFltFineEdge::CFltFineEdge(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1), m_b16(false), m_bMmx(zrwin::CpuHasMMX()) {}

CFltFineEdge::~CFltFineEdge() {}

long CFltFineEdge::GetFilterCode() const { return kFilterCode; }
const char* CFltFineEdge::GetFilterDescription() const { return "Fine Edge"; }

IPlavexError* CFltFineEdge::PushRow(CSourcePixelCursor& cursor, long x, long y, long width) {
  ColorDifference* diff = m_diff.PushRow();
  uint16_t* green = m_green.PushRow();
  const bool b16 = m_b16;
  IPlavexError* err = zrnoise::FetchSourceRow(cursor, x - 4, y + kLookAhead, width + 8, b16 ? 6 : 3,
                                              [=](long at, const BYTE* src, long n) {
                                                for (long k = 0; k < n; ++k) {
                                                  int32_t r, g, b;
                                                  if (b16) {
                                                    const uint16_t* s = reinterpret_cast<const uint16_t*>(src) + 3 * k;
                                                    r = s[0];
                                                    g = s[1];
                                                    b = s[2];
                                                  } else {
                                                    const BYTE* s = src + 3 * k;
                                                    r = s[0] * 257;
                                                    g = s[1] * 257;
                                                    b = s[2] * 257;
                                                  }
                                                  green[at + k] = static_cast<uint16_t>(g);
                                                  diff[at + k] = ColorDifference{r - g, b - g};
                                                }
                                              });
  if (err) return err;
  SmoothDifferences(width);
  SharpenGreen(width);
  return nullptr;
}

void CFltFineEdge::SmoothDifferences(long width) {
  const uint16_t* g[5];
  ColorDifference* d[5];
  for (long r = 0; r < 5; ++r) {
    g[r] = m_green.Row(r);
    d[r] = m_diff.Row(r);
  }
  if (m_bMmx)
    SmoothRow<true>(g, d, 2, width + 5);
  else
    SmoothRow<false>(g, d, 2, width + 5);
}

void CFltFineEdge::SharpenGreen(long width) {
  uint16_t* out = m_sharp.PushRow();
  const uint16_t* g[5];
  for (long r = 0; r < 5; ++r) g[r] = m_green.Row(r);
  SharpenRow(g, out, 2, width + 5);
}

void CFltFineEdge::OutputRow(BYTE* out, long first, long count) const {
  const uint16_t* s[5];
  for (long r = 0; r < 5; ++r) s[r] = m_sharp.Row(r);
  const ColorDifference* d[3] = {m_diff.Row(0), m_diff.Row(1), m_diff.Row(2)};
  if (m_bMmx) {
    if (m_b16)
      OutputRowT<true, true>(s, d, first, count, out);
    else
      OutputRowT<true, false>(s, d, first, count, out);
  } else if (m_b16) {
    OutputRowT<false, true>(s, d, first, count, out);
  } else {
    OutputRowT<false, false>(s, d, first, count, out);
  }
}

IPlavexError* CFltFineEdge::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = info ? info->GetSources() : m_ppSources;
  const long count = info ? info->GetSourceCount() : m_nSources;
  PlavexRect area, tileRect;
  if (!tile->GetInvalidRect(&area) || area.right <= area.left || area.bottom <= area.top) return nullptr;
  const IPlavexDataSource* source;
  IPlavexError* err = GetFirstSource(sources, count, &source);
  if (!err) err = tile->GetRect(&tileRect);
  if (err) return PLAVEX_ADD(kSrc, err);

  // The whole tile is computed from its own top-left corner, so the
  // recursive smoothing gives the same pixels whatever part is invalid.
  const long x = tileRect.left;
  const long width = (tileRect.right - tileRect.left + 7) & ~7L;
  try {
    m_diff.Reset(width, 1);
    m_green.Reset(width, 1);
    m_sharp.Reset(width, 1);
  } catch (const std::bad_alloc&) {
    return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }
  long colorSpace = 0, rowBytes = 0;
  if ((err = source->GetColorSpace(&colorSpace)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if (static_cast<uint32_t>(colorSpace) != plavex::kCsRgb8 && static_cast<uint32_t>(colorSpace) != plavex::kCsRgb16)
    return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kColorSpace, "Bad source data color space");
  m_b16 = static_cast<uint32_t>(colorSpace) == plavex::kCsRgb16;
  if ((err = tile->GetRowBytes(&rowBytes)) != nullptr) return PLAVEX_ADD(kSrc, err);
  void* data = nullptr;
  if ((err = tile->Lock(&data, nullptr)) != nullptr) return PLAVEX_ADD(kSrc, err);
  CPixelPtr out(data, colorSpace, rowBytes);
  out.Move(area.left - tileRect.left, area.top - tileRect.top);

  {
    CSourcePixelCursor cursor(0, source, 6);
    err = cursor.Locate(x, tileRect.top);
    for (long y = tileRect.top - kPreRoll; y < tileRect.top && !err; ++y) err = PushRow(cursor, x, y, width);
    for (long y = tileRect.top; y < area.bottom && !err; ++y) {
      if ((err = PushRow(cursor, x, y, width)) != nullptr) break;
      if (y < area.top) continue;
      OutputRow(out.GetPtr(), area.left - x, area.right - area.left);
      out.IncY();
    }
  }
  IPlavexError* unlock = tile->Unlock();
  if (err) {
    if (unlock) unlock->Release();
    return PLAVEX_ADD(kSrc, err);
  }
  if (unlock) return PLAVEX_ADD(kSrc, unlock);
  return PLAVEX_ADD(kSrc, tile->Validate());
}
