// Framework defaults and helpers of IPlavexDataSource.
#include "plavex/IPlavexDataSource.h"
#include "plavex/PlavexColorSpace.h"

#include <climits>
#include <cstring>

#include "CPlavexGraph.h"

// Both macros expand __LINE__ where they are used, so the error records the failing check;
// SRC_WRAP also passes on the error it was given.
#define SRC_ERR(code) IPlavexError::Add(nullptr, PLAVEX_SOURCE_FRAMEWORK, __LINE__, 0, (code))
#define SRC_WRAP(err) IPlavexError::Add(nullptr, PLAVEX_SOURCE_FRAMEWORK, __LINE__, (err))

IPlavexDataSource::~IPlavexDataSource() { CPlavexGraph::Instance().DropSource(this); }

IPlavexError* IPlavexDataSource::PlavexAddDataDestinationCheck(IPlavexDataDestination*) {
  return nullptr;
}
IPlavexError* IPlavexDataSource::PlavexRemoveDataDestinationCheck(IPlavexDataDestination*) {
  return nullptr;
}
IPlavexError* IPlavexDataSource::PlavexAddedDataDestination(IPlavexDataDestination*) {
  return nullptr;
}
IPlavexError* IPlavexDataSource::PlavexRemovedDataDestination(IPlavexDataDestination*) {
  return nullptr;
}

// Validates geometry and colour space before locking, so those early returns have no tile to
// unlock and leave *pixel untouched.
IPlavexError* IPlavexDataSource::GetPixel(long x, long y, PlavexPixel* pixel) const {
  if (!pixel) return SRC_ERR(kPlavexErrParameter);
  long width = 0, height = 0, colorSpace = 0, tileSize = 0, rowBytes = 0;
  if (IPlavexError* e = GetSize(&width, &height)) return SRC_WRAP(e);
  if (IPlavexError* e = GetColorSpace(&colorSpace)) return SRC_WRAP(e);
  if (IPlavexError* e = GetTileSize(&tileSize)) return SRC_WRAP(e);
  // The tileSize test also protects the divisions below from zero.
  if (x < 0 || y < 0 || x >= width || y >= height || tileSize <= 0)
    return SRC_ERR(kPlavexErrParameter);
  long bpp = GetBitsPerPixel(colorSpace);
  // Packed pixels of 1, 2 or 4 bits, or whole bytes that fit the record.
  bool packed = bpp == 1 || bpp == 2 || bpp == 4;
  // 48 bits (three channels of 16) pass if the record holds 6 bytes; 12 bits fail both tests.
  bool whole = bpp >= 8 && bpp % 8 == 0 && bpp <= PlavexPixel::kMaxBytes * 8;
  if (!packed && !whole) return SRC_ERR(kPlavexErrColorSpace);
  if (IPlavexError* e = GetRowBytes(&rowBytes)) return SRC_WRAP(e);
  // With 256-pixel tiles, x = 300 falls in column 1, at pixel 44 within the tile.
  long column = x / tileSize, row = y / tileSize;
  void* data = nullptr;
  if (IPlavexError* e = LockTile(&data, column, row, nullptr)) return SRC_WRAP(e);
  std::memset(pixel, 0, sizeof *pixel);
  pixel->colorSpace = colorSpace;
  // A source may succeed without locking a tile that has no data (the pixel
  // then reads as 0); only a handed-out buffer is unlocked again.
  if (!data) return nullptr;
  {
    // The factors are widened before multiplying, so the offset is computed in size_t and not in
    // long.
    const uint8_t* line = static_cast<const uint8_t*>(data) + (size_t)(y - row * tileSize) * (size_t)rowBytes;
    // Offset within the tile's row: pixel 44 at 24 bits starts at bit 1056, which is byte 132.
    long bit = (x - column * tileSize) * bpp;
    if (bpp >= 8) {
      std::memcpy(pixel->data, line + bit / 8, (size_t)(bpp / 8));
    } else {
      // The leftmost pixel sits in the highest bits. At 2 bits per pixel, pixel 1 has bit = 2, so
      // the shift is 4 and the mask 3. Packed sizes divide 8, so a pixel never straddles two
      // bytes.
      int shift = 8 - (int)(bit % 8) - (int)bpp;
      pixel->data[0] = (uint8_t)((line[bit / 8] >> shift) & ((1 << bpp) - 1));
    }
  }
  // A failed unlock is reported even though *pixel is already filled in.
  if (IPlavexError* e = UnlockTile(column, row)) return SRC_WRAP(e);
  return nullptr;
}

IPlavexError* IPlavexDataSource::GetSize(long* width, long* height) const {
  if (!width || !height) return SRC_ERR(kPlavexErrParameter);
  if (IPlavexError* e = GetWidth(width)) return SRC_WRAP(e);
  if (IPlavexError* e = GetHeight(height)) return SRC_WRAP(e);
  return nullptr;
}

// The stride comes from the full tile size, not from the image width; *rowBytes is written only on
// success.
IPlavexError* IPlavexDataSource::GetRowBytes(long* rowBytes) const {
  if (!rowBytes) return SRC_ERR(kPlavexErrParameter);
  long tileSize = 0, colorSpace = 0;
  if (IPlavexError* e = GetTileSize(&tileSize)) return SRC_WRAP(e);
  if (IPlavexError* e = GetColorSpace(&colorSpace)) return SRC_WRAP(e);
  long rb = GetAlignedRowBytes(tileSize, colorSpace);
  if (rb <= 0) return SRC_ERR(kPlavexErrColorSpace);
  *rowBytes = rb;
  return nullptr;
}

// If GetRotation fails, *flip may already have been set, so use neither value after an error.
IPlavexError* IPlavexDataSource::GetTransform(bool* flip, double* rotation) const {
  if (!flip || !rotation) return SRC_ERR(kPlavexErrParameter);
  if (IPlavexError* e = GetFlip(flip)) return SRC_WRAP(e);
  if (IPlavexError* e = GetRotation(rotation)) return SRC_WRAP(e);
  return nullptr;
}

long IPlavexDataSource::GetBitsPerPixel(long colorSpace) {
  const uint32_t cs = (uint32_t)colorSpace;
  return (long)plavex::ColorSpaceBits(cs) * (long)plavex::ColorSpaceChannels(cs);
}

long IPlavexDataSource::GetAlignedRowBytes(long width, long colorSpace) {
  long bpp = GetBitsPerPixel(colorSpace);
  if (bpp <= 0 || width < 0) return 0;
  // Rounds up to whole 4-byte words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
  // 16 bytes. The product is taken in long long because long may have only 32 bits.
  long long bytes = ((long long)width * bpp + 31) / 32 * 4;
  // Zero reports a row too long for long, as it does an unknown colour space; GetRowBytes turns it
  // into an error.
  if (bytes > LONG_MAX) return 0;
  return (long)bytes;
}
