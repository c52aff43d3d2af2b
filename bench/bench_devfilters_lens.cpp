// Fisheye correction throughput: a 3000 x 2000 RGB image corrected through
// the generated lens tables (both pairs, 8 and 16 bits), pulled tile by tile,
// next to a plain copy of the same output bytes measured in the same run.
// The counter "of copy" is the filter's output rate as a fraction of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devfilters/lens/CFisheyeFilter.h"
#include "filelib/core/CZrImageInfo.h"
#include "DevfilterBench.h"

namespace {

using zrbench::kHeight;
using zrbench::kWidth;

// The lens file comes from the build's profile folder; the store names the
// 10.5 mm fisheye.
struct Lens {
  CZrImageInfo* store = nullptr;
  Lens() {
    setenv("ZRFL_COMMON_FILES_DIR", ZR_TEST_COMMON_FILES_DIR, 0);
    CZrImageInfo::Create(&store);
    const double range[4] = {10.5, 10.5, 2.8, 2.8};
    if (IPlavexError* err = store->DeclareKey(0x80084)) err->Release();
    if (IPlavexError* err = store->SetValue(0x80084, 256, sizeof range, range, 0)) err->Release();
  }
  static Lens& Shared() {
    static Lens lens;
    return lens;
  }
};

// Bytes per second of one plain copy of bytes.
double CopyRate(size_t bytes) {
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  std::memcpy(b.data(), a.data(), bytes);
  const auto start = std::chrono::steady_clock::now();
  const int rounds = 10;
  for (int i = 0; i < rounds; ++i) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return bytes * double(rounds) / seconds;
}

void BM_MemoryCopyBound(benchmark::State& state) {
  const size_t bytes = size_t(kWidth) * kHeight * (state.range(0) == 16 ? 6 : 3);
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemoryCopyBound)->ArgName("bits")->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// range(0): bits; range(1): 1 for the alternate pair (t0, t2).
void BM_Fisheye(benchmark::State& state) {
  zrbench::DevfilterImages& images = zrbench::DevfilterImages::Shared();
  const bool wide = state.range(0) == 16;
  IPlavexImage* src = wide ? images.rgb16 : images.rgb8;
  const size_t bytes = size_t(kWidth) * kHeight * (wide ? 6 : 3);
  CFisheyeFilter filter(images.manager);
  IPlavexError* err = filter.SetLensFromImageInfo(Lens::Shared().store);
  if (!err) err = PlavexDataConnect(src, static_cast<IPlavexDataDestination*>(&filter));
  if (!err) err = filter.SetAlternateProjection(state.range(1) != 0, false);
  if (err) {
    err->Release();
    state.SkipWithError("set-up failed");
    return;
  }
  long mode = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new mode makes every tile generate again.
    filter.SetMode(mode = (mode + 1) % 10, false);
    state.ResumeTiming();
    if (!zrbench::PullAll(static_cast<IPlavexDataSource*>(&filter))) {
      state.SkipWithError("tile failed");
      break;
    }
  }
  PlavexDataDisconnect(src, static_cast<IPlavexDataDestination*>(&filter));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["MPix/s"] =
      benchmark::Counter(kWidth * kHeight / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
  static const double copy8 = CopyRate(size_t(kWidth) * kHeight * 3);
  static const double copy16 = CopyRate(size_t(kWidth) * kHeight * 6);
  state.counters["of copy"] = benchmark::Counter(
      bytes * double(state.iterations()) / (wide ? copy16 : copy8), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Fisheye)
    ->ArgNames({"bits", "alternate"})
    ->ArgsProduct({{8, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
