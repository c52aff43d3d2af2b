// Colour-noise reduction at its three window sizes and fine edge at 8 and
// 16 bits, each in the MMX form (the one that runs) and the plain form.
#include "DevFilterRun.h"
#include "devfilters/noise/CFltColorNoise.h"
#include "devfilters/noise/CFltFineEdge.h"
#include "zrwin/windows.h"
#include "plavex/PlavexColorSpace.h"

namespace {

// range(0): strength x 100; range(1): 1 for the MMX form.
void BM_ColorNoise(benchmark::State& state) {
  static zrdevbench::Source source(plavex::kCsLab16, zrdevbench::Photo16);
  const double strength = static_cast<double>(state.range(0)) / 100.0;
  const bool mmx = state.range(1) != 0;
  zrdevbench::RunFilter<CFltColorNoise>(state, source, [&] {
    zrwin::SetPlainFormsForTest(!mmx);
    CFltColorNoise* f = new CFltColorNoise(source.manager);
    zrwin::SetPlainFormsForTest(false);
    IPlavexError* err = f->SetStrength(strength, false);
    if (err) err->Release();
    return f;
  });
}

// range(0): bits per sample; range(1): 1 for the MMX form.
void BM_FineEdge(benchmark::State& state) {
  static zrdevbench::Source source8(plavex::kCsRgb8, zrdevbench::Photo8);
  static zrdevbench::Source source16(plavex::kCsRgb16, zrdevbench::Photo16);
  const bool mmx = state.range(1) != 0;
  zrdevbench::RunFilter<CFltFineEdge>(state, state.range(0) == 16 ? source16 : source8, [&] {
    zrwin::SetPlainFormsForTest(!mmx);
    CFltFineEdge* f = new CFltFineEdge(source8.manager);
    zrwin::SetPlainFormsForTest(false);
    return f;
  });
}

}  // namespace

BENCHMARK(BM_ColorNoise)
    ->ArgNames({"strength", "mmx"})
    ->Args({30, 1})
    ->Args({30, 0})
    ->Args({60, 1})
    ->Args({60, 0})
    ->Args({100, 1})
    ->Args({100, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FineEdge)
    ->ArgNames({"bits", "mmx"})
    ->Args({8, 1})
    ->Args({8, 0})
    ->Args({16, 1})
    ->Args({16, 0})
    ->Unit(benchmark::kMillisecond);
