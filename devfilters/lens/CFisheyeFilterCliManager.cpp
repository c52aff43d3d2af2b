/*
 * Hands out lens objects by model from a list of entries, reading a lens file when no loaded
 * object is at hand. GetLensInfo finds, recycles or creates a criteria and holder pair and lists
 * it once its load has succeeded. Count changes come back through OnReferenceChanged, which parks
 * or destroys the entry. The idle queue holds pointers to list entries, so an entry has to leave
 * the queue before its list node is erased.
 */
#include "devfilters/lens/CFisheyeFilter.h"

#include <algorithm>
#include <new>

#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

namespace {

// The cache's own allocations carry the framework's source 0.
const long kSrc = zrsrc::kLensData;

}  // namespace

CFisheyeFilter::CliManager::CliManager(long idleLimit) : m_nIdleLimit(idleLimit) {}

CFisheyeFilter::CliManager::~CliManager() {
  while (!m_entries.empty()) Destroy(m_entries.begin());
  m_idle.clear();
}

std::list<CFisheyeFilter::CliManager::Entry>::iterator CFisheyeFilter::CliManager::Find(
    const CLensCriteria& criteria) {
  return std::find_if(m_entries.begin(), m_entries.end(),
                      [&](const Entry& e) { return e.criteria->Matches(criteria); });
}

std::list<CFisheyeFilter::CliManager::Entry>::iterator CFisheyeFilter::CliManager::FindObject(
    const CZrLensInformation* object) {
  return std::find_if(m_entries.begin(), m_entries.end(),
                      [&](const Entry& e) { return e.holder->Get() == object; });
}

void CFisheyeFilter::CliManager::RemoveIdle(const Entry* entry) {
  auto it = std::find(m_idle.begin(), m_idle.end(), entry);
  if (it != m_idle.end()) m_idle.erase(it);
}

void CFisheyeFilter::CliManager::DiscardPair(CLensCriteria* criteria, CZrLensInformation::Holder* holder) {
  if (holder) {
    // Destroying the object sets every holder still pointing at it to null.
    delete holder->Get();
    holder->Release();
    delete holder;
  }
  delete criteria;
}

IPlavexError* CFisheyeFilter::CliManager::GetLensInfo(const CLensCriteria& criteria,
                                                      CZrLensInformation::Holder& holder) {
  // Let go before the lookup: if this release gets an entry parked or destroyed, Find sees the
  // result and no iterator is held across the change.
  holder.Release();

  CLensCriteria* ownCriteria = nullptr;
  CZrLensInformation::Holder* cacheHolder = nullptr;
  auto it = Find(criteria);
  if (it == m_entries.end()) {
    if (!m_idle.empty()) {
      // The entry parked longest ago serves the new model with its object.
      Entry* oldest = m_idle.back();
      m_idle.pop_back();
      ownCriteria = oldest->criteria;
      cacheHolder = oldest->holder;
      ownCriteria->SetModel(criteria.GetModel());
      // Erasing the entry frees neither pointer, so the pair lives on in the two locals until it
      // is listed again or discarded.
      m_entries.erase(std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return &e == oldest; }));
    } else {
      ownCriteria = new (std::nothrow) CLensCriteria(criteria.GetModel());
      cacheHolder = new (std::nothrow) CZrLensInformation::Holder;
      if (!ownCriteria || !cacheHolder) {
        delete ownCriteria;
        delete cacheHolder;
        return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
      }
    }
  } else {
    if (it->idle) {
      RemoveIdle(&*it);
      it->idle = false;
    }
    if (it->holder->Get()) {
      holder.Attach(it->holder->Get());
      return nullptr;
    }
    // The entry is listed but its object is gone. The pair is taken out and loaded like a new one,
    // so a failure below leaves no dead entry behind.
    ownCriteria = it->criteria;
    cacheHolder = it->holder;
    m_entries.erase(it);
  }

  IPlavexError* err = nullptr;
  // A recycled pair may still have its object, which is then read into again; an empty holder gets
  // a new one first.
  if (!cacheHolder->Get()) err = ownCriteria->CreateLensInformation(*cacheHolder);
  if (!err) err = ownCriteria->ReadLensFile(*cacheHolder);
  if (!err) {
    try {
      m_entries.push_front(Entry{ownCriteria, cacheHolder, false});
    } catch (const std::bad_alloc&) {
      err = PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    }
  }
  if (err) {
    DiscardPair(ownCriteria, cacheHolder);
    return PLAVEX_ADD(kSrc, err);
  }
  holder.Attach(cacheHolder->Get());
  return nullptr;
}

void CFisheyeFilter::CliManager::OnReferenceChanged(CZrLensInformation* object, long newCount) {
  const long threshold = CZrLensInformation::GetReleaseThreshold();
  // With a threshold of 1, a new count of 2 stops here and a count of 1 goes on to park the entry.
  if (newCount > threshold) return;
  // The count changes caused below must do nothing.
  CZrLensInformation::SetReleaseThreshold(-1);
  {
    CZrLensInformation::Holder keep;
    keep.Attach(object);
    auto it = FindObject(object);
    if (it != m_entries.end()) Park(it);
    // Released while the threshold is still -1; after the restore below, this drop could start the
    // parking again.
    keep.Release();
  }
  CZrLensInformation::SetReleaseThreshold(threshold);
}

void CFisheyeFilter::CliManager::Park(std::list<Entry>::iterator entry) {
  if (entry->idle) return;
  if (m_nIdleLimit <= 0) {
    Destroy(entry);
    return;
  }
  // Makes room for one more: with a limit of 2 and two parked, the oldest goes and the new entry
  // makes two again. Destroy also takes it off the queue, which ends the loop.
  while (!m_idle.empty() && static_cast<long>(m_idle.size()) >= m_nIdleLimit) {
    Entry* oldest = m_idle.back();
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return &e == oldest; });
    if (it == m_entries.end()) {
      m_idle.pop_back();
      continue;
    }
    Destroy(it);
  }
  try {
    m_idle.push_front(&*entry);
  } catch (const std::bad_alloc&) {
    Destroy(entry);
    return;
  }
  // Set after the push has succeeded, so that the flag means "is in the queue"; Destroy and
  // GetLensInfo rely on it to decide whether to call RemoveIdle.
  entry->idle = true;
}

void CFisheyeFilter::CliManager::Destroy(std::list<Entry>::iterator entry) {
  if (entry->idle) RemoveIdle(&*entry);
  DiscardPair(entry->criteria, entry->holder);
  m_entries.erase(entry);
}
