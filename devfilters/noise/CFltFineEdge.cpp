/*
 * Refines the edges of 8-bit or 16-bit RGB tiles by working on green and the two colour
 * differences separately. For each source row PushRow splits the pixels into two rings, smooths
 * one row of differences in place and adds one row of sharpened green to a third ring; OutputRow
 * then joins the rings back into RGB. The rings hold rows at different offsets from the output
 * row, so the order fetch, smooth, sharpen, output is fixed. ProcessTile starts above the tile's
 * top edge and runs down without skipping rows, because smoothed differences feed the rows below
 * them.
 */
#include "devfilters/noise/CFltFineEdge.h"

#include <cstdlib>
#include <new>

#include "devfilters/noise/FineEdgeRows.h"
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
// The first output row needs sharpened rows -2 to 2. Row -2 is made by the push for row -4 from
// green rows -3 to -1, and the first push, for row -7, has already fetched row -4.
const long kPreRoll = 7;

}  // namespace

CFltFineEdge::CFltFineEdge(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 1), m_b16(false), m_bMmx(zrwin::CpuHasMMX()), m_bSse2(zrwin::CpuHasSSE2()) {}

CFltFineEdge::~CFltFineEdge() {}

long CFltFineEdge::GetFilterCode() const { return kFilterCode; }
const char* CFltFineEdge::GetFilterDescription() const { return "Fine Edge"; }

IPlavexError* CFltFineEdge::PushRow(CSourcePixelCursor& cursor, long x, long y, long width) {
  ColorDifference* diff = m_diff.PushRow();
  uint16_t* green = m_green.PushRow();
  IPlavexError* err;
  if (m_b16) {
    err = zrnoise::FetchSourceRow(cursor, x - 4, y + kLookAhead, width + 8, 6, [=](long at, const BYTE* src, long n) {
      const uint16_t* s = reinterpret_cast<const uint16_t*>(src);
      for (long k = 0; k < n; ++k, s += 3) {
        const int32_t g = s[1];
        green[at + k] = static_cast<uint16_t>(g);
        // Differences span -65535 to 65535, 17 bits with the sign, hence the 32-bit fields.
        diff[at + k] = ColorDifference{s[0] - g, s[2] - g};
      }
    });
  } else {
    // 8-bit samples as v * 257.
    err = zrnoise::FetchSourceRow(cursor, x - 4, y + kLookAhead, width + 8, 3, [=](long at, const BYTE* src, long n) {
      const BYTE* s = src;
      for (long k = 0; k < n; ++k, s += 3) {
        // Multiplying by 257 maps 255 to 65535, and the output's shift by 8 undoes it: 200 * 257 =
        // 51400, and 51400 >> 8 = 200.
        const int32_t g = s[1] * 257;
        green[at + k] = static_cast<uint16_t>(g);
        diff[at + k] = ColorDifference{s[0] * 257 - g, s[2] * 257 - g};
      }
    });
  }
  if (err) return err;
  SmoothDifferences(width);
  SharpenGreen(width);
  return nullptr;
}

// Works on ring row 2, which is image row y + 1 after the fetch of y + 3. Rows 0 and 1 were
// smoothed by earlier pushes, rows 3 and 4 are still raw. Columns 2 to width + 5 leave two on each
// side for the 5 x 5 window.
void CFltFineEdge::SmoothDifferences(long width) {
  const uint16_t* g[5];
  ColorDifference* d[5];
  for (long r = 0; r < 5; ++r) {
    g[r] = m_green.Row(r);
    d[r] = m_diff.Row(r);
  }
  zrnoise::SmoothRow(g, d, 2, width + 5, m_green.Stride(), m_bMmx, m_bSse2, m_vecScratch.data());
}

// Sharpens image row y + 2 from the rows on either side of it. The result goes to its own ring, so
// the smoothing keeps seeing unsharpened green.
void CFltFineEdge::SharpenGreen(long width) {
  uint16_t* out = m_sharp.PushRow();
  const uint16_t* g[5];
  for (long r = 0; r < 5; ++r) g[r] = m_green.Row(r);
  zrnoise::SharpenRow(g, out, 2, width + 5, m_green.Stride(), m_bSse2);
}

// Sharpened rows 0 to 4 are image rows y - 2 to y + 2, difference rows 0 to 2 are y - 1 to y + 1.
// The last of these was smoothed by the push just before, so PushRow must have run for the same y.
void CFltFineEdge::OutputRow(BYTE* out, long first, long count) {
  const uint16_t* s[5];
  for (long r = 0; r < 5; ++r) s[r] = m_sharp.Row(r);
  const ColorDifference* d[3] = {m_diff.Row(0), m_diff.Row(1), m_diff.Row(2)};
  zrnoise::OutputRow(s, d, first, count, m_sharp.Stride(), m_bMmx, m_bSse2, m_b16, m_vecScratch.data(), out);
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
    m_vecScratch.resize(static_cast<size_t>(zrnoise::FineEdgeScratchSize(width)));
  } catch (const std::bad_alloc&) {
    return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }
  long colorSpace = 0, rowBytes = 0;
  if ((err = source->GetColorSpace(&colorSpace)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if (static_cast<uint32_t>(colorSpace) != plavex::kCsRgb8 && static_cast<uint32_t>(colorSpace) != plavex::kCsRgb16)
    return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kColorSpace, "Bad source data color space");
  // PushRow and OutputRow both read this flag for the pixel size, so it is set before the first
  // push.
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
      // Rows of the tile above the invalid area are still pushed for their effect on the
      // smoothing, but neither written nor stepped over in out, which already points at area.top.
      if (y < area.top) continue;
      OutputRow(out.GetPtr(), area.left - x, area.right - area.left);
      out.IncY();
    }
  }
  return EndTilePass(tile, err, kSrc);
}
