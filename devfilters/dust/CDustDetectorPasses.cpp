// The tiled passes of the dust detector: rescale, widening and copy of the
// map in use into work image B, one tile per step.
#include <cstring>
#include <vector>

#include "devfilters/dust/CDustDetector.h"
#include "devfilters/dust/CDustMapSampler.h"
#include "devfilters/dust/CDustRowReader.h"
#include "devfilters/dust/ZrDustBuffers.h"
#include "devfilters/dust/ZrDustErrors.h"

namespace {

const long kSlots = 3;

}  // namespace

// Fills one tile of work image B by resampling the map in use at the positions in the x and y
// tables. The sampler lives for one tile and gets the slice of the x table that starts at the
// tile's left edge, so its output index 0 is column r.left.
IPlavexError* CFltDust::CDustDetector::RescaleTile(long* done, long* total) {
  IPlavexError* err = m_walk.WriteTile(m_pImageB, [&](const PlavexRect& r, uint8_t* data, long rowBytes) -> IPlavexError* {
    CDustMapSampler sampler(m_pCurrentMap, m_xTable.data() + r.left, r.right - r.left);
    for (long y = r.top; y < r.bottom; ++y) {
      IPlavexError* e = sampler.SampleRow(m_yTable[static_cast<size_t>(y)], data + (y - r.top) * rowBytes);
      if (e) return e;
    }
    return nullptr;
  });
  if (err || !PassProgress(done, total)) return err;
  // The clean-up goes by the current state, so it has to run before the state moves on; the swap
  // then makes the rescaled map the input of whatever follows.
  if ((err = CleanUp(false)) != nullptr) return err;
  SwapImages();
  m_nState = kStateStartCompress;
  // With both adaptations needed, image B is shaped again after the swap, and SetupBlur replaces
  // the state set just above with the widening state.
  if (m_bWiden) {
    if ((err = PrepareImageB()) != nullptr) return err;
    SetupBlur();
  }
  return nullptr;
}

// Box mean over a sliding window: vertical sums per column first, then a horizontal sum over
// those. An even side is a run of 2h + 1 full taps plus a half-weight tap at each end, so a half
// width of 1 with the even flag set covers 1 + 3 = 4 pixels and reaches 2 beyond the centre.
IPlavexError* CFltDust::CDustDetector::WidenTile(long* done, long* total) {
  const long hw = m_nBlurHalfWidth, hh = m_nBlurHalfHeight;
  const bool evenW = m_bBlurWidthEven, evenH = m_bBlurHeightEven;
  // Reach of the kernel beyond the pixel, half-weight taps included.
  const long ew = hw + (evenW ? 1 : 0), eh = hh + (evenH ? 1 : 0);
  const double inverseArea = 1.0 / m_nBlurArea;
  long dust = 0;
  IPlavexError* err = m_walk.WriteTile(m_pImageB, [&](const PlavexRect& r, uint8_t* data, long rowBytes) -> IPlavexError* {
    CDustRowReader reader(m_pCurrentMap, kSlots);
    const long width = r.right - r.left;
    const long span = width + 2 * ew;
    const long rows = r.bottom - r.top + 2 * eh;
    std::vector<uint8_t> window;
    std::vector<uint32_t> inner, column;
    IPlavexError* e = zrdust::SizeBuffer(&window, static_cast<int64_t>(span) * rows);
    if (!e) e = zrdust::SizeBuffer(&inner, span);
    if (!e) e = zrdust::SizeBuffer(&column, span);
    if (e) return e;
    for (long j = 0; j < rows; ++j)
      if ((e = reader.Read(r.top - eh + j, r.left - ew, r.right + ew, &window[static_cast<size_t>(j * span)],
                           CSourcePixelCursor::kEdgeMirror)) != nullptr)
        return e;
    auto at = [&](long j) { return &window[static_cast<size_t>(j * span)]; };
    // Full-weight vertical sums of rows [j - hh, j + hh] around window row
    // j = y - top + eh, slid down one row per output row.
    for (long x = 0; x < span; ++x) {
      uint32_t s = 0;
      for (long k = -hh; k <= hh; ++k) s += at(eh + k)[x];
      inner[static_cast<size_t>(x)] = s;
    }
    for (long y = 0; y < r.bottom - r.top; ++y) {
      const long j = y + eh;
      if (y > 0) {
        const uint8_t* add = at(j + hh);
        const uint8_t* drop = at(j - hh - 1);
        // The difference may wrap below zero in 32 bits, but the running sum comes out right
        // because unsigned arithmetic is modular.
        for (long x = 0; x < span; ++x) inner[static_cast<size_t>(x)] += add[x] - static_cast<uint32_t>(drop[x]);
      }
      if (evenH) {
        const uint8_t* up = at(j - hh - 1);
        const uint8_t* down = at(j + hh + 1);
        for (long x = 0; x < span; ++x)
          column[static_cast<size_t>(x)] = inner[static_cast<size_t>(x)] + ((up[x] + down[x]) >> 1);
      } else {
        column = inner;
      }
      uint8_t* out = data + y * rowBytes;
      uint32_t s = 0;
      for (long k = -hw; k <= hw; ++k) s += column[static_cast<size_t>(ew + k)];
      for (long x = 0; x < width; ++x) {
        const long c = x + ew;
        if (x > 0) s += column[static_cast<size_t>(c + hw)] - column[static_cast<size_t>(c - hw - 1)];
        uint32_t total = s;
        if (evenW) total += (column[static_cast<size_t>(c - hw - 1)] + column[static_cast<size_t>(c + hw + 1)]) >> 1;
        // The small addend keeps an exact mean from truncating one too low: nine pixels of 128 sum
        // to 1152, and 1152 times the rounded 1/9 must give 128, not 127.
        const long value = static_cast<long>(total * inverseArea + 1e-10);
        out[x] = static_cast<uint8_t>(value);
        // The limit applies after averaging. In a 3 x 3 window of 128s, a single 80 gives 1104 / 9
        // = 122 and counts; a single 100 gives 124 and does not.
        if (value < 124) ++dust;
      }
    }
    return nullptr;
  });
  if (err) return err;
  // Added only once the tile has been written without error.
  m_nDustCount += dust;
  if (!PassProgress(done, total)) return nullptr;
  SwapImages();
  m_nState = kStateStartCompress;
  if (m_nDustCount == 0) {
    // The widened map has no shadow left: there is no dust.
    m_pImageA->Destroy();
    m_pImageA = nullptr;
    m_pCurrentMap = nullptr;
  }
  return nullptr;
}

IPlavexError* CFltDust::CDustDetector::CopyTile(long* done, long* total) {
  IPlavexError* err = m_walk.WriteTile(m_pImageB, [&](const PlavexRect& r, uint8_t* data, long rowBytes) -> IPlavexError* {
    CDustRowReader reader(m_pCurrentMap, kSlots);
    for (long y = r.top; y < r.bottom; ++y) {
      IPlavexError* e = reader.Read(y, r.left, r.right, data + (y - r.top) * rowBytes, CSourcePixelCursor::kEdgeClamp);
      if (e) return e;
    }
    return nullptr;
  });
  if (err || !PassProgress(done, total)) return err;
  SwapImages();
  // After the swap, B is the former image A; destroying it any earlier would lose the map just
  // written.
  m_pImageB->Destroy();
  m_pImageB = nullptr;
  m_nState = kStateStartCompress;
  return nullptr;
}
