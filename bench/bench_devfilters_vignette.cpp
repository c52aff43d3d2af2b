// Vignetting correction of 8- and 16-bit RGB with its tables built, and the
// table build itself (the model and the quadrant table of the image size).
#include "DevFilterRun.h"
#include "devfilters/vignette/CFltVignette.h"
#include "plavex/PlavexColorSpace.h"

namespace {

// range(0): bits per sample.
void BM_Vignette(benchmark::State& state) {
  static zrdevbench::Source source8(plavex::kCsRgb8, zrdevbench::Photo8);
  static zrdevbench::Source source16(plavex::kCsRgb16, zrdevbench::Photo16);
  zrdevbench::Source& source = state.range(0) == 16 ? source16 : source8;
  zrdevbench::RunFilter<CFltVignette>(state, source, [&] {
    CFltVignette* f = new CFltVignette(source.manager);
    IPlavexError* err = f->SetFNumber(2.8, false);
    if (!err) err = f->SetAmount(0.8, false);
    if (err) err->Release();
    return f;
  });
}

// One table build per iteration: a size notification marks the tables
// dirty, the first tile rebuilds them.
void BM_VignetteTable(benchmark::State& state) {
  static zrdevbench::Source source(plavex::kCsRgb8, zrdevbench::Photo8);
  CFltVignette f(source.manager);
  IPlavexDataDestination* in = &f;
  const IPlavexDataSource* out = &f;
  PlavexDataConnect(source.image, in);
  for (auto _ : state) {
    IPlavexDataDestination::ChangeSize same = {zrdevbench::kWidth, zrdevbench::kHeight, zrdevbench::kWidth, zrdevbench::kHeight};
    void* data = nullptr;
    if (zrtest::Failed(PlavexSendDataNotification(source.image, IPlavexDataDestination::kNotifySize, &same)) ||
        zrtest::Failed(out->LockTile(&data, 0L, 0L, nullptr)) || zrtest::Failed(out->UnlockTile(0L, 0L))) {
      state.SkipWithError("tile");
      break;
    }
  }
  PlavexDataDisconnect(source.image, in);
}

}  // namespace

BENCHMARK(BM_VignetteTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Vignette)->ArgName("bits")->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
