// Scale filter throughput: every method reducing and enlarging a large RGB
// image, pulled tile by tile as a destination reads it, next to a plain
// memory copy of the same pixels measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "framework/display/CPlavexFilterScale.h"
#include "support/framework/PlavexTestImage.h"
#include "plavex/PlavexColorSpace.h"

namespace {

struct Images {
  IPlavexManager* manager = nullptr;
  IPlavexImage* large = nullptr;  // reduced
  IPlavexImage* small = nullptr;  // enlarged
  Images() {
    manager = zrtest::MakeManager(256);
    auto fill = [](long x, long y, uint8_t* px) {
      px[0] = static_cast<uint8_t>(x * 7 + y);
      px[1] = static_cast<uint8_t>(x ^ y);
      px[2] = static_cast<uint8_t>(y * 3);
    };
    large = zrtest::MakeImage(manager, 3000, 2000, plavex::kCsRgb8, fill);
    small = zrtest::MakeImage(manager, 1200, 800, plavex::kCsRgb8, fill);
  }
};

Images& Shared() {
  static Images images;
  return images;
}

// The bound: copying the large image's pixels once.
void BM_MemoryCopyBound(benchmark::State& state) {
  const size_t bytes = 3000u * 2000u * 3u;
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.counters["MPix/s"] = benchmark::Counter(6.0 * state.iterations(), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemoryCopyBound)->Unit(benchmark::kMillisecond);

// range(0): method; range(1): 0 reduce 3000x2000 to 1111x741, 1 enlarge
// 1200x800 to 3000x2000.
void BM_Scale(benchmark::State& state) {
  Images& images = Shared();
  const long method = static_cast<long>(state.range(0));
  const bool enlarge = state.range(1) != 0;
  IPlavexImage* src = enlarge ? images.small : images.large;
  const long dw = enlarge ? 3000 : 1111, dh = enlarge ? 2000 : 741;
  for (auto _ : state) {
    state.PauseTiming();
    CPlavexFilterScale filter(images.manager, method);
    IPlavexError* err = PlavexDataConnect(src, static_cast<IPlavexDataDestination*>(&filter));
    if (!err) err = filter.SetSize(dw, dh, false);
    if (err) {
      err->Release();
      state.SkipWithError("set-up failed");
      break;
    }
    state.ResumeTiming();
    if (!zrbench::PullAll(static_cast<IPlavexDataSource*>(&filter))) {
      state.SkipWithError("tile failed");
      break;
    }
    state.PauseTiming();
    PlavexDataDisconnect(src, static_cast<IPlavexDataDestination*>(&filter));
    state.ResumeTiming();
  }
  const double srcMPix = enlarge ? 0.96 : 6.0;
  state.counters["src MPix/s"] = benchmark::Counter(srcMPix * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["dst MPix/s"] =
      benchmark::Counter(dw * dh / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Scale)
    ->ArgNames({"method", "enlarge"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
