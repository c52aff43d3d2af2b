/*
 * Presents a rectangle of the first source as an image of its own by shifting coordinates with the
 * crop's top-left corner. SetCrop and FilterSize maintain the rectangle and report size changes
 * downstream; the point and rectangle mappings, the size and ProcessTile all read it. Maps() is
 * the common switch: when the filter is disabled or passing through, coordinates stay as they are
 * and pixels are copied without a shift. ProcessTile works in two coordinate systems, output for
 * the tile and source for the grid cells, which differ by exactly that shift.
 */
#include "framework/display/CCropFilter.h"
#include "framework/base/ZrErrorCodes.h"

#include <algorithm>
#include <cstring>

namespace {

const long kSrc = CCropFilter::kFilterCode;

// Only {0, 0, 0, 0} stands for the whole source. Another empty rectangle, such as {5, 5, 5, 5}, is
// stored by SetCrop as a crop of size 0.
bool IsAllZero(const PlavexRect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

}  // namespace

CCropFilter::CCropFilter(IPlavexManager* manager) : CPlavexFilterBase(manager, 1), m_rcCrop{0, 0, 0, 0} {
  // Nothing is cropped until SetCrop gives a rectangle.
  m_bPassThrough = true;
}

long CCropFilter::GetFilterCode() const { return kFilterCode; }
const char* CCropFilter::GetFilterDescription() const { return "Crop Filter"; }

IPlavexError* CCropFilter::SetCrop(const PlavexRect& rect, bool notify) {
  const bool zero = IsAllZero(rect);
  if (!zero && (rect.right < rect.left || rect.bottom < rect.top)) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // The old size has to be taken before m_rcCrop is overwritten; the new size is filled in at the
  // end, after a zero rectangle has been resolved.
  IPlavexDataDestination::ChangeSize change = {m_rcCrop.right - m_rcCrop.left, m_rcCrop.bottom - m_rcCrop.top, 0, 0};
  m_rcCrop = rect;
  m_bDirty = true;
  if (m_nSources > 0 && m_ppSources && m_ppSources[0]) {
    long w = 0, h = 0;
    IPlavexError* err = m_ppSources[0]->GetSize(&w, &h);
    if (err) return PLAVEX_ADD(kSrc, err);
    // The zero form is replaced by real bounds, so GetCrop then returns the source's full
    // rectangle.
    if (zero) m_rcCrop = PlavexRect{0, 0, w, h};
    // A crop equal to the full source needs no mapping. For a 200 x 100 source, {0, 0, 200, 100}
    // passes through and {0, 0, 199, 100} does not.
    m_bPassThrough = CPlavexRect(m_rcCrop) == CPlavexRect(0, 0, w, h);
  } else {
    // With no source to compare against, any rectangle that is not all zero counts as a real crop.
    m_bPassThrough = zero;
  }
  if (!notify || !m_bEnabled) return nullptr;
  change.newWidth = m_rcCrop.right - m_rcCrop.left;
  change.newHeight = m_rcCrop.bottom - m_rcCrop.top;
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifySize, &change));
}

// ---------------------------------------------------------------------------
// Mappings: a shift by the crop's top-left corner.

IPlavexError* CCropFilter::FilterPoint(double* x, double* y, const IPlavexDataSource**, long) const {
  // Source to output: with the crop's corner at (10, 20), source point (15, 25) becomes (5, 5).
  // Nothing is clamped, so points left of or above the crop come out negative.
  if (Maps()) {
    *x -= m_rcCrop.left;
    *y -= m_rcCrop.top;
  }
  return nullptr;
}
IPlavexError* CCropFilter::FilterPoint(long* x, long* y, const IPlavexDataSource**, long) const {
  if (Maps()) {
    *x -= m_rcCrop.left;
    *y -= m_rcCrop.top;
  }
  return nullptr;
}
IPlavexError* CCropFilter::FilterRect(PlavexDblRect* rect, const IPlavexDataSource**, long) const {
  if (Maps()) {
    // Both edges move by the same amount, so the rectangle keeps its size and may reach beyond the
    // output image.
    rect->left -= m_rcCrop.left;
    rect->right -= m_rcCrop.left;
    rect->top -= m_rcCrop.top;
    rect->bottom -= m_rcCrop.top;
  }
  return nullptr;
}
IPlavexError* CCropFilter::FilterRect(PlavexRect* rect, const IPlavexDataSource**, long) const {
  if (Maps()) {
    rect->left -= m_rcCrop.left;
    rect->right -= m_rcCrop.left;
    rect->top -= m_rcCrop.top;
    rect->bottom -= m_rcCrop.top;
  }
  return nullptr;
}
IPlavexError* CCropFilter::DefilterPoint(double* x, double* y, const IPlavexDataSource**, long) const {
  // Output to source, the exact inverse of FilterPoint: (5, 5) goes back to (15, 25) for a corner
  // at (10, 20).
  if (Maps()) {
    *x += m_rcCrop.left;
    *y += m_rcCrop.top;
  }
  return nullptr;
}
IPlavexError* CCropFilter::DefilterPoint(long* x, long* y, const IPlavexDataSource**, long) const {
  if (Maps()) {
    *x += m_rcCrop.left;
    *y += m_rcCrop.top;
  }
  return nullptr;
}
IPlavexError* CCropFilter::DefilterRect(PlavexDblRect* rect, const IPlavexDataSource**, long) const {
  if (Maps()) {
    rect->left += m_rcCrop.left;
    rect->right += m_rcCrop.left;
    rect->top += m_rcCrop.top;
    rect->bottom += m_rcCrop.top;
  }
  return nullptr;
}
IPlavexError* CCropFilter::DefilterRect(PlavexRect* rect, const IPlavexDataSource**, long) const {
  if (Maps()) {
    rect->left += m_rcCrop.left;
    rect->right += m_rcCrop.left;
    rect->top += m_rcCrop.top;
    rect->bottom += m_rcCrop.top;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Geometry

IPlavexError* CCropFilter::GetFilteredSize(const IPlavexDataSource** sources, long count, long* width,
                                           long* height) const {
  if (!sources || count == 0) {
    sources = m_ppSources;
    count = m_nSources;
  }
  const IPlavexDataSource* first;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = first->GetSize(width, height);
  if (err) return PLAVEX_ADD(kSrc, err);
  // Only the crop's size is limited, not its position. A crop from 150 to 250 on a source 200 wide
  // still reports 100 columns, and ProcessTile fills the last 50 with zero; on a source 80 wide it
  // reports 80.
  if (Maps()) {
    *width = std::min(*width, m_rcCrop.right - m_rcCrop.left);
    *height = std::min(*height, m_rcCrop.bottom - m_rcCrop.top);
  }
  return nullptr;
}

IPlavexError* CCropFilter::FilterSize(const IPlavexDataSource*, IPlavexDataDestination::ChangeSize* change) {
  if (!change) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  m_bDirty = true;
  // Without a mapping the output size is the source's, so the change goes on unaltered.
  if (!Maps()) return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifySize, change));
  // The crop keeps its size where the new image allows and is pushed up and
  // left to stay inside.
  const long cw = m_rcCrop.right - m_rcCrop.left, ch = m_rcCrop.bottom - m_rcCrop.top;
  const long W = change->newWidth, H = change->newHeight;
  // The inner minimum pushes the crop back from the far edge, the outer maximum stops it at 0. A
  // crop 100 wide at left 60 moves to 20 when the new width is 120; at a new width of 80 it starts
  // at 0 and is cut to 80 columns.
  long left = std::max(0L, std::min(m_rcCrop.left, W - cw));
  long top = std::max(0L, std::min(m_rcCrop.top, H - ch));
  m_rcCrop = PlavexRect{left, top, left + std::min(cw, W), top + std::min(ch, H)};
  // cw and ch still hold the size from before the adjustment, so downstream hears of the crop's
  // old and new size, not the source's.
  IPlavexDataDestination::ChangeSize sent = {cw, ch, m_rcCrop.right - m_rcCrop.left, m_rcCrop.bottom - m_rcCrop.top};
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifySize, &sent));
}

// ---------------------------------------------------------------------------
// Pixels

IPlavexError* CCropFilter::GenerateTile(IPlavexTile* tile, const IPlavexDataSource** sources, long count) {
  CProcessInfo* info = nullptr;
  // A null info tells ProcessTile to use the connected sources; an info object is made only when
  // the caller supplies its own.
  if (sources && count > 0) {
    try {
      info = new CProcessInfo(sources, count, nullptr);
    } catch (const std::bad_alloc&) {
      return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    }
  }
  IPlavexError* err = ProcessTile(tile, info);
  // Released on success and on failure alike, before the error is passed on.
  if (info) info->Destroy();
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CCropFilter::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  const IPlavexDataSource** sources = m_ppSources;
  long count = m_nSources;
  if (info) {
    sources = info->GetSources();
    count = info->GetSourceCount();
  }
  PlavexRect area;
  if (!tile->GetInvalidRect(&area)) return nullptr;

  // The shift from output to source coordinates. It is 0 when nothing is mapped, so the same copy
  // code serves both cases.
  const long offX = Maps() ? m_rcCrop.left : 0, offY = Maps() ? m_rcCrop.top : 0;
  CPlavexRect srcRect(area);
  srcRect.Offset(offX, offY);

  const IPlavexDataSource* first;
  PlavexRect tileRect;
  long sw = 0, sh = 0, colorSpace = 0, tileRowBytes = 0;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (!err) err = tile->GetRect(&tileRect);
  if (!err) err = first->GetSize(&sw, &sh);
  if (!err) err = first->GetColorSpace(&colorSpace);
  if (!err) err = tile->GetRowBytes(&tileRowBytes);
  if (err) return PLAVEX_ADD(kSrc, err);

  void* data = nullptr;
  if ((err = tile->Lock(&data, nullptr)) != nullptr) return PLAVEX_ADD(kSrc, err);
  const long bits = IPlavexDataSource::GetBitsPerPixel(colorSpace);
  // Pixels of less than a byte have bpp 0, so byte arithmetic cannot be used for them and they go
  // through CPixelBitPtr one level lower.
  const bool packed = bits < 8;
  const long bpp = bits / 8;
  CPixelBitPtr out(data, 0, colorSpace, tileRowBytes);
  out.Move(area.left - tileRect.left, area.top - tileRect.top);

  // Pixels of the area that have no source pixel get the fill value 0.
  CPlavexRect inside = srcRect.Intersect(CPlavexRect(0, 0, sw, sh));
  // The whole area is cleared when any part of it lies outside the source; the copy below then
  // overwrites the part that has pixels. This must stay ahead of the copy.
  if (inside != srcRect) {
    const long n = area.right - area.left;
    for (long y = area.top; y < area.bottom; ++y) {
      CPixelBitPtr o = out.OffsetY(y - area.top);
      if (packed) {
        for (long i = 0; i < n; ++i, o.IncX()) o.SetPixel(0);
      } else {
        std::memset(o.GetPtr(), 0, static_cast<size_t>(n * bpp));
      }
    }
  }

  // An area entirely outside the source is finished after the fill, and no source tile is
  // requested.
  if (!inside.IsEmpty()) {
    IPlavexTileGrid* grid = nullptr;
    if ((err = first->MapRect(&grid, inside)) == nullptr) {
      const long rows = grid->GetRows(), columns = grid->GetColumns();
      for (long gr = 0; gr < rows && !err; ++gr) {
        for (long gc = 0; gc < columns && !err; ++gc) {
          void* cell = nullptr;
          PlavexRect tl, clip;
          long cellRowBytes = 0;
          // A failed lock leaves the loop at once, because there is nothing to unlock for this
          // cell; err then ends the outer loop as well.
          if ((err = first->LockTile(&cell, &tl, &clip, &cellRowBytes, grid, gc, gr, nullptr)) != nullptr) break;
          const long n = clip.right - clip.left;
          for (long y = clip.top; y < clip.bottom; ++y) {
            CPixelBitPtr from(cell, 0, colorSpace, cellRowBytes);
            // clip and tl are both in source coordinates, so their difference is the position
            // within the locked cell.
            from.Move(clip.left - tl.left, y - tl.top);
            CPixelBitPtr to(data, 0, colorSpace, tileRowBytes);
            // Source to output to tile position: with offX 10 and a tile starting at 256, source
            // column 300 lands in tile column 300 - 10 - 256 = 34.
            to.Move(clip.left - offX - tileRect.left, y - offY - tileRect.top);
            if (packed) {
              from.CopyPixelsTo(to, n);
            } else {
              CPixelPtr f(from.GetPtr(), colorSpace, cellRowBytes);
              f.CopyPixelsTo(CPixelPtr(to.GetPtr(), colorSpace, tileRowBytes), n);
            }
          }
          // Every locked cell is unlocked before the next one; an error here stops both loops.
          err = first->UnlockTile(grid, gc, gr);
        }
      }
      // Released after the loops however they ended, since each lock and unlock needs the grid.
      grid->Release();
    }
  }

  // The output tile is unlocked on every path after the lock, and Validate is called only if the
  // copy and the unlock both succeeded.
  IPlavexError* unlockErr = tile->Unlock();
  if (err) {
    err = PLAVEX_ADD(kSrc, err);
    if (unlockErr) err = IPlavexError::AddWorker(err, kSrc, __LINE__, unlockErr);
    return err;
  }
  if (unlockErr) return PLAVEX_ADD(kSrc, unlockErr);
  return PLAVEX_ADD(kSrc, tile->Validate());
}
