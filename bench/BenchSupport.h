// Helpers shared by the benchmark programs: error chains dropped, a
// framework manager, memory streams over fixture bytes, and the peak memory
// of one call.
#pragma once
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filelib/core/CZrMemoryStream.h"
#include "plavex/Plavex.h"

namespace zrbench {

inline void Drop(IPlavexError* e) {
  if (e) e->Release();
}

// One manager for the whole program, with a large budget.
inline IPlavexManager* Manager() {
  static IPlavexManager* m = nullptr;
  if (!m) {
    PlavexFile f = {};
    Drop(IPlavexManager::CreateManager(&m, f, 512u << 20, 65520, 0));
  }
  return m;
}

// A read stream over bytes the caller keeps.
struct Stream {
  explicit Stream(const std::vector<uint8_t>& bytes) {
    Drop(CZrMemoryStream::Create(&s));
    Drop(s->SetBuffer(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
    Drop(s->Open(1));
  }
  ~Stream() { s->Release(); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  CZrMemoryStream* s = nullptr;
};

// A field of /proc/self/status in KiB, -1 when absent.
inline long StatusKiB(const char* field) {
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

// Peak memory added by one call: the resident-set high-water mark is reset
// before it and compared with the resident set from before. Memory first
// written during the call is part of it. 0 when the system does not let the
// mark be reset.
template <typename Fn>
double PeakBytes(Fn&& fn) {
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

}  // namespace zrbench
