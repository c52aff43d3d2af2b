/*
 * Moves samples between tiled images and packed row-major buffers, one function for each
 * direction. Both first fetch the tile geometry, then lock a tile, transfer its clipped rows and
 * unlock it before going on to the next. An error ends the walk at once, so the buffer or image
 * may then be partly filled.
 */
#include "develop/compactraw/ZrCompactTransfer.h"

#include <cstring>

#include "develop/compactraw/ZrWidenSamples.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

// Rounds up so that a partial tile counts: 100 samples in tiles of 64 give (100 + 63) / 64 = 2.
long TileCount(long size, long tile) { return (size + tile - 1) / tile; }

// Tile size and row bytes, the rows holding at least a tile of pixelBytes.
IPlavexError* TileGeometry(const IPlavexImage* image, long pixelBytes, long* tile, long* rowBytes, long source) {
  IPlavexError* err = image->GetTileSize(tile);
  if (!err) err = image->GetRowBytes(rowBytes);
  if (err) return PLAVEX_ADD(source, err);
  // A tile size of zero would make TileCount divide by zero, and shorter rows would let the row
  // copies run past the end of a row.
  if (*tile <= 0 || *rowBytes < *tile * pixelBytes) return PLAVEX_NEW(source, 0, zrerr::kBadArgument);
  return nullptr;
}

}  // namespace

IPlavexError* ZrCopySamplesIn(const IPlavexImage* source, long width, long height, uint16_t* buffer,
                              long errorSource) {
  long tile = 0, rowBytes = 0;
  IPlavexError* err = TileGeometry(source, 2, &tile, &rowBytes, errorSource);
  if (err) return err;
  const long rowsOfTiles = TileCount(height, tile), columnsOfTiles = TileCount(width, tile);
  for (long row = 0; row < rowsOfTiles; ++row) {
    for (long column = 0; column < columnsOfTiles; ++column) {
      void* data = nullptr;
      if ((err = source->LockTile(&data, column, row, nullptr))) return PLAVEX_ADD(errorSource, err);
      const long x = column * tile, y0 = row * tile;
      // Clips the last column: with width 100 and tile 64, column 1 starts at x = 64 and takes 36
      // samples.
      const long n = width - x < tile ? width - x : tile;
      const long rows = height - y0 < tile ? height - y0 : tile;
      const uint8_t* src = static_cast<const uint8_t*>(data);
      for (long r = 0; r < rows; ++r) {
        std::memcpy(buffer + static_cast<size_t>(y0 + r) * width + x, src + r * rowBytes, 2 * static_cast<size_t>(n));
      }
      if ((err = source->UnlockTile(column, row))) return PLAVEX_ADD(errorSource, err);
    }
  }
  return nullptr;
}

IPlavexError* ZrWidenRgbOut(IPlavexImage* image, const uint16_t* rgb, long width, long height, long errorSource) {
  long tile = 0, rowBytes = 0;
  IPlavexError* err = TileGeometry(image, 6, &tile, &rowBytes, errorSource);
  if (err) return err;
  const long rowsOfTiles = TileCount(height, tile), columnsOfTiles = TileCount(width, tile);
  for (long row = 0; row < rowsOfTiles; ++row) {
    for (long column = 0; column < columnsOfTiles; ++column) {
      IPlavexTile* t = nullptr;
      void* data = nullptr;
      if ((err = image->GetTile(column, row, &t))) return PLAVEX_ADD(errorSource, err);
      if ((err = t->Lock(&data, nullptr))) return PLAVEX_ADD(errorSource, err);
      const long x = column * tile, y0 = row * tile;
      const long n = width - x < tile ? width - x : tile;
      const long rows = height - y0 < tile ? height - y0 : tile;
      uint8_t* dst = static_cast<uint8_t*>(data);
      for (long r = 0; r < rows; ++r) {
        // The buffer index counts samples, three to a pixel, while rowBytes steps through the tile
        // in bytes.
        ZrWidenSamples(rgb + (static_cast<size_t>(y0 + r) * width + x) * 3,
                       reinterpret_cast<uint16_t*>(dst + r * rowBytes), 3 * static_cast<size_t>(n));
      }
      err = t->SetValid(true);
      // The tile is unlocked even when SetValid failed, so no lock is left behind; of two errors
      // the first is returned and the second released.
      IPlavexError* unlockErr = t->Unlock();
      if (err && unlockErr) unlockErr->Release();
      if (err || unlockErr) return PLAVEX_ADD(errorSource, err ? err : unlockErr);
    }
  }
  return nullptr;
}
