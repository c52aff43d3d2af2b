/*
 * Maps a region of a data source to a grid of tiles and copies each tile's share into a packed
 * buffer. Tiles are visited row by row, and each is locked, checked, copied and unlocked before
 * the next. The first error or non-zero step answer ends the delivery, and the byte count then
 * covers the tiles copied so far.
 */
#include "filelib/ZrflRegionDelivery.h"

#include <cstring>

#include "filelib/core/MapPlavexError.h"
#include "framework/base/ZrErrorCodes.h"

void CopyRows(uint8_t* destination, const uint8_t* source, uint32_t destinationStride, uint32_t rows,
              uint32_t bytesPerRow, uint32_t sourceStride) {
  for (uint32_t y = 0; y < rows; ++y) {
    std::memcpy(destination, source, bytesPerRow);
    destination += destinationStride;
    source += sourceStride;
  }
}

bool ZrflRegionInside(const PlavexRect& region, long width, long height) {
  return region.left >= 0 && region.top >= 0 && region.left < region.right && region.top < region.bottom &&
         region.right <= width && region.bottom <= height;
}

namespace {

// Releases a tile grid when the holder goes.
struct GridHolder {
  IPlavexTileGrid* grid = nullptr;
  ~GridHolder() {
    if (grid) grid->Release();
  }
};

// Unlike ZrflRegionInside, this accepts an empty inner rectangle, so a tile with nothing to
// deliver is no failure.
bool Within(const PlavexRect& inner, const PlavexRect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom && inner.left <= inner.right && inner.top <= inner.bottom;
}

}  // namespace

int32_t ZrflDeliverRegion(const IPlavexDataSource* source, const PlavexRect& region, uint32_t pixelBytes,
                          uint8_t* buffer, uint32_t* written, const ZrflTileStep& step,
                          uint32_t* tileCount) {
  *written = 0;
  if (tileCount) *tileCount = 0;
  if (region.right <= region.left || region.bottom <= region.top || pixelBytes == 0) return kZrflBadParameter;
  // The region's bytes must be addressable in one buffer of this process.
  const uint64_t stride = static_cast<uint64_t>(region.right - region.left) * pixelBytes;
  // The product is formed in 64 bits, and the limit lets the stride and byte count fit 32 bits
  // later. 65536 x 65536 pixels of one byte come to 4294967296 and are refused.
  if (stride * static_cast<uint64_t>(region.bottom - region.top) > 0xFFFFFFFFull) return kZrflBadParameter;
  // The holder releases the grid on every return path below.
  GridHolder holder;
  IPlavexError* err = source->MapRect(&holder.grid, region);
  if (err) return TakeMappedError(&err);
  if (!holder.grid) return kZrflFailed;
  const IPlavexTileGrid* grid = holder.grid;
  const long columns = grid->GetColumns();
  const long rows = grid->GetRows();
  const uint32_t count = static_cast<uint32_t>(columns * rows);
  if (tileCount) *tileCount = count;
  uint32_t k = 0;
  for (long row = 0; row < rows; ++row) {
    for (long column = 0; column < columns; ++column, ++k) {
      if (step) {
        // Asked before the tile is locked, so stopping here leaves no lock behind.
        int32_t answer = step(k, count);
        if (answer != 0) return answer;
      }
      void* data = nullptr;
      PlavexRect tileRect = {0, 0, 0, 0};
      PlavexRect clip = {0, 0, 0, 0};
      long rowBytes = 0;
      err = source->LockTile(&data, &tileRect, &clip, &rowBytes, grid, column, row, nullptr);
      if (err) {
        // The code is read and the chain mapped before Release, after which the error must not be
        // touched.
        long code = err->GetCode();
        ZrflResult r = code == zrerr::kTileMemory ? kZrflOutOfMemory : MapPlavexErrorChain(err);
        err->Release();
        return r;
      }
      ZrflResult r = kZrflOk;
      // The tile data start at the tile's top-left pixel; only the part of
      // the tile inside the region is copied, to its place in the buffer.
      if (!data || !Within(clip, region) || !Within(clip, tileRect) || rowBytes <= 0 ||
          static_cast<uint64_t>(clip.right - tileRect.left) * pixelBytes > static_cast<uint64_t>(rowBytes)) {
        r = kZrflFailed;
      } else {
        const uint32_t width = static_cast<uint32_t>(clip.right - clip.left);
        const uint32_t height = static_cast<uint32_t>(clip.bottom - clip.top);
        // With 3-byte pixels, a region starting at (280, 10), a tile at (256, 0) and a clip at
        // (300, 10), reading starts 10 rows and 132 bytes into the tile and writing 60 bytes into
        // the buffer.
        const uint8_t* from = static_cast<const uint8_t*>(data) +
                              static_cast<size_t>(clip.top - tileRect.top) * static_cast<size_t>(rowBytes) +
                              static_cast<size_t>(clip.left - tileRect.left) * pixelBytes;
        uint8_t* to = buffer + static_cast<size_t>(clip.top - region.top) * stride +
                      static_cast<size_t>(clip.left - region.left) * pixelBytes;
        CopyRows(to, from, static_cast<uint32_t>(stride), height, width * pixelBytes,
                 static_cast<uint32_t>(rowBytes));
        *written += width * height * pixelBytes;
      }
      // The tile is unlocked even when its check failed. That failure is then the result, and an
      // unlock error is only released.
      err = source->UnlockTile(grid, column, row);
      if (r != kZrflOk) {
        ReleaseError(&err);
        return r;
      }
      if (err) return TakeMappedError(&err);
    }
  }
  return kZrflOk;
}
