// The tile pass of the development point filters: the tile's invalid part
// is mapped on the first source, whose tiles are locked one grid cell at a
// time; every clipped row is handed to a row function with the matching row
// of the output tile. Before the tile is locked, a preparation step checks
// the source's colour space and readies whatever the pass needs; its error
// leaves the tile untouched. The tile is validated when everything worked.
#pragma once
#include "framework/CPlavexFilterBase.h"
#include "framework/display/DisplaySourceRows.h"
#include "framework/base/ZrErrorCodes.h"

namespace zrdevsingle {

// prepare(colorSpace, width, height) -> IPlavexError*;
// row(colorSpace, const BYTE* src, BYTE* dst, long x, long y, long count).
// Errors carry errSource.
template <class Prepare, class Row>
IPlavexError* RunPointTile(IPlavexTile* tile, const IPlavexDataSource** sources, long count, long errSource,
                           Prepare prepare, Row row) {
  PlavexRect area;
  if (!zrdisplay::TileWork(tile, &area)) return nullptr;
  const IPlavexDataSource* source = (sources && count > 0) ? sources[0] : nullptr;
  if (!source) return IPlavexError::Add(nullptr, errSource, __LINE__, 0, zrerr::kNoSource);
  PlavexRect tileRect;
  long width = 0, height = 0, colorSpace = 0, rowBytes = 0;
  IPlavexError* err = tile->GetRect(&tileRect);
  if (!err) err = source->GetSize(&width, &height);
  if (!err) err = source->GetColorSpace(&colorSpace);
  if (!err) err = prepare(colorSpace, width, height);
  if (!err) err = tile->GetRowBytes(&rowBytes);
  if (err) return IPlavexError::Add(nullptr, errSource, __LINE__, err);
  void* data = nullptr;
  if ((err = tile->Lock(&data, nullptr)) != nullptr) return IPlavexError::Add(nullptr, errSource, __LINE__, err);
  const long pixelBytes = IPlavexDataSource::GetBitsPerPixel(colorSpace) / 8;
  err = zrdisplay::ForEachSourceRow(
      source, area, pixelBytes, static_cast<BYTE*>(data), tileRect, rowBytes, pixelBytes, errSource,
      [&](const BYTE* src, BYTE* dst, long x, long y, long n) { row(colorSpace, src, dst, x, y, n); });
  return CPlavexFilterBase::EndTilePass(tile, err, errSource);
}

// Wraps a row function over 8- or 16-bit samples: fn(const Sample* src,
// Sample* dst, long x, long y, long count).
template <class Fn>
void ForSampleDepth(long colorSpace, const BYTE* src, BYTE* dst, long x, long y, long n, Fn fn) {
  if ((static_cast<unsigned long>(colorSpace) >> 24) == 16)
    fn(reinterpret_cast<const uint16_t*>(src), reinterpret_cast<uint16_t*>(dst), x, y, n);
  else
    fn(src, dst, x, y, n);
}

}  // namespace zrdevsingle
