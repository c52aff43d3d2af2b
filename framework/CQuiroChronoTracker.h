// A registry of named chronometers. Trackers are listed in creation order;
// named chronometers enter the current one.
#pragma once
#include <vector>

#include "zrwin/zrabi.h"

class CQuiroChrono;

class ZR_EXPORT CQuiroChronoTracker {
 public:
  // Appends itself to the list of trackers and becomes the current one.
  CQuiroChronoTracker();
  // Leaves the list (the current tracker stays current; removing the current
  // one makes the one before it current) and releases its chronometers.
  ~CQuiroChronoTracker();
  CQuiroChronoTracker(const CQuiroChronoTracker&) = delete;
  CQuiroChronoTracker& operator=(const CQuiroChronoTracker&) = delete;

  // Makes this tracker the current one.
  void AddToMe();
  std::vector<CQuiroChrono*>& ChronoArray() { return m_aryChrono; }
  static std::vector<CQuiroChronoTracker*>& TrackerArray() { return s_aryTracker; }

  // Every tracker in creation order, and the index of the current one (-1
  // when there is none).
  static std::vector<CQuiroChronoTracker*> s_aryTracker;
  static int s_nTrackerToAddTo;

 protected:
  friend class CQuiroChrono;
  // Appends a chronometer to the current tracker; false when there is none.
  static bool Add(CQuiroChrono* chrono);
  // Removes a chronometer from the first tracker that holds it.
  static void Del(CQuiroChrono* chrono);

 private:
  std::vector<CQuiroChrono*> m_aryChrono;
};
