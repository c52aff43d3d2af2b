// Helpers shared by the benchmark programs: error chains dropped, a
// framework manager and memory streams over fixture bytes (peak memory:
// support/bench/PeakMemory.h).
#pragma once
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

}  // namespace zrbench
