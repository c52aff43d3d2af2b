/*
 * Runs the two phases for either the filter's own cache image or the record of an eager process; a
 * null record selects the cache throughout. ProcessTile leads through UpdateStatistics and Render
 * to RunPhase, which hands the stepping of CLMVProcess to RunSteps. Setters, notifications and
 * CheckCache raise the stale flags, and RunPhase clears them after a phase that completed. Because
 * a cancelled phase need not return an error, the callers test these flags before they go on.
 */
#include "devfilters/lumevo/CFltLumevo.h"

#include <new>

#include "framework/base/ZrErrorCodes.h"

namespace {

const long kSrc = CFltLumevo::kFilterCode;

static_assert(sizeof(CFltLumevo::ProgressRecord) == 28, "progress record of 28 bytes");

}  // namespace

CFltLumevo::CFltLumevo(IPlavexManager* manager)
    : CPlavexFilterBase(manager, 0),
      m_nA(127),
      m_nB(190),
      m_nC(127),
      m_nType(11),
      m_nBits(16),
      m_bFlag(false),
      m_bStatisticsStale(true),
      m_bImageStale(true),
      m_pProcess(nullptr) {}

CFltLumevo::~CFltLumevo() { delete m_pProcess; }

long CFltLumevo::GetFilterCode() const { return kFilterCode; }
const char* CFltLumevo::GetFilterDescription() const { return "Lumevo"; }

// ---------------------------------------------------------------------------
// Parameters

IPlavexError* CFltLumevo::SetStatisticsParameters(long type, long bits, bool flag, bool notify) {
  // Unchanged values keep the cached results and send no notification.
  if (type == m_nType && bits == m_nBits && flag == m_bFlag) return nullptr;
  m_bStatisticsStale = m_bImageStale = true;
  m_bDirty = true;
  m_nType = type;
  m_nBits = bits;
  m_bFlag = flag;
  return PLAVEX_ADD(kSrc, NotifyWholeOutput(notify));
}

IPlavexError* CFltLumevo::SetRenderParameters(long a, long b, long c, bool notify) {
  if (a == m_nA && b == m_nB && c == m_nC) return nullptr;
  m_nA = a;
  m_nB = b;
  m_nC = c;
  // The statistics phase does not receive a, b or c, so its result stays usable and only the
  // render is repeated.
  m_bImageStale = true;
  m_bDirty = true;
  return PLAVEX_ADD(kSrc, NotifyWholeOutput(notify));
}

// ---------------------------------------------------------------------------
// Cache and notifications

IPlavexError* CFltLumevo::CheckCache() {
  // A dirty cache calls for a new render but keeps the statistics; a missing cache image makes
  // both stale.
  if (m_bDirty || !m_pCache) m_bImageStale = true;
  if (!m_pCache) m_bStatisticsStale = true;
  return PLAVEX_ADD(kSrc, CPlavexFilterBase::CheckCache());
}

IPlavexError* CFltLumevo::FilterData(const IPlavexDataSource* source, PlavexRect* rect) {
  m_bStatisticsStale = m_bImageStale = true;
  return PLAVEX_ADD(kSrc, CPlavexFilterBase::FilterData(source, rect));
}

IPlavexError* CFltLumevo::PlavexNotify(const IPlavexDataSource* source, long code, void* data) {
  // The old output no longer stands for the source: nothing cached may be
  // served again.
  m_bStatisticsStale = m_bImageStale = true;
  m_bDirty = true;
  return PLAVEX_ADD(kSrc, PlavexSendDataNotification(AsSource(), code, data));
}

CPlavexFilterBase::CProcessInfo* CFltLumevo::AllocateProcessInfo(long, const IPlavexDataSource** sources, long count,
                                                                 IPlavexImage* destination) {
  try {
    return new CLmvProcInfo(sources, count, destination);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// ---------------------------------------------------------------------------
// The phases

IPlavexError* CFltLumevo::ProcessOf(CLmvProcInfo* info, CLMVProcess** process) {
  // A reference, so that a process made here is stored with its owner, whose destructor deletes
  // it. Both phases of one owner thus share one process, which the render needs: StartRender uses
  // the statistics image that StartStatistics left in it.
  CLMVProcess*& owned = info ? info->m_pProcess : m_pProcess;
  if (!owned) {
    owned = new (std::nothrow) CLMVProcess(m_pManager, 1);
    if (!owned) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }
  *process = owned;
  return nullptr;
}

// Reports, starts, steps and closes one phase. Errors are gathered in errs, while a cancel shows
// only as completed being false, without an error of its own.
IPlavexError* CFltLumevo::RunSteps(CLMVProcess* process, uint32_t tag, bool render, const IPlavexDataSource* source,
                                   IPlavexImage* destination, bool* completed) {
  *completed = false;
  // The opening report reads 0 of 1 and lets a watcher cancel before anything is started; the
  // reports after it count to 100.
  ProgressRecord record = {tag, 0, 1, 1, 1, {}};
  IPlavexError* errs = IPlavexError::AddWorker(nullptr, kSrc, __LINE__, NotifyWatchers(1, &record));
  // Set only by a successful start. Otherwise GetRenderedRect below could describe an earlier
  // render of the same process.
  bool started = false;
  if (!errs && record.proceed) {
    if (render) {
      long w = 0, h = 0;
      errs = IPlavexError::AddWorker(errs, kSrc, __LINE__, source->GetSize(&w, &h));
      const PlavexRect all = {0, 0, w, h};
      if (!errs)
        errs = IPlavexError::AddWorker(errs, kSrc, __LINE__,
                                       process->StartRender(source, m_nA, m_nB, m_nC, destination, m_bFlag, m_nBits,
                                                            m_nType, true, &all));
    } else {
      errs = IPlavexError::AddWorker(errs, kSrc, __LINE__,
                                     process->StartStatistics(source, m_bFlag, m_nBits, m_nType,
                                                              &CTRAVBase::WholeImage()));
    }
    started = !errs;
  }
  record.total = 100;
  // Each turn asks for 100 steps and then reports, so a cancel takes effect between two Step
  // calls.
  while (!errs && record.proceed && !process->IsIdle()) {
    long done = 0;
    errs = IPlavexError::AddWorker(errs, kSrc, __LINE__, process->Step(&done, 100));
    if (errs) break;
    record.done = done;
    errs = IPlavexError::AddWorker(errs, kSrc, __LINE__, NotifyWatchers(1, &record));
  }
  // The closing report, 100 of 100, also goes out after a failure but not after a cancel. A
  // watcher can still clear proceed in it, which is why completed is worked out afterwards.
  record.done = record.total;
  if (record.proceed) errs = IPlavexError::AddWorker(errs, kSrc, __LINE__, NotifyWatchers(1, &record));
  // A run that stops early, cancelled or failed, is ended here, so the
  // process can start again.
  if (!process->IsIdle()) errs = IPlavexError::AddWorker(errs, kSrc, __LINE__, process->Abort());
  *completed = !errs && record.proceed && started && process->IsIdle();
  if (render && started && !*completed && destination) {
    // Tiles of the unfinished render were marked valid as the write cursor
    // let go of them.
    const PlavexRect written = process->GetRenderedRect();
    if (written.right > written.left && written.bottom > written.top)
      errs = IPlavexError::AddWorker(errs, kSrc, __LINE__, InvalidateTiles(destination, written));
  }
  return errs;
}

// Record or cache settles where the source, process and flag come from; the phase settles which of
// the two flags is meant, and a destination is passed only for a render.
IPlavexError* CFltLumevo::RunPhase(CLmvProcInfo* info, bool render) {
  const IPlavexDataSource* first = nullptr;
  CLMVProcess* process = nullptr;
  IPlavexError* err = info ? GetFirstSource(info->GetSources(), info->GetSourceCount(), &first)
                           : GetFirstSource(&first);
  if (!err) err = ProcessOf(info, &process);
  if (err) return PLAVEX_ADD(kSrc, err);
  bool completed = false;
  err = RunSteps(process, render ? kTagRender : kTagStatistics, render, first,
                 render ? (info ? info->GetDestination() : m_pCache) : nullptr, &completed);
  bool& pending = render ? (info ? info->m_bRenderPending : m_bImageStale)
                         : (info ? info->m_bStatisticsPending : m_bStatisticsStale);
  if (completed) {
    pending = false;
  } else {
    // What the cache holds now (the tile being generated shows the source)
    // is regenerated once the filter is on again.
    if (!info) m_bDirty = true;
    err = IPlavexError::AddWorker(err, kSrc, __LINE__, Enable(false, true));
  }
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CFltLumevo::UpdateStatistics(CLmvProcInfo* info) {
  if (!info) {
    // CheckCache comes first because it can raise m_bStatisticsStale, which is tested next.
    IPlavexError* err = CheckCache();
    if (err) return PLAVEX_ADD(kSrc, err);
    if (!m_bStatisticsStale) return nullptr;
  } else if (!info->m_bStatisticsPending) {
    return nullptr;
  }
  return RunPhase(info, false);
}

IPlavexError* CFltLumevo::Render(CLmvProcInfo* info) {
  IPlavexError* err = UpdateStatistics(info);
  if (err) return PLAVEX_ADD(kSrc, err);
  // Only statistics that completed are rendered with.
  if (info ? info->m_bStatisticsPending : m_bStatisticsStale) return nullptr;
  // One render covers the whole image, so once it has completed, requests for further tiles stop
  // here while the flag stays clear.
  if (info ? !info->m_bRenderPending : !m_bImageStale) return nullptr;
  return RunPhase(info, true);
}

IPlavexError* CFltLumevo::ProcessTile(IPlavexTile* tile, CProcessInfo* info) {
  // A plain record (not one of this filter's processes) is served like a
  // lazy request.
  CLmvProcInfo* record = dynamic_cast<CLmvProcInfo*>(info);
  const IPlavexDataSource* first = nullptr;
  IPlavexError* err = record ? GetFirstSource(record->GetSources(), record->GetSourceCount(), &first)
                             : GetFirstSource(&first);
  long colorSpace = 0;
  if (!err) err = first->GetColorSpace(&colorSpace);
  if (err) return PLAVEX_ADD(kSrc, err);
  // Only the low 17 bits are compared, which leaves out the depth in the top byte; SetSourceRecord
  // later checks the whole value against its list.
  const long kind = colorSpace & 0x1FFFF;
  if (kind != 1 && kind != 513)
    return IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kColorSpace, "Bad source data color space");
  err = UpdateStatistics(record);
  // Statistics are refreshed even while the filter is disabled. m_bEnabled is read after that step
  // because a cancelled statistics phase switches the filter off.
  if (!err && m_bEnabled) err = Render(record);
  if (err) return PLAVEX_ADD(kSrc, err);
  // Unfinished (cancelled): the tile shows what the disabled filter shows.
  const bool rendered = record ? !record->m_bRenderPending : !m_bImageStale;
  if (!rendered) return PLAVEX_ADD(kSrc, CopySourceTile(first, tile));
  return nullptr;
}
