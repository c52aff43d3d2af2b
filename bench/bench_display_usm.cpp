// Unsharp mask throughput on a large image, in both arithmetic forms and for
// the kernel shapes that matter, next to a plain memory copy of the same
// bytes measured in the same run (the bound no filter pass can beat).
#include <benchmark/benchmark.h>


#include "BenchSupport.h"
#include "framework/display/CUnsharpMaskFilter.h"
#include "support/framework/PlavexTestImage.h"
#include "plavex/PlavexColorSpace.h"
#include "support/platform/PlainForms.h"

namespace {

const long kWidth = 2048, kHeight = 1536;

struct Fixture {
  IPlavexManager* manager = nullptr;
  IPlavexImage* image = nullptr;
  explicit Fixture(long colorSpace) {
    manager = zrtest::MakeManager(256);
    image = zrtest::MakeImage(manager, kWidth, kHeight, colorSpace, [](long x, long y, uint8_t* px) {
      for (int i = 0; i < 6; ++i) px[i] = static_cast<uint8_t>((x * 7 + y * 3 + i * 50) ^ (x >> 3));
    });
  }
  ~Fixture() {
    if (image) image->Destroy();
    if (manager) manager->Release();
  }
};

bool PullAll(const IPlavexDataSource* source, long tileSize) {
  return zrbench::PullAllTiles(source, kWidth, kHeight, tileSize);
}

void Report(benchmark::State& state) { zrbench::ReportPixels(state, kWidth, kHeight); }

void BM_MemoryCopy(benchmark::State& state) {
  zrbench::CopyPixels(state, kWidth, kHeight, static_cast<long>(state.range(0)));
}

// range(0): colour space; range(1): mask method; range(2): 1 lane form.
void BM_UnsharpMask(benchmark::State& state) {
  const long colorSpace = static_cast<long>(state.range(0));
  Fixture f(colorSpace);
  if (!f.image) {
    state.SkipWithError("image");
    return;
  }
  zrtest::PlainForms forms(state.range(2) == 0);
  for (auto _ : state) {
    CUnsharpMaskFilter usm(f.manager);
    zrtest::Failed(usm.SetMaskMethod(static_cast<long>(state.range(1)), false));
    zrtest::Failed(usm.SetRadius(1.0, false));
    zrtest::Failed(PlavexDataConnect(f.image, static_cast<IPlavexDataDestination*>(&usm)));
    if (!PullAll(static_cast<IPlavexDataSource*>(&usm), 256)) {
      state.SkipWithError("tile");
      break;
    }
  }
  Report(state);
}

}  // namespace

BENCHMARK(BM_MemoryCopy)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnsharpMask)
    ->ArgNames({"space", "method", "mmx"})
    ->Args({plavex::kCsRgb8, 0, 1})
    ->Args({plavex::kCsRgb8, 0, 0})
    ->Args({plavex::kCsRgb8, 1, 1})
    ->Args({plavex::kCsRgb8, 2, 1})
    ->Args({plavex::kCsRgb16, 0, 1})
    ->Unit(benchmark::kMillisecond);
