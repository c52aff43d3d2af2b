// Critical sections: recursive mutexes kept in the caller's record.
#include <pthread.h>

#include <new>

#include "zrwin/windows.h"

namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::Opaque), "critical section storage");
static_assert(alignof(pthread_mutex_t) <= 8, "critical section alignment");

pthread_mutex_t* MutexOf(LPCRITICAL_SECTION cs) { return reinterpret_cast<pthread_mutex_t*>(cs->Opaque); }

// Spin counts are kept for the callers that read them back; the waits here
// need no spinning of their own.
constexpr DWORD kSpinCountMask = 0x00FFFFFFu;

}  // namespace

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  const int rc = pthread_mutex_init(new (lpCriticalSection->Opaque) pthread_mutex_t, &attr);
  pthread_mutexattr_destroy(&attr);
  if (rc != 0) {
    lpCriticalSection->Initialized = 0;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  lpCriticalSection->Initialized = 1;
  lpCriticalSection->SpinCount = dwSpinCount & kSpinCountMask;
  return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  const DWORD previous = lpCriticalSection->SpinCount;
  lpCriticalSection->SpinCount = dwSpinCount & kSpinCountMask;
  return previous;
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  pthread_mutex_lock(MutexOf(lpCriticalSection));
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  return pthread_mutex_trylock(MutexOf(lpCriticalSection)) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  pthread_mutex_unlock(MutexOf(lpCriticalSection));
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (lpCriticalSection->Initialized == 0) return;
  lpCriticalSection->Initialized = 0;
  pthread_mutex_destroy(MutexOf(lpCriticalSection));
}
