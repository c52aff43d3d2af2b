/*
 * Counts each data source call under a text key and passes it on unchanged to the inner source.
 * Every forwarder records first and calls second, so calls that return an error are counted as
 * well. Overloads have keys of their own, such as LockTile(id) and LockTile(cell), and Count needs
 * that exact spelling. The inner source never learns of the spy, so calls it makes on itself do
 * not show up in the counts.
 */
#include "support/framework/SpySource.h"

namespace zrtest {

long SpySource::Count(const std::string& name) const {
  // find, unlike operator[], adds no entry for a name that was never hit, and lets the method stay
  // const.
  auto it = m_calls.find(name);
  return it == m_calls.end() ? 0 : it->second;
}

long SpySource::Total() const {
  long n = 0;
  for (const auto& c : m_calls) n += c.second;
  return n;
}

IPlavexError* SpySource::GetWidth(long* width) const { Hit("GetWidth"); return m_inner->GetWidth(width); }
IPlavexError* SpySource::GetHeight(long* height) const { Hit("GetHeight"); return m_inner->GetHeight(height); }
IPlavexError* SpySource::GetColorSpace(long* cs) const { Hit("GetColorSpace"); return m_inner->GetColorSpace(cs); }
IPlavexError* SpySource::GetResolution(double* r) const { Hit("GetResolution"); return m_inner->GetResolution(r); }
IPlavexError* SpySource::GetFlip(bool* flip) const { Hit("GetFlip"); return m_inner->GetFlip(flip); }
IPlavexError* SpySource::GetRotation(double* r) const { Hit("GetRotation"); return m_inner->GetRotation(r); }
IPlavexError* SpySource::GetTileSize(long* ts) const { Hit("GetTileSize"); return m_inner->GetTileSize(ts); }
IPlavexError* SpySource::GetPalette(PlavexPalette* p) const { Hit("GetPalette"); return m_inner->GetPalette(p); }
IPlavexError* SpySource::TileExists(const IPlavexTileID& id, bool* exists) const {
  Hit("TileExists(id)");
  return m_inner->TileExists(id, exists);
}
IPlavexError* SpySource::TileExists(long column, long row, bool* exists) const {
  Hit("TileExists(cell)");
  return m_inner->TileExists(column, row, exists);
}
// The tile comes straight from the inner source, so what is done with it later goes uncounted.
IPlavexError* SpySource::GetTile(const IPlavexTileID& id, IPlavexTile** tile) const {
  Hit("GetTile(id)");
  return m_inner->GetTile(id, tile);
}
IPlavexError* SpySource::GetTile(long column, long row, IPlavexTile** tile) const {
  Hit("GetTile(cell)");
  return m_inner->GetTile(column, row, tile);
}
IPlavexError* SpySource::LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect, long* rowBytes,
                                  const IPlavexTileGrid* grid, long column, long row,
                                  BITMAPINFOHEADER** header) const {
  Hit("LockTile(grid)");
  return m_inner->LockTile(data, tileRect, clipRect, rowBytes, grid, column, row, header);
}
IPlavexError* SpySource::LockTile(void** data, const IPlavexTileID& id, BITMAPINFOHEADER** header) const {
  Hit("LockTile(id)");
  return m_inner->LockTile(data, id, header);
}
IPlavexError* SpySource::LockTile(void** data, long column, long row, BITMAPINFOHEADER** header) const {
  Hit("LockTile(cell)");
  return m_inner->LockTile(data, column, row, header);
}
// Locks and unlocks are only counted, not paired; a test has to compare the two counts itself.
IPlavexError* SpySource::UnlockTile(const IPlavexTileGrid* grid, long column, long row) const {
  Hit("UnlockTile(grid)");
  return m_inner->UnlockTile(grid, column, row);
}
IPlavexError* SpySource::UnlockTile(const IPlavexTileID& id) const {
  Hit("UnlockTile(id)");
  return m_inner->UnlockTile(id);
}
IPlavexError* SpySource::UnlockTile(long column, long row) const {
  Hit("UnlockTile(cell)");
  return m_inner->UnlockTile(column, row);
}
// The grid is the one the inner source returns, passed through unwrapped. Handing it to LockTile
// here counts under LockTile(grid).
IPlavexError* SpySource::MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const {
  Hit("MapRect");
  return m_inner->MapRect(grid, rect);
}

}  // namespace zrtest
