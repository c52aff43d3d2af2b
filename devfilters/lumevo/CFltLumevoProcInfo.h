// The record of one eager Lumevo process: its own TRAV process and which
// phases it still has to run.
#pragma once
#include "devfilters/lumevo/CFltLumevo.h"

class CFltLumevo::CLmvProcInfo : public CPlavexFilterBase::CProcessInfo {
 public:
  CLmvProcInfo(const IPlavexDataSource** sources, long count, IPlavexImage* destination)
      : CProcessInfo(sources, count, destination) {}
  // Deletes the process (closing its TRAV object) first.
  ~CLmvProcInfo() override { delete m_pProcess; }

  CLMVProcess* m_pProcess = nullptr;
  bool m_bStatisticsPending = true;
  bool m_bRenderPending = true;
};
