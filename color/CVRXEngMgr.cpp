/*
 * Serves engine requests from a linked list of entries and parks an entry once its own holder is
 * the last one on the object. A request releases the caller's holder, finds, remakes, recycles or
 * creates an entry, and finally installs the cache as the object's manager. Later count changes
 * come back through OnReferenceChanged, which leads to parking or destruction. The idle queue
 * stores iterators into the entry list, so an entry has to leave the queue before its list node is
 * erased.
 */
#include "color/CVRXEngMgr.h"
#include "framework/base/ZrErrorCodes.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const long kSrc = CVRXEngMgr::kErrorSource;

// Cuts at 259 characters so that the terminator still fits in a kMaxPath array; a null path
// becomes an empty one.
void CopyPath(char* to, const char* from) {
  size_t n = from ? std::strlen(from) : 0;
  if (n > CVRXEngMgr::CVRXCriteria::kMaxPath - 1) n = CVRXEngMgr::CVRXCriteria::kMaxPath - 1;
  if (n) std::memcpy(to, from, n);
  to[n] = '\0';
}

}  // namespace

CVRXEngMgr* CVRXEngMgr::s_pInstance = nullptr;

// ---------------------------------------------------------------------------
// Key

CVRXEngMgr::CVRXCriteria::CVRXCriteria() : bitsIn(0), bitsOut(0) {
  source[0] = '\0';
  destination[0] = '\0';
}

CVRXEngMgr::CVRXCriteria::CVRXCriteria(const char* src, const char* dst, long in, long out)
    : bitsIn(in), bitsOut(out) {
  CopyPath(source, src);
  CopyPath(destination, dst);
}

// strncmp stops at the terminator, so the bytes behind a short path, which the constructors leave
// unset, do not take part.
bool CVRXEngMgr::CVRXCriteria::operator==(const CVRXCriteria& other) const {
  // Byte equality is what a multibyte-aware comparison finds equal.
  return bitsIn == other.bitsIn && bitsOut == other.bitsOut &&
         std::strncmp(source, other.source, kMaxPath) == 0 &&
         std::strncmp(destination, other.destination, kMaxPath) == 0;
}

IPlavexError* CVRXEngMgr::CVRXCriteria::CreateEngine(Holder* holder) const {
  CPlavexFilterVRXEngine* engine = new (std::nothrow) CPlavexFilterVRXEngine;
  if (!engine) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  holder->Attach(engine);
  return nullptr;
}

IPlavexError* CVRXEngMgr::CVRXCriteria::ConfigureEngine(Holder* holder) const {
  CPlavexFilterVRXEngine* engine = holder->Get();
  if (!engine) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // A destination named "%_name" is proofed with "name" in its folder.
  char proof[kMaxPath];
  const char* slash = std::strrchr(destination, '\\');
  const char* name = slash ? slash + 1 : destination;
  if (name[0] == '%' && name[1] == '_') {
    // For C:\p\%_a.icc head is 5 and proof becomes C:\p\a.icc. The result is two characters
    // shorter than destination and therefore fits in the array.
    const size_t head = static_cast<size_t>(name - destination);
    std::memcpy(proof, destination, head);
    CopyPath(proof + head, name + 2);
  } else {
    CopyPath(proof, destination);
  }
  // The entry's own holder counts as one, so a count of 1 means that no caller holds the object
  // any more.
  engine->SetAutoDeleteThreshold(1);
  IPlavexError* err = engine->SetProfiles(PlavexFile(source), PlavexFile(destination), PlavexFile(proof));
  if (!err) err = engine->SetBitsPerComponent(false, bitsIn);
  if (!err) err = engine->SetBitsPerComponent(true, bitsOut);
  if (!err) err = engine->SetProofMode(true);
  if (!err) err = engine->SetRenderingIntent(0);
  return PLAVEX_ADD(kSrc, err);
}

// ---------------------------------------------------------------------------
// Cache

CVRXEngMgr::CVRXEngMgr(long /*unused*/) : m_nIdleLimit(0) { s_pInstance = this; }

CVRXEngMgr::~CVRXEngMgr() {
  if (s_pInstance == this) s_pInstance = nullptr;
  // The queue goes first so that no stored iterator outlives its list node; EraseEntry then finds
  // nothing to unqueue. Callers that still hold an object are left with null.
  m_dequeIdle.clear();
  while (!m_listEntries.empty()) EraseEntry(m_listEntries.begin());
}

CVRXEngMgr* CVRXEngMgr::GetInstance() { return s_pInstance; }

IPlavexError* CVRXEngMgr::GetEngine(const PlavexFile& source, const PlavexFile& destination, long bitsIn,
                                    long bitsOut, Holder* holder) {
  if (!holder) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // If this was the last outside holder, the old entry is parked or destroyed here, before the
  // lookup, so a request for the same key may revive it.
  holder->Release();
  const CVRXCriteria key(source.GetPath(), destination.GetPath(), bitsIn, bitsOut);
  IPlavexError* err = AcquireEngine(key, holder);
  // Installed only after the entry is listed, because OnReferenceChanged looks the object up in
  // the list.
  if (!err && holder->Get()) holder->Get()->SetManager(this);
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CVRXEngMgr::AcquireEngine(const CVRXCriteria& key, Holder* holder) {
  holder->Release();
  CVRXCriteria* criteria = nullptr;
  Holder* own = nullptr;
  bool idle = false;

  Position found = m_listEntries.begin();
  while (found != m_listEntries.end() && !(*found->criteria == key)) ++found;
  if (found != m_listEntries.end()) {
    if (found->idle) {
      // A revived entry has to leave the queue, or it could be evicted while a caller holds its
      // object.
      m_dequeIdle.erase(std::find(m_dequeIdle.begin(), m_dequeIdle.end(), found));
      found->idle = false;
    }
    if (CPlavexFilterVRXEngine* engine = found->holder->Get()) {
      if (holder != found->holder && holder->Get() != engine) holder->Attach(engine);
      return nullptr;
    }
    // Its object was destroyed meanwhile: the entry is made again.
    criteria = found->criteria;
    // Ownership of both records moves from the list to these locals; the code below must list them
    // again or delete them.
    own = found->holder;
    idle = found->idle;
    m_listEntries.erase(found);
  } else if (!m_dequeIdle.empty()) {
    // The oldest idle entry is recycled for the new key, object and all.
    Position oldest = m_dequeIdle.back();
    m_dequeIdle.pop_back();
    criteria = oldest->criteria;
    own = oldest->holder;
    m_listEntries.erase(oldest);
    *criteria = key;
    idle = false;
  } else {
    criteria = new (std::nothrow) CVRXCriteria(key);
    if (!criteria) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    own = new (std::nothrow) Holder;
    if (!own) {
      delete criteria;
      return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    }
  }

  IPlavexError* err = nullptr;
  if (!own->Get()) err = criteria->CreateEngine(own);
  if (!err) err = criteria->ConfigureEngine(own);
  if (!err) {
    // Together with the entry's holder this brings the count to 2, above the threshold, so a
    // recycled object that reports here is not parked.
    if (holder != own && holder->Get() != own->Get()) holder->Attach(own->Get());
    m_listEntries.push_front(Entry{criteria, own, idle});
    return nullptr;
  }
  // The request leaves nothing behind.
  delete own->Get();
  delete criteria;
  own->Release();
  delete own;
  return PLAVEX_ADD(kSrc, err);
}

void CVRXEngMgr::OnReferenceChanged(CPlavexFilterVRXEngine* engine, long holderCount) {
  if (!engine || holderCount > engine->GetAutoDeleteThreshold()) return;
  // Only the entry's own holder is left: the entry goes idle. The threshold
  // is lifted meanwhile so that the temporary holder below cannot re-enter.
  const long threshold = engine->GetAutoDeleteThreshold();
  engine->SetAutoDeleteThreshold(-1);
  // Serves as a liveness probe: the object's destructor sets it to null if parking deletes the
  // object, and engine must not be used after that.
  Holder keep;
  keep.Attach(engine);
  Position position = m_listEntries.begin();
  while (position != m_listEntries.end() && position->holder->Get() != engine) ++position;
  ParkEntry(position);
  // Parking may have destroyed the object (limit 0 or a full queue).
  const bool alive = keep.Get() != nullptr;
  keep.Release();
  if (alive) engine->SetAutoDeleteThreshold(threshold);
}

void CVRXEngMgr::ParkEntry(Position position) {
  if (position == m_listEntries.end() || position->idle) return;
  if (m_nIdleLimit <= 0) {
    EraseEntry(position);
    return;
  }
  position->idle = true;
  // Room is made before the push: with a limit of 2 and two parked entries, the oldest goes and
  // the queue ends at 2 again.
  while (!m_dequeIdle.empty() && static_cast<long>(m_dequeIdle.size()) >= m_nIdleLimit) {
    Position oldest = m_dequeIdle.back();
    m_dequeIdle.pop_back();
    EraseEntry(oldest);
  }
  m_dequeIdle.push_front(position);
}

bool CVRXEngMgr::EraseEntry(Position position) {
  if (position == m_listEntries.end()) return false;
  if (position->idle) {
    auto queued = std::find(m_dequeIdle.begin(), m_dequeIdle.end(), position);
    if (queued != m_dequeIdle.end()) m_dequeIdle.erase(queued);
  }
  Entry entry = *position;
  // The object's destructor sets every holder of it to null, the entry's
  // own included; the manager is not told.
  delete entry.holder->Get();
  delete entry.criteria;
  entry.holder->Release();
  delete entry.holder;
  m_listEntries.erase(position);
  return true;
}

void CVRXEngMgr::SetIdleLimit(long limit) {
  m_nIdleLimit = limit;
  // The emptiness test ends the loop for a limit of 0 or below, where the size test alone would
  // always hold.
  while (!m_dequeIdle.empty() && static_cast<long>(m_dequeIdle.size()) >= limit) {
    Position oldest = m_dequeIdle.back();
    m_dequeIdle.pop_back();
    EraseEntry(oldest);
  }
}
