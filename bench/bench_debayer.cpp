// The three De-Bayer filters on a 4000 x 3000 mosaic with tiles of 256,
// processed eagerly into an image as the decode step does, next to a plain
// memory copy of the same output bytes measured in the same run (the bound
// no filter pass can beat). Counters: output megapixels per second, the
// output bytes and the peak memory one pass adds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "devfilters/debayer/CDeBayerHalfFilter.h"
#include "devfilters/debayer/CDeBayerSingleFilter.h"
#include "devfilters/debayer/CDeBayerSingleHQ4Filter.h"
#include "support/bench/PeakMemory.h"
#include "support/debayer/MosaicFixture.h"
#include "support/framework/PlavexTestImage.h"

namespace {

const long kWidth = 4000, kHeight = 3000;
// Output sizes: the full filters drop 6 pixels on every side, the half
// filter halves what remains.
const long kFullPixels = (kWidth - 12) * (kHeight - 12);
const long kHalfPixels = ((kWidth - 12) / 2) * ((kHeight - 12) / 2);

struct Fixture {
  IPlavexManager* manager = nullptr;
  IPlavexImage* mosaic = nullptr;
  IPlavexImage* output = nullptr;
  Fixture() {
    manager = zrtest::MakeManager(256);
    // Texture with edges in every direction, 12-bit samples.
    mosaic = mosaicfix::MakeMosaicImage(manager, kWidth, kHeight, [](long x, long y) {
      const long v = ((x * 37) ^ (y * 23)) + ((x / 50 + y / 70) % 2) * 1500;
      return static_cast<uint16_t>(v & 4095);
    });
    if (manager) zrtest::Failed(manager->CreateImage(&output, IPlavexImage::kUsagePlain));
  }
  ~Fixture() {
    if (output) output->Destroy();
    if (mosaic) mosaic->Destroy();
    if (manager) manager->Release();
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Report(benchmark::State& state, long pixels) {
  state.counters["MP/s"] =
      benchmark::Counter(static_cast<double>(pixels) * 1e-6 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["out_bytes"] = static_cast<double>(pixels) * 6;
}

// range(0): 0 full-size output, 1 half-size output.
void BM_MemoryCopy(benchmark::State& state) {
  const long pixels = state.range(0) ? kHalfPixels : kFullPixels;
  const size_t bytes = static_cast<size_t>(pixels) * 6;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  Report(state, pixels);
}

std::unique_ptr<CDeBayerBase> MakeFilter(IPlavexManager* manager, long kind) {
  if (kind == 0) return std::unique_ptr<CDeBayerBase>(new CDeBayerSingleHQ4Filter(manager));
  if (kind == 1) return std::unique_ptr<CDeBayerBase>(new CDeBayerSingleFilter(manager));
  CDeBayerHalfFilter* half = new CDeBayerHalfFilter(manager);
  half->SetReductionFactors(2, 2);
  return std::unique_ptr<CDeBayerBase>(half);
}

// range(0): 0 'db1g', 1 'db1s', 2 'db1d'.
void BM_DeBayer(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.mosaic || !f.output) {
    state.SkipWithError("fixture");
    return;
  }
  const long kind = static_cast<long>(state.range(0));
  std::unique_ptr<CDeBayerBase> filter = MakeFilter(f.manager, kind);
  const std::vector<uint8_t> pattern = mosaicfix::CfaPattern(mosaicfix::Cfa::kRggb);
  zrtest::Failed(filter->SetCFAPattern(pattern.data(), pattern.size(), false));
  const IPlavexDataSource* sources[1] = {f.mosaic};
  // The peak of one pass into an image of its own; the timed passes reuse
  // one output image.
  bool failed = false;
  const double peak = zrtest::PeakBytes([&] {
    IPlavexImage* fresh = nullptr;
    failed = zrtest::Failed(f.manager->CreateImage(&fresh, IPlavexImage::kUsagePlain)) ||
             zrtest::Failed(filter->Process(sources, 1, fresh));
    if (fresh) fresh->Destroy();
  });
  for (auto _ : state) {
    if (failed || (failed = zrtest::Failed(filter->Process(sources, 1, f.output)))) {
      state.SkipWithError("process");
      break;
    }
  }
  Report(state, kind == 2 ? kHalfPixels : kFullPixels);
  state.counters["peak_bytes"] = peak;
}

}  // namespace

BENCHMARK(BM_MemoryCopy)->ArgName("half")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeBayer)->ArgName("filter")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
