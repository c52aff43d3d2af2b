// Row walk shared by the per-pixel display filters: maps an area of the
// output tile on the source, locks the source tiles under it one grid cell at
// a time and hands every clipped row to a functor together with the matching
// row of the output tile.
#pragma once
#include "plavex/Plavex.h"

namespace zrdisplay {

// fn(const BYTE* src, BYTE* dst, long x, long y, long count): count pixels of
// row y starting at column x. dst points into the output tile whose top-left
// pixel is (dstRect.left, dstRect.top). Errors carry errSource.
template <class RowFn>
IPlavexError* ForEachSourceRow(const IPlavexDataSource* source, const PlavexRect& area, long srcBytesPerPixel,
                               BYTE* dstData, const PlavexRect& dstRect, long dstRowBytes,
                               long dstBytesPerPixel, long errSource, RowFn fn) {
  IPlavexTileGrid* grid = nullptr;
  IPlavexError* err = source->MapRect(&grid, area);
  if (err) return IPlavexError::Add(nullptr, errSource, __LINE__, err);
  for (long r = 0; r < grid->GetRows() && !err; ++r) {
    for (long c = 0; c < grid->GetColumns() && !err; ++c) {
      void* data = nullptr;
      PlavexRect tileRect, clip;
      long rowBytes = 0;
      err = source->LockTile(&data, &tileRect, &clip, &rowBytes, grid, c, r, nullptr);
      if (err) {
        err = IPlavexError::Add(nullptr, errSource, __LINE__, err);
        break;
      }
      const BYTE* base = static_cast<const BYTE*>(data);
      long count = clip.right - clip.left;
      for (long y = clip.top; y < clip.bottom && count > 0; ++y) {
        const BYTE* src = base + (y - tileRect.top) * rowBytes + (clip.left - tileRect.left) * srcBytesPerPixel;
        BYTE* dst = dstData + (y - dstRect.top) * dstRowBytes + (clip.left - dstRect.left) * dstBytesPerPixel;
        fn(src, dst, clip.left, y, count);
      }
      IPlavexError* unlock = source->UnlockTile(grid, c, r);
      if (unlock) err = IPlavexError::Add(nullptr, errSource, __LINE__, unlock);
    }
  }
  grid->Release();
  return err;
}

// The invalid part of a tile clipped to the tile's rectangle; false when
// nothing is to be done.
inline bool TileWork(IPlavexTile* tile, PlavexRect* area) {
  if (!tile->GetInvalidRect(area)) return false;
  return area->right > area->left && area->bottom > area->top;
}

}  // namespace zrdisplay
