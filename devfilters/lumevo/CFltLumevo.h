// Lumevo: tone and detail recovery of the whole image by the TRAV library,
// in two phases: statistics (TRAV derives a statistics image from the
// source) and render (TRAV develops the source with them into the cache
// image, or into the destination of an eager process). Each phase reports
// to the watchers (code 1, a ProgressRecord) and a watcher may cancel it by
// clearing the record's continue flag. A cancelled or failed phase
// disables the filter (notification 7 downstream), so the source shows
// through until the filter is enabled again; whatever that render had
// written is invalidated.
#pragma once
#include <cstdint>

#include "devfilters/lumevo/CLMVProcess.h"
#include "framework/CPlavexFilterBase.h"

class CFltLumevo : public CPlavexFilterBase {
 public:
  class CLmvProcInfo;

  enum { kFilterCode = PLAVEX_FOURCC('l', 'm', 'v', ' ') };
  enum : uint32_t {
    kTagStatistics = static_cast<uint32_t>(PLAVEX_FOURCC('N', 'o', 'r', 'm')),
    kTagRender = static_cast<uint32_t>(PLAVEX_FOURCC(0, 'L', 'm', 'v')),
  };

  // The 28-byte record of watcher code 1.
  struct ProgressRecord {
    uint32_t tag;
    int32_t done;
    int32_t total;
    uint8_t one;        // always 1
    uint8_t proceed;    // 1; a watcher clears it to cancel the phase
    uint8_t zero[14];
  };

  // a, b, c = 127, 190, 127; type 11, bits 16, flag off; both phases stale.
  explicit CFltLumevo(IPlavexManager* manager);
  ~CFltLumevo() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  // Type 2..11, bits 8, 10, 12, 14 or 16 (checked when a phase starts).
  IPlavexError* SetStatisticsParameters(long type, long bits, bool flag, bool notify);
  IPlavexError* SetRenderParameters(long a, long b, long c, bool notify);
  bool IsStatisticsStale() const { return m_bStatisticsStale; }
  bool NeedsUpdate() const { return m_bStatisticsStale || m_bImageStale; }

  // The statistics phase (info null: lazily, for the cache image).
  IPlavexError* UpdateStatistics(CLmvProcInfo* info);
  // The statistics phase when needed, then the render phase; the render
  // runs only after statistics that completed.
  IPlavexError* Render(CLmvProcInfo* info);

  // Every notification from a source makes both phases stale and the cache
  // dirty, and goes on unchanged to the filter's destinations.
  IPlavexError* PlavexNotify(const IPlavexDataSource* source, long code, void* data) override;

 protected:
  IPlavexError* CheckCache() override;
  IPlavexError* FilterData(const IPlavexDataSource* source, PlavexRect* rect) override;
  // Runs both phases (which fill the whole cache image or destination);
  // a tile whose render did not complete gets the first source's pixels.
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;
  CProcessInfo* AllocateProcessInfo(long id, const IPlavexDataSource** sources, long count,
                                    IPlavexImage* destination) override;

 private:
  // Runs one phase for a record (null: the cache) and settles its flag, or
  // disables the filter when the phase did not complete.
  IPlavexError* RunPhase(CLmvProcInfo* info, bool render);
  // Runs one phase's steps to their end with reports; true when it completed.
  IPlavexError* RunSteps(CLMVProcess* process, uint32_t tag, bool render, const IPlavexDataSource* source,
                         IPlavexImage* destination, bool* completed);
  // The process of a record, or the filter's own; made on first use.
  IPlavexError* ProcessOf(CLmvProcInfo* info, CLMVProcess** process);

  long m_nA;
  long m_nB;
  long m_nC;
  long m_nType;
  long m_nBits;
  bool m_bFlag;
  bool m_bStatisticsStale;
  bool m_bImageStale;
  CLMVProcess* m_pProcess;
};

#include "devfilters/lumevo/CFltLumevoProcInfo.h"
