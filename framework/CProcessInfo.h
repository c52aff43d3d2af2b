// The record of one eager processing job of a filter: its sources, the
// destination image, the tile grid over the destination and the position of
// the next tile. Filters that need more per-job state derive from it and
// return their own record from AllocateProcessInfo.
#pragma once
#include <vector>

#include "framework/CPlavexFilterBase.h"

class ZR_EXPORT CPlavexFilterBase::CProcessInfo {
 public:
  // No sources, no destination, no grid, position 0.
  CProcessInfo();
  // Copies the source list; the destination is not owned.
  CProcessInfo(const IPlavexDataSource** sources, long count, IPlavexImage* destination);
  // Releases the grid.
  virtual ~CProcessInfo();
  // Deletes the record.
  virtual void Destroy();

  // The copied source list (null when empty) and its count.
  const IPlavexDataSource** GetSources() { return m_vecSources.empty() ? nullptr : m_vecSources.data(); }
  long GetSourceCount() const { return static_cast<long>(m_vecSources.size()); }
  IPlavexImage* GetDestination() const { return m_pDestination; }

  std::vector<const IPlavexDataSource*> m_vecSources;
  IPlavexImage* m_pDestination;
  IPlavexTileGrid* m_pGrid;  // owned
  long m_nRow;
  long m_nColumn;

 private:
  CProcessInfo(const CProcessInfo&) = delete;
  CProcessInfo& operator=(const CProcessInfo&) = delete;
};
