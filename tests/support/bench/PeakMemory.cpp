#include "support/bench/PeakMemory.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zrtest {

long StatusKiB(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long v = -1;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0) v = std::atol(line + n);
  }
  std::fclose(f);
  return v;
}

double PeakBytes(const std::function<void()>& fn) {
  // Free heap pages go back to the system first, so that memory the call
  // reuses counts again.
  malloc_trim(0);
  FILE* c = std::fopen("/proc/self/clear_refs", "w");
  bool reset = c && std::fputs("5", c) >= 0;
  if (c) reset = std::fclose(c) == 0 && reset;
  const long before = StatusKiB("VmRSS:");
  fn();
  const long peak = StatusKiB("VmHWM:");
  if (!reset || before < 0 || peak < before) return 0.0;
  return double(peak - before) * 1024.0;
}

}  // namespace zrtest
