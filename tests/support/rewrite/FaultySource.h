// A data source over an inner framework image that can fail on purpose: a
// tile lock that fails from the n-th lock on, or a tile size it reports in
// place of the inner one.
#pragma once
#include "support/framework/SpySource.h"

namespace zrtest {

class FaultySource : public SpySource {
 public:
  explicit FaultySource(const IPlavexDataSource* inner) : SpySource(inner) {}

  // Locks by grid cell fail (1005) from lock number n on (counted from 1);
  // 0 never fails.
  void FailLockFrom(long n) { m_failFrom = n; }
  void ReportTileSize(long size) { m_tileSize = size; m_tileSizeSet = true; }

  IPlavexError* GetTileSize(long* tileSize) const override;
  IPlavexError* LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect, long* rowBytes,
                         const IPlavexTileGrid* grid, long column, long row,
                         BITMAPINFOHEADER** header) const override;
  using SpySource::LockTile;

 private:
  long m_failFrom = 0;
  mutable long m_locks = 0;
  long m_tileSize = 0;
  bool m_tileSizeSet = false;
};

}  // namespace zrtest
