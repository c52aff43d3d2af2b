/*
 * Wraps one process-wide Win32 mutex handle, which Create opens, Wait and Release use and Close
 * drops.
 */
#include "develop/pipeline/CZrPropertiesMutex.h"

#include "zrwin/windows.h"

namespace {

HANDLE s_hMutex = nullptr;

}  // namespace

bool CZrPropertiesMutex::Create(const char* name) {
  // A second call keeps the first handle and ignores the name.
  if (s_hMutex) return true;
  s_hMutex = CreateMutexA(nullptr, FALSE, name);
  return s_hMutex != nullptr;
}

void CZrPropertiesMutex::Close() {
  if (s_hMutex) CloseHandle(s_hMutex);
  s_hMutex = nullptr;
}

bool CZrPropertiesMutex::Wait(long milliseconds) {
  if (!s_hMutex) return false;
  // Every negative value waits without a time-out, not just -1.
  const DWORD timeout = milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
  return WaitForSingleObject(s_hMutex, timeout) == WAIT_OBJECT_0;
}

void CZrPropertiesMutex::Release() {
  if (s_hMutex) ReleaseMutex(s_hMutex);
}

bool CZrPropertiesMutex::Exists() { return s_hMutex != nullptr; }
