/*
 * Keeps one TRAV object per instance and loads the library for as long as the process-wide count
 * of objects is above zero. Open creates or replaces the object, Abort ends a run but keeps the
 * object, and Close, which the destructor also calls, ends the run, deletes the object and
 * destroys the images. TRAV statuses become error chains on the way out, while the static
 * callbacks hand their own chains to TRAV as plain pointers.
 */
#include "devfilters/lumevo/CTRAVBase.h"

#include <cstdlib>
#include <cstring>

#include "framework/base/ZrErrorCodes.h"
#include "trav/TRAV.h"

namespace {

const long kSrc = CTRAVBase::kErrorSource;

// Live TRAV objects; callers are serialised.
long s_nUseCount = 0;
const PlavexRect s_wholeImage = {0, 0, 0, 0};

// Writes the low byte first whatever the host order, with no alignment needed: 0x11223344 becomes
// 44 33 22 11.
void StoreWord(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

CTRAVBase::CTRAVBase(IPlavexManager* manager, uint8_t banded)
    : m_pManager(manager),
      m_bBanded(banded),
      m_nType(0),
      m_pObject(nullptr),
      m_pStatistics(nullptr),
      m_pWork(nullptr),
      m_bRunning(false),
      m_bStatisticsPhase(false),
      m_bBandPending(false),
      m_dResolution(0),
      m_nA(0),
      m_nB(0),
      m_nC(0),
      m_bFlag(0),
      m_bWholeSize(0),
      m_nBandCount(0),
      m_nBandIndex(0),
      m_nBandHeight(0),
      m_rcRender{0, 0, 0, 0},
      m_chrono(nullptr) {
  std::memset(m_source, 0, sizeof m_source);
  std::memset(m_work, 0, sizeof m_work);
  std::memset(m_destination, 0, sizeof m_destination);
  std::memset(m_statistics, 0, sizeof m_statistics);
}

CTRAVBase::~CTRAVBase() {
  // A destructor cannot return the chain, so it is released here or it would leak.
  IPlavexError* err = Close();
  if (err) err->Release();
}

long CTRAVBase::GetUseCount() { return s_nUseCount; }
const PlavexRect& CTRAVBase::WholeImage() { return s_wholeImage; }

IPlavexError* CTRAVBase::StatusToError(long status, void* errorOut) {
  switch (status) {
    case trav::kOk:
      return nullptr;
    case trav::kMessage:
      return IPlavexError::Add(nullptr, kSrc, __LINE__, kDomain, status,
                               errorOut ? static_cast<const char*>(errorOut) : "TRAV error");
    // A callback's chain comes back through errorOut, so it is extended rather than replaced and
    // keeps its first cause.
    case trav::kCallbackFailed:
      return errorOut ? PLAVEX_ADD(kSrc, static_cast<IPlavexError*>(errorOut)) : nullptr;
    default:
      return PLAVEX_NEW(kSrc, kDomain, status);
  }
}

IPlavexError* CTRAVBase::PlainStatusToError(long status) {
  return status == 0 ? nullptr : PLAVEX_NEW(kSrc, kDomain, status);
}

void* CTRAVBase::AllocateCallback(void** out, uint32_t size) {
  // A zero size still asks for one byte, because malloc(0) may return null and would then be
  // reported as out of memory.
  if (!out) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  *out = std::malloc(size ? size : 1);
  if (!*out) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  return nullptr;
}

void* CTRAVBase::FreeCallback(void* p) {
  if (p) std::free(p);
  return nullptr;
}

void* CTRAVBase::MemoryLimitCallback(uint32_t minimum, uint32_t requested, uint32_t, uint32_t* granted) {
  if (!granted) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // The cap comes first and the minimum last, so the minimum wins: 64 MiB requested with a minimum
  // of 40 MiB is cut to 32 MiB, then raised to 40.
  uint32_t g = requested < static_cast<uint32_t>(kMemoryGrant) ? requested : static_cast<uint32_t>(kMemoryGrant);
  if (g < minimum) g = minimum;
  *granted = g;
  return nullptr;
}

void CTRAVBase::FillMemoryCallbacks(uint8_t* setup) {
  StoreWord(setup + trav::kSetAllocate, ZrPtrToWord(reinterpret_cast<const void*>(&AllocateCallback)));
  StoreWord(setup + trav::kSetFree, ZrPtrToWord(reinterpret_cast<const void*>(&FreeCallback)));
  StoreWord(setup + trav::kSetMemoryLimit, ZrPtrToWord(reinterpret_cast<const void*>(&MemoryLimitCallback)));
}

IPlavexError* CTRAVBase::Open(long type) {
  if (s_nUseCount == 0) {
    IPlavexError* err = PlainStatusToError(TRAVLoad());
    if (err) return err;
  }
  // Replacing the only object drops the count to zero with the library still loaded; the creation
  // below restores the count, or unloads the library if it fails.
  if (m_pObject && m_nType != type) {
    TRAVDelete(m_pObject);
    m_pObject = nullptr;
    --s_nUseCount;
  }
  if (!m_pObject) {
    m_pObject = TRAVNew(type, 0, 0);
    if (!m_pObject) {
      if (s_nUseCount == 0) TRAVUnload();
      return PLAVEX_NEW(kSrc, kDomain, kNoObject);
    }
    ++s_nUseCount;
    m_nType = type;
  }
  return nullptr;
}

IPlavexError* CTRAVBase::Abort() {
  if (!m_bRunning) return PLAVEX_NEW(kSrc, 0, zrerr::kNotFound);
  void* errorOut = nullptr;
  IPlavexError* err = StatusToError(TRAVAbort(m_pObject, &errorOut), errorOut);
  // On failure the run still counts as in progress, so Abort can be called again.
  if (err) return err;
  m_bRunning = false;
  m_bBandPending = false;
  if (m_bStatisticsPhase && m_pStatistics) {
    m_pStatistics->Destroy();
    m_pStatistics = nullptr;
  }
  return nullptr;
}

IPlavexError* CTRAVBase::Close() {
  IPlavexError* kept = nullptr;
  if (m_pObject) {
    if (m_bRunning) {
      void* errorOut = nullptr;
      // An abort error is kept for the caller but does not stop the teardown.
      kept = StatusToError(TRAVAbort(m_pObject, &errorOut), errorOut);
      m_bRunning = false;
      m_bBandPending = false;
    }
    TRAVDelete(m_pObject);
    m_pObject = nullptr;
    if (--s_nUseCount == 0) TRAVUnload();
  }
  DestroyImages();
  return kept;
}

void CTRAVBase::DestroyImages() {
  if (m_pStatistics) {
    m_pStatistics->Destroy();
    m_pStatistics = nullptr;
  }
  if (m_pWork) {
    m_pWork->Destroy();
    m_pWork = nullptr;
  }
}
