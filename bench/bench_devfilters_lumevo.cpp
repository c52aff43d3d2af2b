// Lumevo throughput: the statistics and the render phase of the TRAV
// library over a 3000 x 2000 RGB image, 8 and 16 bits (the 16-bit render in
// two bands of at most 32 MiB), driven through the TRAV wrapper as the
// filter drives it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "devfilters/lumevo/CLMVProcess.h"
#include "DevfilterBench.h"

namespace {

using zrbench::kHeight;
using zrbench::kWidth;

// Steps the process until it reports idle or a step returns an error. The first error ends the
// loop and goes to the caller, which has to release it; null means the phase ran to its end. The
// percentage is read only because Step fills it in.
IPlavexError* RunToIdle(CLMVProcess& p) {
  IPlavexError* err = nullptr;
  while (!err && !p.IsIdle()) {
    long percent = 0;
    err = p.Step(&percent, 100);
  }
  return err;
}

zrbench::DevfilterImages& Shared() { return zrbench::DevfilterImages::Shared(); }

// Any argument other than 16 selects the 8-bit image.
IPlavexImage* Source(const benchmark::State& state) {
  return state.range(0) == 16 ? Shared().rgb16 : Shared().rgb8;
}

void BM_LumevoStatistics(benchmark::State& state) {
  IPlavexImage* src = Source(state);
  CLMVProcess process(Shared().manager, 1);
  for (auto _ : state) {
    IPlavexError* err = process.StartStatistics(src, false, 16, 11, &CTRAVBase::WholeImage());
    if (!err) err = RunToIdle(process);
    if (err) {
      err->Release();
      state.SkipWithError("statistics failed");
      // SkipWithError only marks the run as failed, so the loop has to be left explicitly.
      break;
    }
  }
  // Each iteration counts as 3000 * 2000 / 1e6 = 6 megapixels, which kIsRate divides by the
  // elapsed time.
  state.counters["MPix/s"] =
      benchmark::Counter(kWidth * kHeight / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LumevoStatistics)->ArgName("bits")->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_LumevoRender(benchmark::State& state) {
  IPlavexImage* src = Source(state);
  CLMVProcess process(Shared().manager, 1);
  IPlavexImage* dst = nullptr;
  IPlavexError* err = Shared().manager->CreateImage(&dst, 0);
  // The statistics run once on this same process object before the timed loop, so the figures
  // cover the render phase alone.
  if (!err) err = process.StartStatistics(src, false, 16, 11, &CTRAVBase::WholeImage());
  if (!err) err = RunToIdle(process);
  if (err) {
    err->Release();
    state.SkipWithError("set-up failed");
    return;
  }
  const PlavexRect all = {0, 0, kWidth, kHeight};
  for (auto _ : state) {
    err = process.StartRender(src, 127, 190, 127, dst, false, 16, 11, true, &all);
    if (!err) err = RunToIdle(process);
    if (err) {
      err->Release();
      state.SkipWithError("render failed");
      break;
    }
  }
  // Read after the loop, so it describes the last render started.
  state.counters["bands"] = process.GetBandCount();
  state.counters["MPix/s"] =
      benchmark::Counter(kWidth * kHeight / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
  // A failed render leaves the loop by break, not return, so the destination is destroyed on that
  // path too.
  dst->Destroy();
}
BENCHMARK(BM_LumevoRender)->ArgName("bits")->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
