// The bound of the 2048 x 1536 development-filter passes: one memory copy of
// the image's bytes, 3 or 6 per pixel, measured in the same run.
#include "DevFilterRun.h"

namespace {

void BM_MemoryCopy2048x1536(benchmark::State& state) {
  zrbench::CopyPixels(state, zrdevbench::kWidth, zrdevbench::kHeight, static_cast<long>(state.range(0)));
}

}  // namespace

BENCHMARK(BM_MemoryCopy2048x1536)->ArgName("bytes")->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
