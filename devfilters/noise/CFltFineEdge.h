// Edge refinement of RGB images after demosaicking. Each pixel is split into
// green and the two colour differences (red - green, blue - green); per row
// three passes run: where the green activity around a pixel is high, its
// colour differences are averaged over the neighbours whose green is close
// to the centre's (in place, so a pass sees the values it smoothed already);
// green is sharpened by a small unsharp step clamped to the range of its
// eight neighbours; then green and the differences are smoothed along the
// local edge direction, weighted by four directional gradients of green, and
// turned back into RGB. 8-bit samples are worked as v * 257.
//
// The in-place smoothing starts from a zero state at the top of each tile,
// so colour (never green) near a tile's top and left edges depends on the
// tile grid. A tile is always computed from its own rectangle, whatever part
// of it is invalid, so the output is fixed for one tile size.
//
// Two arithmetic forms, chosen when the filter is made: the MMX form (every
// x86 processor) differs from the plain one in the smoothing threshold, a
// few reciprocal multiplications and the rounding of the difference means.
#pragma once
#include <cstdint>
#include <vector>

#include "devfilters/noise/FineEdgeRows.h"
#include "devfilters/noise/TRowRing.h"
#include "framework/CPlavexFilterBase.h"

class CSourcePixelCursor;

class CFltFineEdge : public CPlavexFilterBase {
 public:
  enum { kFilterCode = PLAVEX_FOURCC('f', 'e', 'd', 'g') };
  enum { kActivityThreshold = zrnoise::kFineEdgeActivityThreshold };

  using ColorDifference = zrnoise::ColorDifference;

  explicit CFltFineEdge(IPlavexManager* manager);
  ~CFltFineEdge() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;
  // True when the MMX form runs.
  bool UsesMmxForm() const { return m_bMmx; }

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  IPlavexError* PushRow(CSourcePixelCursor& cursor, long x, long y, long width);
  void SmoothDifferences(long width);
  void SharpenGreen(long width);
  void OutputRow(BYTE* out, long first, long count);

  bool m_b16;
  TRowRing<ColorDifference, 8, 4> m_diff;
  TRowRing<uint16_t, 8, 4> m_green;
  TRowRing<uint16_t, 4, 4> m_sharp;
  bool m_bMmx;
  // SSE2 lanes for the activity, sharpening and gradients (same integers).
  bool m_bSse2;
  std::vector<uint32_t> m_vecScratch;
};
