// Performance counter and tick count over the monotonic clock.
#include <time.h>

#include <atomic>

#include "zrwin/windows.h"

namespace {

// The counter runs in nanoseconds.
constexpr LONGLONG kCounterFrequency = 1000000000;

uint64_t MonotonicNanoseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

std::atomic<uint64_t (*)()> g_counterSource{nullptr};

}  // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (lpPerformanceCount == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t (*source)() = g_counterSource.load(std::memory_order_acquire);
  lpPerformanceCount->QuadPart = static_cast<LONGLONG>(source != nullptr ? source() : MonotonicNanoseconds());
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (lpFrequency == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpFrequency->QuadPart = kCounterFrequency;
  return TRUE;
}

// Milliseconds since an arbitrary start, wrapping after 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(MonotonicNanoseconds() / 1000000ull); }

namespace zrwin {

void SetPerformanceCounterSourceForTest(uint64_t (*source)()) {
  g_counterSource.store(source, std::memory_order_release);
}

}  // namespace zrwin
