/*
 * Asks the source for the grid of tiles that covers a rectangle, then locks each tile in turn,
 * copies its clipped rows to their place in the packed buffer and unlocks it. Errors end the loop
 * early, and the grid holder cleans up on the way out.
 */
#include "readers/base/ZrReadSourceRect.h"

#include <cstring>

#include "framework/base/ZrErrorCodes.h"
#include "plavex/Plavex.h"

namespace {
// Releases the grid on every way out.
struct GridHolder {
  // MapRect fills this in; it stays null when the mapping yields no grid.
  IPlavexTileGrid* grid = nullptr;
  ~GridHolder() {
    if (grid) grid->Release();
  }
};
}  // namespace

IPlavexError* ZrReadSourceRect(const IPlavexDataSource* source, uint32_t bytesPerPixel,
                               const PlavexRect& rect, uint8_t* buffer, long errorSource) {
  // Tested before the arguments, so an empty rectangle succeeds even with a null source or buffer.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return nullptr;
  if (!source || !buffer || bytesPerPixel == 0) return PLAVEX_NEW(errorSource, 0, zrerr::kBadArgument);
  const uint64_t rowBytes = static_cast<uint64_t>(bytesPerPixel) * static_cast<uint64_t>(rect.right - rect.left);
  GridHolder holder;
  IPlavexError* err = source->MapRect(&holder.grid, rect);
  if (err) return PLAVEX_ADD(errorSource, err);
  if (!holder.grid) return PLAVEX_NEW(errorSource, 0, zrerr::kNoObject);
  const long rows = holder.grid->GetRows(), columns = holder.grid->GetColumns();
  for (long r = 0; r < rows; ++r) {
    for (long c = 0; c < columns; ++c) {
      void* data = nullptr;
      PlavexRect tile = {0, 0, 0, 0}, clip = {0, 0, 0, 0};
      long tileRowBytes = 0;
      // A tile whose lock failed is not unlocked; the tiles before it already have been.
      if ((err = source->LockTile(&data, &tile, &clip, &tileRowBytes, holder.grid, c, r, nullptr))) {
        return PLAVEX_ADD(errorSource, err);
      }
      // The clipped part must lie inside the tile and the rectangle.
      const bool inside = data && clip.left >= tile.left && clip.top >= tile.top && clip.right <= tile.right &&
                          clip.bottom <= tile.bottom && clip.left >= rect.left && clip.top >= rect.top &&
                          clip.right <= rect.right && clip.bottom <= rect.bottom && tileRowBytes > 0;
      if (inside) {
        // For 3 bytes per pixel, a rectangle starting at x = 100 and a tile ending at 128, n is
        // 84. The next tile's rows then start at byte 84 of each buffer row.
        const size_t n = static_cast<size_t>(bytesPerPixel) * static_cast<size_t>(clip.right - clip.left);
        for (long y = clip.top; y < clip.bottom; ++y) {
          const uint8_t* from = static_cast<const uint8_t*>(data) +
                                static_cast<size_t>(y - tile.top) * static_cast<size_t>(tileRowBytes) +
                                static_cast<size_t>(clip.left - tile.left) * bytesPerPixel;
          uint8_t* to = buffer + static_cast<size_t>(y - rect.top) * rowBytes +
                        static_cast<size_t>(clip.left - rect.left) * bytesPerPixel;
          std::memcpy(to, from, n);
        }
      }
      // Unlocking comes before the result of the check is reported, so a tile with a bad clip does
      // not stay locked. Its unlock error is released because the bad rectangle is what the caller
      // gets.
      IPlavexError* unlockErr = source->UnlockTile(holder.grid, c, r);
      if (!inside) {
        if (unlockErr) unlockErr->Release();
        return PLAVEX_NEW(errorSource, 0, zrerr::kBadRect);
      }
      if (unlockErr) return PLAVEX_ADD(errorSource, unlockErr);
    }
  }
  return nullptr;
}
