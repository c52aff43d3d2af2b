// The dust filter on a 4000 x 3000 16-bit RGB image with tiles of 256 and
// 1 % of its pixels under dust shadows, processed eagerly into an image, in
// direct and tone modes, next to a plain memory copy of the same bytes and
// the framework's own tile copy (the filter with no context) measured in
// the same run. The preparation of the context (map, detector, analysis) is
// timed once. Counters: megapixels per second, the image bytes, the share
// of shadowed pixels, and the peak memory one preparation adds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "devfilters/dust/CDustProcess.h"
#include "devfilters/dust/CZrDustRemoval.h"
#include "filelib/core/CZrImageInfo.h"
#include "plavex/PlavexColorSpace.h"
#include "support/bench/PeakMemory.h"
#include "support/dust/DustBlobs.h"
#include "support/framework/PlavexTestImage.h"

namespace {

const long kWidth = 4000, kHeight = 3000;
const long kPixels = kWidth * kHeight;

// Spots of radius 6 to 10 on a grid, about 1 % of the image.
std::vector<dustfix::DustSpot> Spots() {
  std::vector<dustfix::DustSpot> spots;
  long n = 0;
  for (long y = 40; y < kHeight - 40; y += 140)
    for (long x = 40; x < kWidth - 40; x += 140, ++n)
      spots.push_back({x + (n * 37) % 60 * 1.0, y + (n * 53) % 60 * 1.0, 6.0 + n % 5, static_cast<int>(20 + n % 90)});
  return spots;
}

struct Fixture {
  IPlavexManager* manager = nullptr;
  IPlavexImage* source = nullptr;
  IPlavexImage* output = nullptr;
  CZrImageInfo* info = nullptr;
  std::vector<uint8_t> map;
  CZrDustRemoval record;
  Fixture() {
    manager = zrtest::MakeManager(256);
    map.assign(static_cast<size_t>(kPixels), 255);
    for (const dustfix::DustSpot& s : Spots())
      for (long y = static_cast<long>(s.y - s.radius); y <= s.y + s.radius; ++y)
        for (long x = static_cast<long>(s.x - s.radius); x <= s.x + s.radius; ++x) {
          const double d = std::hypot(x - s.x, y - s.y);
          if (d >= s.radius) continue;
          map[static_cast<size_t>(y * kWidth + x)] = static_cast<uint8_t>(s.core + (128 - s.core) * (d / s.radius));
        }
    // A smooth scene, darkened by the map.
    source = zrtest::MakeImage(manager, kWidth, kHeight, plavex::kCsRgb16, [&](long x, long y, uint8_t* px) {
      const long m = map[static_cast<size_t>(y * kWidth + x)];
      const uint16_t v[3] = {static_cast<uint16_t>((16000 + 5 * x + 2 * y) * (m < 128 ? m : 128) / 128),
                             static_cast<uint16_t>((20000 + 3 * x + 4 * y) * (m < 128 ? m : 128) / 128),
                             static_cast<uint16_t>((14000 + 2 * x + 6 * y) * (m < 128 ? m : 128) / 128)};
      std::memcpy(px, v, 6);
    });
    if (manager) zrtest::Failed(manager->CreateImage(&output, IPlavexImage::kUsagePlain));
    dustfix::DustMapSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.pixels = map;
    const std::vector<uint8_t> blob = dustfix::BuildDustMap(spec);
    if (record.AllocateBlob(static_cast<uint32_t>(blob.size()))) std::copy(blob.begin(), blob.end(), record.GetBlob());
    if (CZrImageInfo::Create(&info)) return;
    auto set = [&](uint32_t key, uint32_t type, const void* data, uint32_t size) {
      zrtest::Failed(info->DeclareKey(key));
      zrtest::Failed(info->SetValue(key, type, size, data, 0));
    };
    const int32_t quality = 2;
    const double f = 4.0;
    uint8_t lens[31] = {'0', '1', '0', '0'};
    lens[13] = 20;
    const uint16_t iso[2] = {0, 200};
    set(0x80004, 3, &quality, 4);
    set(0x0110, 2, "ZERIN R7S", 10);
    set(33437, 4, &f, 8);
    set(0x80098, 264, lens, sizeof lens);
    set(0x80002, 260, iso, 4);
  }
  ~Fixture() {
    record.Reset();
    if (info) info->Release();
    if (output) output->Destroy();
    if (source) source->Destroy();
    if (manager) manager->Release();
  }
  bool Prepared() {
    return record.GetProcess() || record.Prepare(manager, source, info, false, false, nullptr, nullptr) == 0;
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Report(benchmark::State& state) {
  state.counters["MP/s"] =
      benchmark::Counter(static_cast<double>(kPixels) * 1e-6 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(kPixels) * 6;
}

void BM_DustMemoryCopy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kPixels) * 6;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  Report(state);
}

// The whole preparation once: the map read, the detector and the analysis.
void BM_DustPrepare(benchmark::State& state) {
  Fixture& f = Shared();
  double peak = 0;
  long result = -1;
  for (auto _ : state) {
    peak = zrtest::PeakBytes(
        [&] { result = f.record.Prepare(f.manager, f.source, f.info, false, false, nullptr, nullptr); });
  }
  if (result != 0) state.SkipWithError("prepare");
  state.counters["peak_bytes"] = peak;
  Report(state);
}

// range(0): 0 direct, 1 through the tone tables, 2 no context (the
// framework's copy of the source tiles).
void BM_Dust(benchmark::State& state) {
  Fixture& f = Shared();
  if (!f.source || !f.output || !f.Prepared()) {
    state.SkipWithError("fixture");
    return;
  }
  const long mode = static_cast<long>(state.range(0));
  CFltDust filter(f.manager);
  zrtest::Failed(filter.SetToneTableMode(mode == 0, false));
  if (mode != 2 && zrtest::Failed(filter.SetDustProcess(f.record.GetProcess(), false))) {
    state.SkipWithError("context");
    return;
  }
  const std::vector<uint8_t> gain = [&] {
    long rb = 0;
    return zrtest::ReadImage(f.record.GetProcess()->GetGainMap(), &rb);
  }();
  long shadowed = 0;
  for (uint8_t g : gain) shadowed += g < 128;
  const IPlavexDataSource* sources[1] = {f.source};
  for (auto _ : state) {
    if (zrtest::Failed(filter.Process(sources, 1, f.output))) {
      state.SkipWithError("process");
      break;
    }
  }
  Report(state);
  state.counters["shadowed_%"] = 100.0 * shadowed / kPixels;
}

}  // namespace

BENCHMARK(BM_DustMemoryCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DustPrepare)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dust)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
