/*
 * Passes calls on to SpySource unless a test has set a tile size to report or a lock number from
 * which locking fails.
 */
#include "support/rewrite/FaultySource.h"

namespace zrtest {

IPlavexError* FaultySource::GetTileSize(long* tileSize) const {
  if (!m_tileSizeSet) return SpySource::GetTileSize(tileSize);
  *tileSize = m_tileSize;
  return nullptr;
}

IPlavexError* FaultySource::LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect, long* rowBytes,
                                     const IPlavexTileGrid* grid, long column, long row,
                                     BITMAPINFOHEADER** header) const {
  // Failed calls count too: with FailLockFrom(3), locks 1 and 2 pass and all later ones fail.
  ++m_locks;
  if (m_failFrom > 0 && m_locks >= m_failFrom) return PLAVEX_NEW(0, 0, 1005);
  return SpySource::LockTile(data, tileRect, clipRect, rowBytes, grid, column, row, header);
}

}  // namespace zrtest
