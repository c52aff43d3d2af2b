/*
 * Reads a source back through its tile locks in an order the caller picks, so that outputs made in
 * different orders can be compared byte for byte. TileOrder lists row-major tile indices;
 * ReadImageInOrder turns each index back into a column and row, locks that tile, copies its part
 * inside the image into one buffer and unlocks it. Both derive the column count from size and tile
 * size, so an order fits only a source of the same geometry.
 */
#include "support/display/DisplayFilterFixture.h"

#include <algorithm>
#include <random>

namespace zrtest {

std::vector<long> TileOrder(const IPlavexDataSource* source, int kind, unsigned seed) {
  std::vector<long> order;
  long width = 0, height = 0, ts = 0;
  if (Failed(source->GetSize(&width, &height)) || Failed(source->GetTileSize(&ts)) || ts <= 0) return order;
  // Rounds up so that a partial tile at the edge counts: width 40 with tiles of 16 gives 3
  // columns.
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
  const long bits = IPlavexDataSource::GetBitsPerPixel(colorSpace);
  const long bytes = bits / 8;
  long stride = IPlavexDataSource::GetAlignedRowBytes(width, colorSpace);
  if (rowBytes) *rowBytes = stride;
  // Zeroed so that padding at the row ends, which no tile fills, is equal between two reads.
  out.assign(static_cast<size_t>(stride) * height, 0);
  long columns = (width + ts - 1) / ts;
  for (long index : order) {
    long column = index % columns, row = index / columns;
    void* data = nullptr;
    if (Failed(source->LockTile(&data, column, row, nullptr))) return std::vector<uint8_t>();
    const uint8_t* tile = static_cast<const uint8_t*>(data);
    long x0 = column * ts, y0 = row * ts;
    const long n = std::min(ts, width - x0);
    for (long y = y0; y < y0 + ts && y < height; ++y) {
      const uint8_t* src = tile + (y - y0) * tileRowBytes;
      uint8_t* dst = out.data() + static_cast<size_t>(y) * stride;
      if (bits >= 8) {
        std::copy(src, src + n * bytes, dst + x0 * bytes);
        continue;
      }
      // Packed pixels: moved one at a time to their bit position in the row.
      const uint8_t mask = static_cast<uint8_t>((1u << bits) - 1u);
      for (long sx = 0; sx < n; ++sx) {
        // With 1-bit pixels and tiles of 16, pixel 3 of column 1 is read from tile bit 3 (shift 4)
        // and goes to image bit 19, which is byte 2, shift 4.
        const long sb = sx * bits, db = (x0 + sx) * bits;
        const uint8_t v = static_cast<uint8_t>((src[sb >> 3] >> (8 - bits - (sb & 7))) & mask);
        const long shift = 8 - bits - (db & 7);
        dst[db >> 3] = static_cast<uint8_t>((dst[db >> 3] & ~(mask << shift)) | (v << shift));
      }
    }
    if (Failed(source->UnlockTile(column, row))) return std::vector<uint8_t>();
  }
  return out;
}

}  // namespace zrtest
