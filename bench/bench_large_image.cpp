// What a filter's output cache costs over an image of millions of tile cells
// (2^20 x 1000 grey pixels, tiles of 16: 65536 x 63 cells) when few of them
// were used: a whole-image change and a settings change, each followed by a
// measurement, with 1 to 4096 tiles held. The cost follows the held tiles,
// not the cells; next to it, the same work on an image of exactly the held
// tiles, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "framework/CPlavexFilterBase.h"
#include "plavex/PlavexColorSpace.h"
#include "support/framework/PlavexTestImage.h"

namespace {

constexpr long kTile = 16;

// Clears every tile it is asked for; a settings change makes it dirty.
class ClearFilter : public CPlavexFilterBase {
 public:
  explicit ClearFilter(IPlavexManager* manager) : CPlavexFilterBase(manager, 1) {}
  long GetFilterCode() const override { return PLAVEX_FOURCC('b', 'n', 'c', 'h'); }
  const char* GetFilterDescription() const override { return "Bench"; }
  void Touch() { m_bDirty = true; }

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo*) override {
    void* data = nullptr;
    if (IPlavexError* e = tile->Lock(&data, nullptr)) return e;
    long rowBytes = 0;
    tile->GetRowBytes(&rowBytes);
    std::memset(data, 0, static_cast<size_t>(rowBytes * kTile));
    return tile->Unlock();
  }
};

void Run(benchmark::State& state, long width, long height) {
  const long held = state.range(0);
  IPlavexManager* manager = zrtest::MakeManager(kTile);
  IPlavexImage* source = nullptr;
  if (!manager || manager->CreateImage(&source, IPlavexImage::kUsagePlain) ||
      source->SetColorSpace(plavex::kCsGrey8) || source->SetSize(width, height)) {
    state.SkipWithError("image");
    return;
  }
  {
    ClearFilter filter(manager);
    PlavexDataConnect(source, &filter);
    const long columns = width / kTile;
    for (long i = 0; i < held; ++i) {
      void* data = nullptr;
      if (filter.LockTile(&data, i % columns, i / columns, nullptr)) {
        state.SkipWithError("tile");
        break;
      }
      filter.UnlockTile(i % columns, i / columns);
    }
    PlavexRect all = {0, 0, width, height};
    long measured = 0;
    for (auto _ : state) {
      PlavexSendDataNotification(source, IPlavexDataDestination::kNotifyData, &all);
      filter.Touch();
      filter.GetWidth(&measured);
      benchmark::DoNotOptimize(measured);
    }
    const IPlavexManager::TileStatistics s = IPlavexManager::GetTileStatisticsForTest(manager, false);
    state.counters["tiles"] = static_cast<double>(s.tiles);
    state.counters["peak_MB"] = static_cast<double>(s.peakBufferBytes) / (1 << 20);
    PlavexDataDisconnect(source, &filter);
  }
  source->Destroy();
  manager->Release();
}

void BM_HugeImageFewTiles(benchmark::State& state) { Run(state, 1L << 20, 1000); }
// The reference: an image of 4096 x 256 pixels, 256 x 16 cells.
void BM_SmallImageSameTiles(benchmark::State& state) { Run(state, 256 * kTile, 16 * kTile); }

}  // namespace

BENCHMARK(BM_HugeImageFewTiles)->Arg(1)->Arg(64)->Arg(4096);
BENCHMARK(BM_SmallImageSameTiles)->Arg(1)->Arg(64)->Arg(4096);
