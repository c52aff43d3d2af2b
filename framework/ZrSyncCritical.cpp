/*
 * Implements a lock that is tried a number of times before the thread waits. Acquire and Release
 * in the base class drive the virtual TryLock, Lock and Unlock, which CSyncCritical maps to a
 * Windows critical section.
 */
#include "framework/ZrSyncCritical.h"

namespace Zr {

namespace {

// The number of processors, read once when the first lock is built.
long ProcessorCount() {
  static const long count = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<long>(info.dwNumberOfProcessors);
  }();
  return count;
}

}  // namespace

CSyncBase::CSyncBase(const char* name, long spinCount)
    : m_strName(name != nullptr ? name : ""),
      m_lSpinCount(EffectiveSpinCount(spinCount, ProcessorCount())),
      m_lBypass(0) {}

CSyncBase::~CSyncBase() = default;

long CSyncBase::EffectiveSpinCount(long spinCount, long processors) {
  // With one processor the holder cannot run while another thread spins, so trying repeatedly
  // gains nothing.
  if (processors == 1) return 0;
  return spinCount < 0 ? 1000 : spinCount;
}

void CSyncBase::Acquire() {
  // The bypass value must not change between Acquire and its Release, or locking and unlocking no
  // longer pair up.
  if (m_lBypass != 0) return;
  for (long i = 0; i < m_lSpinCount; ++i) {
    if (TryLock()) return;
  }
  Lock();
}

void CSyncBase::Release() {
  if (m_lBypass != 0) return;
  Unlock();
}

CSyncCritical::CSyncCritical(const char* name, long spinCount) : CSyncBase(name, spinCount), m_pfnTryEnter(nullptr) {
  m_cs.Initialized = 0;
  Create();
}

CSyncCritical::~CSyncCritical() { DeleteCriticalSection(&m_cs); }

void CSyncCritical::Create() {
  InitializeCriticalSection(&m_cs);
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExA(&version) && version.dwPlatformId != VER_PLATFORM_WIN32s &&
      version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS && version.dwMajorVersion >= 4) {
    if (HMODULE kernel = LoadLibraryA("KERNEL32.dll")) {
      // The address outlives FreeLibrary because kernel32 stays loaded for the life of the
      // process.
      m_pfnTryEnter = reinterpret_cast<TryEnterFn>(GetProcAddress(kernel, "TryEnterCriticalSection"));
      FreeLibrary(kernel);
    }
  }
}

void CSyncCritical::Destroy() { DeleteCriticalSection(&m_cs); }

bool CSyncCritical::TryLock() {
  // Without the function the first try waits and succeeds, so Acquire never reaches a second one.
  if (m_pfnTryEnter == nullptr) return Lock();
  return m_pfnTryEnter(&m_cs) != FALSE;
}

bool CSyncCritical::Lock() {
  EnterCriticalSection(&m_cs);
  return true;
}

void CSyncCritical::Unlock() { LeaveCriticalSection(&m_cs); }

}  // namespace Zr
