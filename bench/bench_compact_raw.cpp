// The compact cameras' raw source converting a 2576 x 1924 and a 4000 x 3000
// mosaic (tiles of 256, a budget that keeps the images in memory): the whole
// conversion with its peak memory, the signal-processing module's part
// alone, and the library's part alone (the mosaic copied into the module's
// buffer and its RGB widened into the tiles), next to a plain memory copy of
// the bytes the library's part moves, measured in the same run: that copy is
// the bound its part is judged by (at most twice its time). Counters:
// megapixels of output per second, the bytes moved, the peak memory one
// conversion adds.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <vector>

#include "develop/compactraw/CProcessRawVendor1.h"
#include "develop/compactraw/ZrCompactTransfer.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/IZrEmbeddedImageFile.h"
#include "filelib/core/ZrInfoTypes.h"
#include "plavex/PlavexColorSpace.h"
#include "support/bench/PeakMemory.h"
#include "support/framework/PlavexTestImage.h"
#include "support/raw/CompactMosaic.h"

namespace {

const long kSizes[2][2] = {{2576, 1924}, {4000, 3000}};

class NoEmbeddedImages : public IZrEmbeddedImageFile {
 public:
  IPlavexError* Parse() override { return nullptr; }
  IPlavexError* GetEmbeddedImageCount(uint32_t (*record)[3]) override {
    (*record)[0] = (*record)[1] = (*record)[2] = 0;
    return nullptr;
  }
  IPlavexError* GetEmbeddedImageFormat(uint32_t, int32_t*) override { return PLAVEX_NEW(1, 0, 1073); }
  IPlavexError* DecodeEmbeddedImage(uint32_t, IPlavexImage*) override { return PLAVEX_NEW(1, 0, 1073); }
};

// A manager whose budget holds the images in memory, as a host's does.
IPlavexManager* MakeManager() {
  IPlavexManager* manager = nullptr;
  if (zrtest::Failed(IPlavexManager::CreateManager(&manager, PlavexFile(), 1u << 30, 65520, 0))) return nullptr;
  return manager;
}

struct Fixture {
  long width, height, outWidth, outHeight;
  IPlavexManager* manager = MakeManager();
  std::vector<uint16_t> samples;
  IPlavexImage* mosaic = nullptr;
  CZrImageInfo* store = nullptr;
  CProcessRawVendor1* source = nullptr;
  NoEmbeddedImages file;

  Fixture(long w, long h) : width(w), height(h), outWidth(w - 16), outHeight(h - 4) {
    // Patches and ramps of every colour with a fine texture.
    samples = compacttest::MosaicFromField(w, h, [](long x, long y) {
      return std::array<uint16_t, 3>{static_cast<uint16_t>((x * 3 + (y / 40) * 300) % 2048),
                                     static_cast<uint16_t>((y * 2 + ((x ^ y) & 63)) % 2048),
                                     static_cast<uint16_t>(((x / 64 + y / 64) % 2) * 1500 + 200)};
    });
    mosaic = zrtest::MakeImage(manager, w, h, static_cast<long>(plavex::kCsCompactMosaic),
                               [&](long x, long y, uint8_t* px) {
                                 std::memcpy(px, &samples[static_cast<size_t>(y) * w + x], 2);
                               });
    CZrImageInfo::Create(&store);
    const std::vector<uint8_t> pattern = compacttest::ComplementaryPattern();
    const std::vector<uint8_t> record = compacttest::ProcessingRecord();
    zrtest::Failed(store->DeclareKey(CProcessRawVendor1::kCfaPatternKey));
    zrtest::Failed(store->SetValue(CProcessRawVendor1::kCfaPatternKey, kZrTypeBytes, 8, pattern.data(), 0));
    zrtest::Failed(store->DeclareKey(CProcessRawVendor1::kRecordKey));
    zrtest::Failed(store->SetValue(CProcessRawVendor1::kRecordKey, kZrTypeInts,
                                   static_cast<uint32_t>(record.size()), record.data(), 0));
    source = new CProcessRawVendor1(manager);
    source->SetOwnsMosaic(false);
    if (zrtest::Failed(source->SetSource(&file, store, mosaic))) {
      source->Destroy();
      source = nullptr;
    }
  }
  ~Fixture() {
    if (source) source->Destroy();
    if (mosaic) mosaic->Destroy();
    if (store) store->Release();
    if (manager) manager->Release();
  }
  // What the library's part moves: the mosaic in, the RGB out.
  size_t CopiedBytes() const {
    return static_cast<size_t>(width) * height * 2 + static_cast<size_t>(outWidth) * outHeight * 6;
  }
};

Fixture& Shared(int size) {
  static std::unique_ptr<Fixture> fixtures[2];
  if (!fixtures[size]) fixtures[size].reset(new Fixture(kSizes[size][0], kSizes[size][1]));
  return *fixtures[size];
}

void Report(benchmark::State& state, const Fixture& f) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(f.outWidth) * f.outHeight * 1e-6 * state.iterations(),
                                              benchmark::Counter::kIsRate);
  state.counters["moved_bytes"] = static_cast<double>(f.CopiedBytes());
}

// Flips the exposure gain so that every conversion runs again.
void MakeStale(CProcessRawVendor1* source, int64_t i) {
  unsigned long p[6];
  source->GetParameters(p);
  p[4] = (i & 1) ? 257 : 256;
  zrtest::Failed(source->SetParameters(p, false));
}

// range(0): 0 for 2576 x 1924, 1 for 4000 x 3000.
void BM_Process(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  if (!f.source) return state.SkipWithError("fixture");
  // One conversion into a fresh source: its peak over what exists already.
  const double peak = zrtest::PeakBytes([&] {
    CProcessRawVendor1 fresh(f.manager);
    fresh.SetOwnsMosaic(false);
    if (!zrtest::Failed(fresh.SetSource(&f.file, f.store, f.mosaic))) zrtest::Failed(fresh.Process());
  });
  int64_t i = 0;
  for (auto _ : state) {
    MakeStale(f.source, ++i);
    if (zrtest::Failed(f.source->Process())) return state.SkipWithError("process");
  }
  Report(state, f);
  state.counters["peak_bytes"] = peak;
}

void BM_Module(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  const std::vector<uint8_t> record = compacttest::ProcessingRecord();
  void* module = dlopen(ZR_TEST_BIN_DIR "/libsig_proc.so", RTLD_NOW | RTLD_LOCAL);
  auto entry = module ? reinterpret_cast<SigProcEntry>(dlsym(module, SIGPROC_ENTRY_NAME)) : nullptr;
  if (!entry) return state.SkipWithError("module");
  std::vector<uint16_t> out(static_cast<size_t>(f.outWidth) * f.outHeight * 3);
  for (auto _ : state) {
    if (entry(f.samples.data(), static_cast<int32_t>(f.height - 1), static_cast<int32_t>(f.width), 128, 128, 0, 0,
              256, 256, record.data(), nullptr, nullptr, out.data()) != kSigProcDone) {
      state.SkipWithError("module refused");
      break;
    }
    benchmark::ClobberMemory();
  }
  dlclose(module);
  Report(state, f);
}

void BM_CopyInWidenOut(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  IPlavexImage* output = nullptr;
  if (zrtest::Failed(f.manager->CreateImage(&output, IPlavexImage::kUsagePlain)) ||
      zrtest::Failed(output->SetSize(f.outWidth, f.outHeight)) ||
      zrtest::Failed(output->SetColorSpace(static_cast<long>(plavex::kCsRgb16)))) {
    if (output) output->Destroy();
    return state.SkipWithError("output");
  }
  std::vector<uint16_t> in(static_cast<size_t>(f.width) * f.height);
  std::vector<uint16_t> rgb(static_cast<size_t>(f.outWidth) * f.outHeight * 3, 2048);
  for (auto _ : state) {
    if (zrtest::Failed(ZrCopySamplesIn(f.mosaic, f.width, f.height, in.data(), 0)) ||
        zrtest::Failed(ZrWidenRgbOut(output, rgb.data(), f.outWidth, f.outHeight, 0))) {
      state.SkipWithError("copy");
      break;
    }
    benchmark::ClobberMemory();
  }
  output->Destroy();
  Report(state, f);
}

void BM_MemoryCopy(benchmark::State& state) {
  Fixture& f = Shared(static_cast<int>(state.range(0)));
  const size_t bytes = f.CopiedBytes();
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  Report(state, f);
}

}  // namespace

BENCHMARK(BM_MemoryCopy)->ArgName("size")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyInWidenOut)->ArgName("size")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Module)->ArgName("size")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Process)->ArgName("size")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
