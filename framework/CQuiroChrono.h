// A chronometer on the performance counter: start, pause, resume, read the
// elapsed ticks, count events. A named chronometer enters the current
// CQuiroChronoTracker so that a host can list it.
#pragma once
#include <cstdint>

#include "framework/CQuiroTime.h"
#include "zrwin/zrabi.h"

class ZR_EXPORT CQuiroChrono {
 public:
  // Stopped with nothing elapsed, counter 0; then SetName(name).
  explicit CQuiroChrono(const char* name = nullptr);
  ~CQuiroChrono();
  // Copies the times, the counter and the name (the copy owns its own text).
  // Registration stays with each object: a copy is not in a tracker, and an
  // assigned chronometer keeps its own place.
  CQuiroChrono(const CQuiroChrono& other);
  CQuiroChrono& operator=(const CQuiroChrono& other);

  // A null name leaves the tracker; the first name joins the current one;
  // renaming keeps the registration.
  void SetName(const char* name);
  const char* Name() const { return m_pszName; }
  int Counter() const { return m_nCounter; }
  void Increment() { ++m_nCounter; }
  bool IsRegistered() const { return m_bRegistered; }

  void Start();
  void Pause();
  void Resume();
  // Ticks elapsed while running.
  uint64_t Elapsed() const;
  // Stopped with nothing elapsed; the counter stays.
  void Reset();

 private:
  friend class CQuiroChronoTracker;
  // The tracker that held this chronometer lets go of it.
  void Del() { m_bRegistered = false; }

  CQuiroTime m_tStart;
  CQuiroTime m_tPausedAt;  // 0 while running
  int m_nCounter;
  bool m_bRegistered;
  char* m_pszName;
};

// The chronometer the library exports for the host, built at load unnamed.
ZR_EXPORT extern CQuiroChrono quiroChrono;
