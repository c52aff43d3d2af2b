// Helpers shared by the benchmarks: pulling every tile of a filter's
// output, the MP/s counter, the memory copy that bounds every pass, error
// chains dropped, a framework manager and memory streams over fixture bytes
// (peak memory: support/bench/PeakMemory.h).
#pragma once
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "filelib/core/CZrMemoryStream.h"
#include "plavex/Plavex.h"
#include "support/framework/PlavexTestImage.h"

namespace zrbench {

// Locks and unlocks every tile of a width x height source once (tiles of
// tileSize); false on an error.
inline bool PullAllTiles(const IPlavexDataSource* source, long width, long height, long tileSize) {
  for (long row = 0; row * tileSize < height; ++row)
    for (long column = 0; column * tileSize < width; ++column) {
      void* data = nullptr;
      if (zrtest::Failed(source->LockTile(&data, column, row, nullptr))) return false;
      benchmark::DoNotOptimize(data);
      if (zrtest::Failed(source->UnlockTile(column, row))) return false;
    }
  return true;
}

// Locks and unlocks every tile of source once, at its own size and tile
// size; false on an error.
inline bool PullAll(const IPlavexDataSource* source) {
  long w = 0, h = 0, t = 0;
  if (zrtest::Failed(source->GetSize(&w, &h)) || zrtest::Failed(source->GetTileSize(&t))) return false;
  return PullAllTiles(source, w, h, t);
}

// Sets the MP/s counter for width x height pixels per iteration.
inline void ReportPixels(benchmark::State& state, long width, long height) {
  state.counters["MP/s"] =
      benchmark::Counter(static_cast<double>(width) * height * 1e-6 * state.iterations(), benchmark::Counter::kIsRate);
}

// The bound: one copy of width x height pixels of pixelBytes per iteration.
inline void CopyPixels(benchmark::State& state, long width, long height, long pixelBytes) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(pixelBytes);
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  ReportPixels(state, width, height);
}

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
