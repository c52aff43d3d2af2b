// The lens cache: one lens information per lens model, shared by every
// fisheye filter through holders. An entry owns its criteria and the
// cache's own holder of the object (so the cache itself counts once).
// When an object's count falls to the release threshold the entry is
// parked: with an idle limit of 0 it is destroyed at once, with a positive
// limit it waits in the idle queue (oldest destroyed first) and may be
// taken for another model. The cache's list and queue are not locked: its
// callers are serialised.
#pragma once
#include <deque>
#include <list>

#include "devfilters/lens/CFisheyeFilter.h"

class CFisheyeFilter::CliManager : public CZrLensInformation::IMgr {
 public:
  explicit CliManager(long idleLimit);
  // Destroys every entry (and the objects they hold).
  ~CliManager();

  // Points holder at the shared lens information of criteria, loading the
  // lens file when needed. On failure holder stays empty.
  IPlavexError* GetLensInfo(const CLensCriteria& criteria, CZrLensInformation::Holder& holder);
  void OnReferenceChanged(CZrLensInformation* object, long newCount) override;

  long GetEntryCount() const { return static_cast<long>(m_entries.size()); }
  long GetIdleCount() const { return static_cast<long>(m_idle.size()); }

 private:
  struct Entry {
    CLensCriteria* criteria;
    CZrLensInformation::Holder* holder;
    bool idle;
  };

  std::list<Entry>::iterator Find(const CLensCriteria& criteria);
  std::list<Entry>::iterator FindObject(const CZrLensInformation* object);
  void Park(std::list<Entry>::iterator entry);
  void Destroy(std::list<Entry>::iterator entry);
  void RemoveIdle(const Entry* entry);
  // Destroys the holder's object (nulling every holder) and frees both.
  static void DiscardPair(CLensCriteria* criteria, CZrLensInformation::Holder* holder);

  long m_nIdleLimit;
  std::list<Entry> m_entries;
  std::deque<Entry*> m_idle;

  CliManager(const CliManager&) = delete;
  CliManager& operator=(const CliManager&) = delete;
};
