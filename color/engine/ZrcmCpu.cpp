#include "color/engine/ZrcmCpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace zrcm {
namespace {
bool s_bMmx = false;
int s_nOverride = -1;
}  // namespace

void DetectCpuFeatures() {
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid checks that CPUID exists (the ID flag toggles) first.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & (1u << 23))) s_bMmx = true;
#endif
}

bool MmxEnabled() { return s_nOverride >= 0 ? s_nOverride == 1 : s_bMmx; }

void SetMmxOverride(int mode) { s_nOverride = mode; }
}  // namespace zrcm
