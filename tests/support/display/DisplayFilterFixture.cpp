#include "support/display/DisplayFilterFixture.h"

#include <algorithm>
#include <random>

namespace zrtest {

std::vector<long> TileOrder(const IPlavexDataSource* source, int kind, unsigned seed) {
  std::vector<long> order;
  long width = 0, height = 0, ts = 0;
  if (Failed(source->GetSize(&width, &height)) || Failed(source->GetTileSize(&ts)) || ts <= 0) return order;
  long columns = (width + ts - 1) / ts, rows = (height + ts - 1) / ts;
  for (long i = 0; i < columns * rows; ++i) order.push_back(i);
  if (kind == 1) std::reverse(order.begin(), order.end());
  if (kind == 2) {
    std::mt19937 rng(seed);
    std::shuffle(order.begin(), order.end(), rng);
  }
  return order;
}

std::vector<uint8_t> ReadImageInOrder(const IPlavexDataSource* source, const std::vector<long>& order,
                                      long* rowBytes) {
  std::vector<uint8_t> out;
  long width = 0, height = 0, colorSpace = 0, ts = 0, tileRowBytes = 0;
  if (Failed(source->GetSize(&width, &height)) || Failed(source->GetColorSpace(&colorSpace)) ||
      Failed(source->GetTileSize(&ts)) || Failed(source->GetRowBytes(&tileRowBytes)) || ts <= 0)
    return out;
  long bytes = IPlavexDataSource::GetBitsPerPixel(colorSpace) / 8;
  long stride = IPlavexDataSource::GetAlignedRowBytes(width, colorSpace);
  if (rowBytes) *rowBytes = stride;
  out.assign(static_cast<size_t>(stride) * height, 0);
  long columns = (width + ts - 1) / ts;
  for (long index : order) {
    long column = index % columns, row = index / columns;
    void* data = nullptr;
    if (Failed(source->LockTile(&data, column, row, nullptr))) return std::vector<uint8_t>();
    const uint8_t* tile = static_cast<const uint8_t*>(data);
    long x0 = column * ts, y0 = row * ts;
    for (long y = y0; y < y0 + ts && y < height; ++y) {
      long n = std::min(ts, width - x0);
      std::copy(tile + (y - y0) * tileRowBytes, tile + (y - y0) * tileRowBytes + n * bytes,
                out.data() + static_cast<size_t>(y) * stride + x0 * bytes);
    }
    if (Failed(source->UnlockTile(column, row))) return std::vector<uint8_t>();
  }
  return out;
}

}  // namespace zrtest
