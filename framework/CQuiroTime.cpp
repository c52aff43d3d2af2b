/*
 * Reads the Windows performance counter and its frequency, turning a failed query into 0.
 */
#include "framework/CQuiroTime.h"

#include "zrwin/windows.h"

// Default construction samples the counter; a zero time needs an explicit argument.
CQuiroTime::CQuiroTime() : m_nTicks(Now().m_nTicks) {}

CQuiroTime CQuiroTime::Now() {
  LARGE_INTEGER count;
  if (!QueryPerformanceCounter(&count)) return CQuiroTime(uint64_t{0});
  return CQuiroTime(static_cast<uint64_t>(count.QuadPart));
}

uint64_t CQuiroTime::PerSec() {
  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency)) return 0;
  return static_cast<uint64_t>(frequency.QuadPart);
}
