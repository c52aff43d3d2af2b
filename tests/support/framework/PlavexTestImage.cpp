/*
 * Creates framework managers and images for tests and copies image pixels back out. MakeImage
 * fills a whole buffer in memory and hands it over in one SetData call, while ReadImage gathers
 * the pixels tile by tile. Both use the same aligned row length and bit packing, so a pattern
 * written by one can be checked against the other. Errors are consumed at once through Failed,
 * which leaves callers with only a null or empty result.
 */
#include "support/framework/PlavexTestImage.h"

namespace zrtest {

IPlavexManager* MakeManager(long tileSize) {
  IPlavexManager* manager = nullptr;
  IPlavexError* err;
  if (tileSize == IPlavexManager::kDefaultTileSize)
    err = IPlavexManager::CreateManager(&manager, PlavexFile(), 64u << 20, 65520, 0);
  else
    err = IPlavexManager::CreateManagerWithTileSize(&manager, PlavexFile(), 64u << 20, tileSize);
  if (err) {
    err->Release();
    return nullptr;
  }
  return manager;
}

IPlavexImage* MakeImage(IPlavexManager* manager, long width, long height, long colorSpace,
                        const PixelFill& fill) {
  IPlavexImage* image = nullptr;
  if (!manager || Failed(manager->CreateImage(&image, IPlavexImage::kUsagePlain))) return nullptr;
  if (Failed(image->SetSize(width, height)) || Failed(image->SetColorSpace(colorSpace))) {
    // The half-made image is destroyed here, since the caller only gets null.
    image->Destroy();
    return nullptr;
  }
  long bits = IPlavexDataSource::GetBitsPerPixel(colorSpace);
  long rowBytes = IPlavexDataSource::GetAlignedRowBytes(width, colorSpace);
  std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * height, 0);
  for (long y = 0; y < height; ++y) {
    uint8_t* row = rows.data() + static_cast<size_t>(y) * rowBytes;
    for (long x = 0; x < width; ++x) {
      // Zeroed for each pixel, so bytes that fill leaves alone, or an empty fill, give 0.
      uint8_t px[16] = {0};
      if (fill) fill(x, y, px);
      if (bits >= 8) {
        for (long i = 0; i < bits / 8; ++i) row[x * (bits / 8) + i] = px[i];
      } else {
        // Packed pixels run from the high bit down. At 1 bit per pixel, x = 10 gives bit 10, byte
        // 1 and shift 8 - 1 - 2 = 5.
        long bit = x * bits;
        long shift = 8 - bits - (bit & 7);
        uint8_t mask = static_cast<uint8_t>((1u << bits) - 1u);
        row[bit >> 3] = static_cast<uint8_t>((row[bit >> 3] & ~(mask << shift)) | ((px[0] & mask) << shift));
      }
    }
  }
  PlavexRect whole = {0, 0, width, height};
  if (Failed(image->SetData(rows.data(), rowBytes, whole))) {
    image->Destroy();
    return nullptr;
  }
  return image;
}

std::vector<uint8_t> ReadImage(const IPlavexDataSource* source, long* rowBytes) {
  std::vector<uint8_t> out;
  long width = 0, height = 0, colorSpace = 0, tileSize = 0, tileRowBytes = 0;
  if (!source || Failed(source->GetSize(&width, &height)) || Failed(source->GetColorSpace(&colorSpace)) ||
      Failed(source->GetTileSize(&tileSize)) || Failed(source->GetRowBytes(&tileRowBytes)))
    return out;
  long bits = IPlavexDataSource::GetBitsPerPixel(colorSpace);
  long stride = IPlavexDataSource::GetAlignedRowBytes(width, colorSpace);
  // Set before any tile is locked, so it can hold a row length even when the result is empty.
  if (rowBytes) *rowBytes = stride;
  out.assign(static_cast<size_t>(stride) * height, 0);
  // Through the tile locks, as a destination reads a source.
  for (long row = 0; row * tileSize < height; ++row) {
    for (long column = 0; column * tileSize < width; ++column) {
      void* data = nullptr;
      // out already has its full size here, so a new empty vector is returned to signal the
      // failure.
      if (Failed(source->LockTile(&data, column, row, nullptr))) return std::vector<uint8_t>();
      const uint8_t* tile = static_cast<const uint8_t*>(data);
      long x0 = column * tileSize, y0 = row * tileSize;
      // Tiles at the right and bottom edges can reach past the image; the second test stops at its
      // border.
      for (long y = y0; y < y0 + tileSize && y < height; ++y) {
        const uint8_t* src = tile + (y - y0) * tileRowBytes;
        uint8_t* dst = out.data() + static_cast<size_t>(y) * stride;
        for (long x = x0; x < x0 + tileSize && x < width; ++x) {
          long sx = x - x0;
          if (bits >= 8) {
            for (long i = 0; i < bits / 8; ++i) dst[x * (bits / 8) + i] = src[sx * (bits / 8) + i];
          } else {
            // Source and target bits are counted apart, because the source restarts at each tile
            // and the target runs along the whole row.
            long sb = sx * bits, db = x * bits;
            uint8_t mask = static_cast<uint8_t>((1u << bits) - 1u);
            uint8_t v = static_cast<uint8_t>((src[sb >> 3] >> (8 - bits - (sb & 7))) & mask);
            long shift = 8 - bits - (db & 7);
            dst[db >> 3] = static_cast<uint8_t>((dst[db >> 3] & ~(mask << shift)) | (v << shift));
          }
        }
      }
      if (Failed(source->UnlockTile(column, row))) return std::vector<uint8_t>();
    }
  }
  return out;
}

bool Failed(IPlavexError* err) {
  if (!err) return false;
  err->Release();
  return true;
}

long ErrorCode(IPlavexError* err) {
  if (!err) return 0;
  // The code must be read before Release, as the chain may be gone afterwards.
  long code = err->GetCode();
  err->Release();
  return code;
}

}  // namespace zrtest
