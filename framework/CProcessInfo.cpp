/*
 * Stores the data of one processing job; the grid starts null and is released with the record.
 */
#include "framework/CProcessInfo.h"

CPlavexFilterBase::CProcessInfo::CProcessInfo()
    : m_pDestination(nullptr), m_pGrid(nullptr), m_nRow(0), m_nColumn(0) {}

CPlavexFilterBase::CProcessInfo::CProcessInfo(const IPlavexDataSource** sources, long count,
                                              IPlavexImage* destination)
    : m_pDestination(destination), m_pGrid(nullptr), m_nRow(0), m_nColumn(0) {
  // A null array or a count below 1 leaves the list empty, and GetSources then returns null.
  if (sources && count > 0) m_vecSources.assign(sources, sources + count);
}

CPlavexFilterBase::CProcessInfo::~CProcessInfo() {
  if (m_pGrid) m_pGrid->Release();
}

// Valid only for records created with new.
void CPlavexFilterBase::CProcessInfo::Destroy() { delete this; }
