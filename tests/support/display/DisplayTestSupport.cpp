#include "support/display/DisplayTestSupport.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace zrtest {

namespace {

bool Fails(IPlavexError* err) {
  if (!err) return false;
  err->Release();
  return true;
}

}  // namespace

std::vector<uint8_t> ReadImageShuffled(const IPlavexDataSource* source, unsigned seed, long* rowBytes) {
  std::vector<uint8_t> out;
  long width = 0, height = 0, colorSpace = 0, tileSize = 0, tileRowBytes = 0;
  if (Fails(source->GetSize(&width, &height)) || Fails(source->GetColorSpace(&colorSpace)) ||
      Fails(source->GetTileSize(&tileSize)) || Fails(source->GetRowBytes(&tileRowBytes)) || tileSize <= 0)
    return out;
  const long bits = IPlavexDataSource::GetBitsPerPixel(colorSpace);
  const long stride = IPlavexDataSource::GetAlignedRowBytes(width, colorSpace);
  if (rowBytes) *rowBytes = stride;
  out.assign(static_cast<size_t>(stride) * height, 0);

  const long columns = (width + tileSize - 1) / tileSize, rows = (height + tileSize - 1) / tileSize;
  std::vector<long> order(static_cast<size_t>(columns * rows));
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<long>(order.size() - 1 - i);
  if (seed != 0) {
    std::mt19937 rng(seed);
    std::shuffle(order.begin(), order.end(), rng);
  }
  for (long index : order) {
    const long column = index % columns, row = index / columns;
    void* data = nullptr;
    if (Fails(source->LockTile(&data, column, row, nullptr))) return std::vector<uint8_t>();
    const uint8_t* tile = static_cast<const uint8_t*>(data);
    const long x0 = column * tileSize, y0 = row * tileSize;
    for (long y = y0; y < y0 + tileSize && y < height; ++y) {
      const uint8_t* src = tile + (y - y0) * tileRowBytes;
      uint8_t* dst = out.data() + static_cast<size_t>(y) * stride;
      for (long x = x0; x < x0 + tileSize && x < width; ++x) {
        const long sx = x - x0;
        if (bits >= 8) {
          std::memcpy(dst + x * (bits / 8), src + sx * (bits / 8), static_cast<size_t>(bits / 8));
        } else {
          const long sb = sx * bits, db = x * bits;
          const uint8_t mask = static_cast<uint8_t>((1u << bits) - 1u);
          const uint8_t v = static_cast<uint8_t>((src[sb >> 3] >> (8 - bits - (sb & 7))) & mask);
          const long shift = 8 - bits - (db & 7);
          dst[db >> 3] = static_cast<uint8_t>((dst[db >> 3] & ~(mask << shift)) | (v << shift));
        }
      }
    }
    if (Fails(source->UnlockTile(column, row))) return std::vector<uint8_t>();
  }
  return out;
}

IPlavexError* ChangeRecorder::PlavexNotify(const IPlavexDataSource*, long code, void* data) {
  Entry e;
  std::memset(&e, 0, sizeof e);
  e.code = code;
  if (code == kNotifyData && data) e.rect = *static_cast<PlavexRect*>(data);
  if (code == kNotifySize && data) e.size = *static_cast<ChangeSize*>(data);
  if (code == kNotifyTransform && data) e.xform = *static_cast<ChangeTransform*>(data);
  entries.push_back(e);
  return nullptr;
}

}  // namespace zrtest
