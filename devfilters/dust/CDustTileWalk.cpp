/*
 * Takes a tiled pass through its image, one tile per WriteTile call. Setup has to come first,
 * since it supplies the counts that Current divides by. The index alone records progress; nothing
 * here compares it with m_total, so the caller must stop at the end.
 */
#include "devfilters/dust/CDustTileWalk.h"

#include "devfilters/dust/ZrDustErrors.h"

IPlavexError* CDustTileWalk::Setup(const IPlavexDataSource* image, long width, long height) {
  long tile = 0;
  IPlavexError* err = image->GetTileSize(&tile);
  if (err) return DUST_ADD(err);
  if (tile <= 0 || width <= 0 || height <= 0) return DUST_FAIL(zrerr::kBadArgument);
  m_tileSize = tile;
  // Rounds up to count a partial last tile: width 1000 with tiles of 256 gives 4.
  m_across = (width + tile - 1) / tile;
  m_total = m_across * ((height + tile - 1) / tile);
  m_index = 0;
  return nullptr;
}

void CDustTileWalk::Current(long* column, long* row) const {
  *column = m_index % m_across;
  *row = m_index / m_across;
  if (m_reverse) *row = Rows() - 1 - *row;
}

IPlavexError* CDustTileWalk::WriteTile(IPlavexImage* image, const TileFill& fill) {
  long column = 0, row = 0;
  Current(&column, &row);
  IPlavexTile* tile = nullptr;
  IPlavexError* err = image->GetTile(column, row, &tile);
  PlavexRect rect = {0, 0, 0, 0};
  long rowBytes = 0;
  if (!err) err = tile->GetRect(&rect);
  if (!err) err = tile->GetRowBytes(&rowBytes);
  void* data = nullptr;
  if (!err) err = tile->Lock(&data, nullptr);
  if (err) return DUST_ADD(err);
  err = fill(rect, static_cast<uint8_t*>(data), rowBytes);
  if (!err && (err = tile->Validate()) == nullptr) err = tile->SetValid(true);
  // The tile is unlocked even when fill failed. The index moves only on success, so a failed tile
  // stays the current one.
  IPlavexError* unlock = tile->Unlock();
  if (unlock) err = IPlavexError::AddWorker(err, zrdust::kTag, __LINE__, unlock);
  if (err) return DUST_ADD(err);
  ++m_index;
  return nullptr;
}
