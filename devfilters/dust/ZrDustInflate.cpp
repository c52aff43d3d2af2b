/*
 * Decompresses a zlib stream of pixel rows into a newly created image. InflateToImage checks the
 * arguments, has ShapeImage configure the image and report its tile size, and hands the compressed
 * bytes to the block list. InflateBands then fills the image through one reused buffer, a tile
 * height of rows at a time.
 */
#include "devfilters/dust/ZrDustInflate.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <new>

#include "devfilters/dust/ZrDustErrors.h"

namespace zrdust {

// zlib's inflateInit_ compares only the first character with its own version, besides the
// structure size, so a 1.x library accepts it.
const char kZlibVersion[] = "1.1.4";

namespace {

// Configures the new image and reads its tile size.
IPlavexError* ShapeImage(IPlavexImage* image, long width, long height, long colorSpace, double resolution,
                         bool flip, double rotation, long* tileSize) {
  IPlavexError* err;
  if ((err = image->SetSize(width, height)) != nullptr) return DUST_ADD(err);
  if ((err = image->SetColorSpace(colorSpace)) != nullptr) return DUST_ADD(err);
  if ((err = image->SetResolution(resolution)) != nullptr) return DUST_ADD(err);
  if ((err = image->SetTransform(flip, rotation, false)) != nullptr) return DUST_ADD(err);
  if ((err = image->GetTileSize(tileSize)) != nullptr) return DUST_ADD(err);
  // The tile size is the row step of the band loop, which would not advance on zero.
  if (*tileSize <= 0) return DUST_FAIL(zrerr::kBadArgument);
  return nullptr;
}

// Inflates the stream band by band into image.
IPlavexError* InflateBands(IPlavexImage* image, const uint8_t* data, long length, long width, long rowBytes,
                           long height, long tileSize, uint8_t* band) {
  z_stream zs;
  // Null allocator fields make zlib use its default ones.
  std::memset(&zs, 0, sizeof zs);
  int rc = inflateInit_(&zs, kZlibVersion, static_cast<int>(sizeof(z_stream)));
  if (rc != Z_OK) return DUST_ZLIB_FAIL(rc);
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(length);

  IPlavexError* err = nullptr;
  // With 300 rows and a tile size of 128 the bands hold 128, 128 and 44 rows. The zlib state
  // carries over, so bands must be inflated in order.
  for (long bottom = 0; bottom < height && !err;) {
    // The last band asks only for the rows that are left.
    const long rows = height - bottom < tileSize ? height - bottom : tileSize;
    const uInt want = static_cast<uInt>(rows * rowBytes);
    zs.next_out = band;
    zs.avail_out = want;
    rc = inflate(&zs, Z_SYNC_FLUSH);
    if (rc == Z_OK || rc == Z_STREAM_END) {
      // A stream that ends, or whose input runs out, before the band is full
      // is cut short.
      if (zs.avail_out != 0) err = DUST_FAIL(zrerr::kNoSource);
    } else {
      err = DUST_ZLIB_FAIL(rc);
    }
    if (err) break;
    // The stream ended exactly on a band's edge with rows still to come, which the check for a
    // full band cannot notice.
    if (rc == Z_STREAM_END && bottom + rows < height) {
      err = DUST_FAIL(zrerr::kNoSource);
      break;
    }
    const PlavexRect r = {0, bottom, width, bottom + rows};
    if ((err = image->SetData(band, rowBytes, r)) != nullptr) err = DUST_ADD(err);
    bottom += rows;
  }
  // Reached on every way out of the loop to free zlib's state; its result counts only if nothing
  // failed earlier.
  rc = inflateEnd(&zs);
  if (!err && rc != Z_OK) err = DUST_ZLIB_FAIL(rc);
  return err;
}

}  // namespace

// On success the caller receives the image and blocks has been given the compressed bytes, not the
// pixels. On failure the new image is destroyed, *image is null and blocks is cleared.
IPlavexError* InflateToImage(IPlavexImage** image, CDustBlockList* blocks, long length, const void* data,
                             IPlavexManager* manager, long width, long height, long colorSpace,
                             double resolution, bool flip, double rotation) {
  if (!image || !blocks || !manager || (length > 0 && !data) || length < 0) {
    if (image) *image = nullptr;
    if (blocks) blocks->Clear();
    return DUST_FAIL(zrerr::kBadArgument);
  }
  *image = nullptr;
  IPlavexImage* made = nullptr;
  IPlavexError* err = manager->CreateImage(&made, IPlavexImage::kUsagePlain);
  if (err) {
    blocks->Clear();
    return DUST_ADD(err);
  }
  long tileSize = 0;
  err = ShapeImage(made, width, height, colorSpace, resolution, flip, rotation, &tileSize);
  const int64_t rowBytes = static_cast<int64_t>(width) * (IPlavexDataSource::GetBitsPerPixel(colorSpace) / 8);
  const int64_t bandBytes = rowBytes * tileSize;
  std::unique_ptr<uint8_t[]> band;
  if (!err) {
    // Since the tile size is at least 1, this limit also keeps rowBytes and each band's byte count
    // within 32 bits for the casts that follow.
    if (rowBytes <= 0 || bandBytes > 0x7FFFFFFF) {
      err = DUST_FAIL(zrerr::kOutOfMemory);
    } else {
      band.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bandBytes)]);
      if (!band) err = DUST_FAIL(zrerr::kOutOfMemory);
    }
  }
  if (!err) err = blocks->Assign(static_cast<const uint8_t*>(data), length);
  if (!err)
    err = InflateBands(made, static_cast<const uint8_t*>(data), length, width, static_cast<long>(rowBytes),
                       height, tileSize, band.get());
  if (err) {
    made->Destroy();
    blocks->Clear();
    return err;
  }
  *image = made;
  return nullptr;
}

}  // namespace zrdust
