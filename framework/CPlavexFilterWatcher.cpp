/*
 * Keeps one count per filter for a watcher, so repeated starts need as many stops before the entry
 * goes.
 */
#include "framework/CPlavexFilterWatcher.h"

CPlavexFilterWatcher::CPlavexFilterWatcher() {}

CPlavexFilterWatcher::~CPlavexFilterWatcher() {
  while (!m_mapWatched.empty()) PlavexFilterStopWatching(m_mapWatched.begin()->first);
}

void CPlavexFilterWatcher::PlavexFilterStartWatching(CPlavexFilterBase* filter) { ++m_mapWatched[filter]; }

void CPlavexFilterWatcher::PlavexFilterStopWatching(CPlavexFilterBase* filter) {
  auto it = m_mapWatched.find(filter);
  if (it == m_mapWatched.end()) return;
  // The entry is erased at zero, which lets the destructor's loop end.
  if (--it->second <= 0) m_mapWatched.erase(it);
}
