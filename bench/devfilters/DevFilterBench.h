// Shared parts of the development-filter benchmark: a large source image,
// pulling every output tile of a filter, the MP/s counter, and the memory
// copy of the same bytes that bounds every filter pass (measured in the
// same run, BM_MemoryCopy/<bytes per pixel>).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>

#include "../BenchSupport.h"
#include "plavex/Plavex.h"
#include "support/framework/PlavexTestImage.h"

namespace zrbench {

const long kWidth = 2048, kHeight = 1536;

// A manager with tiles of 256 and a kWidth x kHeight source in colorSpace.
struct Source {
  IPlavexManager* manager = nullptr;
  IPlavexImage* image = nullptr;
  Source(long colorSpace, const zrtest::PixelFill& fill);
  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
};

// Natural-looking content with edges and noise: 8- or 16-bit samples, up to
// four channels.
void Photo8(long x, long y, uint8_t* px);
void Photo16(long x, long y, uint8_t* px);

// Locks and unlocks every tile of source once; false on an error.
bool PullAll(const IPlavexDataSource* source);

// Sets the MP/s counter for kWidth x kHeight pixels per iteration.
void ReportPixels(benchmark::State& state);

// Connects the filter made by make() to source.image and pulls every tile
// per iteration; between iterations the source tells the filter that all
// its pixels changed, so each pass computes every tile anew into the same
// cache image (settings and tables stay).
template <class Filter, class Make>
void RunFilter(benchmark::State& state, Source& source, Make make) {
  if (!source.image) {
    state.SkipWithError("image");
    return;
  }
  Filter* filter = make();
  IPlavexDataDestination* in = filter;
  const IPlavexDataSource* out = filter;
  PlavexDataConnect(source.image, in);
  for (auto _ : state) {
    PlavexRect all = {0, 0, kWidth, kHeight};
    if (zrtest::Failed(PlavexSendDataNotification(source.image, IPlavexDataDestination::kNotifyData, &all)) ||
        !PullAll(out)) {
      state.SkipWithError("tile");
      break;
    }
  }
  PlavexDataDisconnect(source.image, in);
  delete filter;
  ReportPixels(state);
}

}  // namespace zrbench
