/*
 * Keeps the global list of trackers and the index of the one that new named chronometers join.
 * Trackers hold plain pointers to chronometers they do not own, so each side tells the other when
 * it goes away.
 */
#include "framework/CQuiroChronoTracker.h"

#include <algorithm>

#include "framework/CQuiroChrono.h"

std::vector<CQuiroChronoTracker*> CQuiroChronoTracker::s_aryTracker;
int CQuiroChronoTracker::s_nTrackerToAddTo = -1;

CQuiroChronoTracker::CQuiroChronoTracker() {
  s_aryTracker.push_back(this);
  s_nTrackerToAddTo = static_cast<int>(s_aryTracker.size()) - 1;
}

CQuiroChronoTracker::~CQuiroChronoTracker() {
  auto it = std::find(s_aryTracker.begin(), s_aryTracker.end(), this);
  if (it != s_aryTracker.end()) {
    const int index = static_cast<int>(it - s_aryTracker.begin());
    s_aryTracker.erase(it);
    // With index 0 removed and 2 current, 1 still means the same tracker. Removing a current
    // tracker at index 0 gives -1, and Add then fails until AddToMe or a new tracker sets the
    // index.
    if (index <= s_nTrackerToAddTo) --s_nTrackerToAddTo;
  }
  // Clears the registered flags, so these chronometers do not look for a tracker when they are
  // destroyed later.
  for (CQuiroChrono* chrono : m_aryChrono) chrono->Del();
}

void CQuiroChronoTracker::AddToMe() {
  auto it = std::find(s_aryTracker.begin(), s_aryTracker.end(), this);
  if (it != s_aryTracker.end()) s_nTrackerToAddTo = static_cast<int>(it - s_aryTracker.begin());
}

bool CQuiroChronoTracker::Add(CQuiroChrono* chrono) {
  if (s_nTrackerToAddTo < 0 || s_nTrackerToAddTo >= static_cast<int>(s_aryTracker.size())) return false;
  s_aryTracker[s_nTrackerToAddTo]->m_aryChrono.push_back(chrono);
  return true;
}

void CQuiroChronoTracker::Del(CQuiroChrono* chrono) {
  for (CQuiroChronoTracker* tracker : s_aryTracker) {
    auto& chronos = tracker->m_aryChrono;
    auto it = std::find(chronos.begin(), chronos.end(), chrono);
    if (it != chronos.end()) {
      chronos.erase(it);
      return;
    }
  }
}
