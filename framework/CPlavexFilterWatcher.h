// Base class of objects that observe filters. A filter calls
// PlavexFilterNotify (filter, code, data) of every watcher registered with it:
// code 0 when its watcher list changes (data: ListChange), code 1 with the
// progress records of development filters, and filter-defined codes.
#pragma once
#include <map>
#include "plavex/PlavexError.h"

class CPlavexFilterBase;

class ZR_EXPORT CPlavexFilterWatcher {
 public:
  // Watcher code 0: the filter's watcher list changed.
  enum { kCodeWatchersChanged = 0, kCodeProgress = 1 };
  // Record of watcher code 0. The array holds count watchers in the filter's
  // order and lives only during the call.
  struct ListChange {
    bool bAdded;                       // true: watcher was added; false: removed
    CPlavexFilterWatcher* pWatcher;    // the watcher concerned
    long nCount;                       // watchers registered after the change
    CPlavexFilterWatcher* const* ppWatchers;  // all of them
  };

  CPlavexFilterWatcher();
  // Stops watching every filter still recorded, one count at a time. A
  // watcher must be removed from its filters (RemoveWatcher) before.
  virtual ~CPlavexFilterWatcher();
  virtual IPlavexError* PlavexFilterNotify(CPlavexFilterBase* filter, long code, void* data) = 0;

  // Book-keeping only; neither calls the filter. A watcher registers itself
  // with CPlavexFilterBase::AddWatcher and records that here.
  void PlavexFilterStartWatching(CPlavexFilterBase* filter);
  void PlavexFilterStopWatching(CPlavexFilterBase* filter);

 protected:
  std::map<CPlavexFilterBase*, long> m_mapWatched;
};
