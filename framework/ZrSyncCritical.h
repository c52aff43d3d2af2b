// A named lock with a spin count: the abstract Zr::CSyncBase and its
// implementation on a critical section, Zr::CSyncCritical.
#pragma once
#include <string>

#include "zrwin/windows.h"
#include "zrwin/zrabi.h"

namespace Zr {

class ZR_EXPORT CSyncBase {
 public:
  // A negative spin count becomes 1000; on one processor the count is 0.
  CSyncBase(const char* name, long spinCount);
  virtual ~CSyncBase();
  CSyncBase(const CSyncBase&) = delete;
  CSyncBase& operator=(const CSyncBase&) = delete;

  virtual void Create() = 0;
  virtual void Destroy() = 0;
  // True when the lock was taken without waiting.
  virtual bool TryLock() = 0;
  // Waits until the lock is taken; true.
  virtual bool Lock() = 0;
  virtual void Unlock() = 0;

  // How users take the lock: unless bypassed, TryLock up to spin-count times,
  // then Lock when none of them succeeded.
  void Acquire();
  // Unless bypassed, Unlock.
  void Release();

  const std::string& GetName() const { return m_strName; }
  long GetSpinCount() const { return m_lSpinCount; }
  long GetBypass() const { return m_lBypass; }

  // The spin count a lock built with the given count gets on a machine with
  // that many processors.
  static long EffectiveSpinCount(long spinCount, long processors);

 protected:
  std::string m_strName;
  long m_lSpinCount;
  long m_lBypass;  // while non-zero, users neither lock nor unlock
};

class ZR_EXPORT CSyncCritical : public CSyncBase {
 public:
  CSyncCritical(const char* name, long spinCount);
  ~CSyncCritical() override;

  // Initialises the critical section and, on an NT-family system from
  // version 4 on, looks up TryEnterCriticalSection.
  void Create() override;
  void Destroy() override;
  // Without TryEnterCriticalSection this waits like Lock.
  bool TryLock() override;
  bool Lock() override;
  void Unlock() override;

 protected:
  typedef BOOL (*TryEnterFn)(LPCRITICAL_SECTION);

  CRITICAL_SECTION m_cs;
  TryEnterFn m_pfnTryEnter;  // null when the system lacks it
};

}  // namespace Zr
