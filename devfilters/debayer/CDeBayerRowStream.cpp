/*
 * Streams a tile's source rows from top to bottom through small rings, so the working memory
 * depends on the tile's width and not on its height. ProcessTile sets up the geometry and the
 * locked tile, then Feed alternates between fetching one encoded mosaic row and running the
 * filter's passes, and ResampleOutputRow turns finished ring rows into tile rows. The rows must be
 * fed in ascending order without gaps, because each ring slot holds whatever source row was last
 * written to it.
 */
#include "devfilters/debayer/CDeBayerRowStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/CSourcePixelCursor.h"
#include "framework/base/ZrErrorCodes.h"
#include "plavex/PlavexColorSpace.h"
#include "framework/base/ZrSourceIds.h"

namespace {

// Vertical weights of the aspect correction's two interpolated rows (rows
// y - 1 to y + 2 around the last fed row y), in 1/16384.
const int32_t kRowWeights[3][4] = {{0, 16384, 0, 0}, {-606, 5461, 12743, -1213}, {-1213, 12743, 5461, -606}};

const uint16_t kMaxRaw = CDeBayerBase::kMaxRaw;

}  // namespace

IPlavexError* CDeBayerRowStream::ProcessTile(CDeBayerBase& filter, long tag, IPlavexTile* tile,
                                             const IPlavexDataSource** sources, long count, IPasses& passes) {
  PlavexRect r;
  if (!tile->GetInvalidRect(&r) || r.right <= r.left || r.bottom <= r.top) return nullptr;
  const double hs = filter.GetHorizontalScale(), vs = filter.GetVerticalScale();
  const long outCount = r.right - r.left;
  m_n = static_cast<long>(std::ceil(outCount / hs));
  m_width = m_n + m_shape.extraColumns;
  // The output ring holds one pixel more than n because the resampler blends each column with its
  // right neighbour. Three output pixels starting at x % 3 == 2 give n = 4 but read columns 0/1,
  // 2/3 and 3/4, so pixel 4 must exist.
  if (!m_raw.Reset(m_shape.rawRows, m_width) || !m_out.Reset(4, 3 * (m_n + 1)))
    return PLAVEX_NEW(tag, 0, zrerr::kOutOfMemory);
  IPlavexError* err = passes.SizeRings(m_width);
  if (err) return PLAVEX_ADD(tag, err);

  PlavexRect t;
  long sourceWidth = 0, sourceHeight = 0;
  const IPlavexDataSource* first = count > 0 && sources ? sources[0] : nullptr;
  if (!first) return PLAVEX_NEW(tag, 0, zrerr::kNoSource);
  if (!err) err = tile->GetRect(&t);
  if (!err) err = filter.PrepareChannelCurves();
  if (!err) err = first->GetSize(&sourceWidth, &sourceHeight);
  if (!err) err = filter.CheckSourceColorSpace(sources, count, tag);
  if (err) return PLAVEX_ADD(tag, err);

  // Every check that returns early stands before the lock. Once the tile is locked, errors are
  // carried in err so that control still reaches Unlock below.
  void* data = nullptr;
  long rowBytes = 0;
  if ((err = tile->GetRowBytes(&rowBytes)) != nullptr || (err = tile->Lock(&data, nullptr)) != nullptr)
    return PLAVEX_ADD(tag, err);
  CPlavexFilterBase::CPixelPtr out(data, plavex::kCsRgb16, rowBytes);
  out.Move(r.left - t.left, r.top - t.top);

  long cropLeft = 0, cropTop = 0;
  filter.GetCropOrigin(&cropLeft, &cropTop);
  m_x0 = static_cast<long>((cropLeft + r.left) / hs) + CDeBayerBase::kBorder;
  long y = static_cast<long>((cropTop + r.top) / vs) + CDeBayerBase::kBorder;
  m_greenPhase = filter.GetGreenPhase();
  m_redPhase = filter.GetRedPhase();
  for (int c = 0; c < 3; ++c) m_curves[c] = filter.GetChannelCurve(c);

  {
    // Coordinates outside the image move by whole CFA periods, so every
    // sample keeps its colour.
    CSourcePixelCursor cursor(first, m_shape.slots);
    cursor.m_nEdgeModeX = cursor.m_nEdgeModeY = 2;
    m_cursor = &cursor;
    err = cursor.Locate(m_x0, y);
    // These rows produce no output; they fill the rings with the history that the first output
    // row's passes and resampling read.
    for (long row = y - m_shape.preRoll; row < y && !err; ++row) err = Feed(passes, row);
    const bool aspect = filter.HasAspectCorrection();
    // Phase counts from the image's crop origin, not from the tile. If cropTop + r.top is 7, phase
    // is 1 and y is 4 plus the border: row 4 is fed ahead of the loop, output row 7 uses it, and
    // rows 8 and 9 feed 5 and 6.
    long phase = (cropTop + r.top) % 3;
    // With aspect correction two source rows serve three output rows: no
    // row is fed at phase 1.
    if (!err && aspect && phase == 1) err = Feed(passes, y++);
    for (long oy = r.top; oy < r.bottom && !err; ++oy) {
      if (!(aspect && phase == 1) && (err = Feed(passes, y++)) != nullptr) break;
      ResampleOutputRow(reinterpret_cast<uint16_t*>(out.GetPtr()), outCount, cropLeft + r.left, phase, y - 1,
                        aspect);
      out.IncY();
      phase = (phase + 1) % 3;
    }
    m_cursor = nullptr;
  }

  IPlavexError* unlockErr = tile->Unlock();
  if (err) {
    err = PLAVEX_ADD(tag, err);
    if (unlockErr) err = IPlavexError::AddWorker(err, tag, __LINE__, unlockErr);
    return err;
  }
  if (unlockErr) return PLAVEX_ADD(tag, unlockErr);
  // Validation is reached only when all rows were written and the unlock succeeded; a failed tile
  // keeps its invalid part.
  return PLAVEX_ADD(tag, tile->Validate());
}

IPlavexError* CDeBayerRowStream::Feed(IPasses& passes, long y) {
  IPlavexError* err = Fetch(y + m_shape.lookAhead);
  if (err) return err;
  passes.RunPasses(y);
  return nullptr;
}

// Fills the ring row of one source row, margins included. Row and column may lie outside the
// image; the colour choice uses the requested coordinates, which the cursor's edge mode keeps in
// step with the mosaic.
IPlavexError* CDeBayerRowStream::Fetch(long row) {
  int32_t* dst = m_raw.Row(row);
  const long left = m_x0 - m_shape.leftMargin;
  // Green where green phase + X + Y is odd; the other sites of a row carry
  // red when red phase + Y is odd, else blue.
  const uint32_t* green = m_curves[CDeBayerBase::kGreen];
  const uint32_t* other = m_curves[((m_redPhase + row) & 1) ? CDeBayerBase::kRed : CDeBayerBase::kBlue];
  long x = left + m_width - 1;
  long remaining = m_width;
  // Read right to left, a run at a time inside one source tile; remapped
  // columns come one by one.
  while (remaining > 0) {
    IPlavexError* err = m_cursor->MoveTo(x, row);
    if (err) return err;
    const uint16_t* p = reinterpret_cast<const uint16_t*>(m_cursor->GetPixelPtr());
    if (!p) return PLAVEX_NEW(zrsrc::kDeBayerRows, 0, zrerr::kNoSource);
    // The + 1 counts the current sample itself. A remapped column gets a run of one, since its
    // neighbour in memory need not be the next column wanted.
    const long run = m_cursor->m_bRemappedX ? 1 : std::min(remaining, m_cursor->m_nLeft + 1);
    int32_t* o = dst + (x - left);
    const uint32_t* curve = ((m_greenPhase + x + row) & 1) ? green : other;
    const uint32_t* next = curve == green ? other : green;
    for (long i = 0; i < run; ++i) {
      const uint16_t v = p[-i];
      o[-i] = static_cast<int32_t>(curve[v < kMaxRaw ? v : kMaxRaw]);
      // Colours alternate along a row, so the two curves trade places at each step to the left.
      std::swap(curve, next);
    }
    x -= run;
    remaining -= run;
  }
  return nullptr;
}

void CDeBayerRowStream::ResampleOutputRow(uint16_t* destination, long count, long x, long phase, long row,
                                          bool aspect) {
  if (!aspect) {
    std::memcpy(destination, m_out.Row(row), static_cast<size_t>(count) * 3 * sizeof(uint16_t));
    return;
  }
  const uint16_t* rows[4] = {m_out.Row(row - 1), m_out.Row(row), m_out.Row(row + 1), m_out.Row(row + 2)};
  const int32_t* weights = kRowWeights[phase];
  // The column pattern repeats every three output pixels. From x = 0 the pixels blend columns 0/1,
  // 1/2 and 2/3 with weights 3:1, 2:2 and 1:3, and the next one starts at column 4, hence the step
  // of 2 after q == 2.
  long q = x % 3;
  long column = 0;
  for (long i = 0; i < count; ++i) {
    const int32_t wa = 3 - q, wb = 1 + q;
    const long a = 3 * column, b = a + 3;
    for (int ch = 0; ch < 3; ++ch) {
      if (phase == 0) {
        destination[3 * i + ch] = static_cast<uint16_t>((wa * rows[1][a + ch] + wb * rows[1][b + ch]) >> 2);
        continue;
      }
      int32_t sum = 0;
      // The negative outer weights can push the sum below zero or above 65535, so the result is
      // limited before narrowing. The positive weights total at most 18204, and 18204 * 65535
      // still fits in 32 bits.
      for (int k = 0; k < 4; ++k) sum += weights[k] * ((wa * rows[k][a + ch] + wb * rows[k][b + ch]) / 4);
      const int32_t v = sum / 16384;
      destination[3 * i + ch] = static_cast<uint16_t>(v <= 0 ? 0 : v >= 65535 ? 65535 : v);
    }
    column += q == 2 ? 2 : 1;
    q = q == 2 ? 0 : q + 1;
  }
}
