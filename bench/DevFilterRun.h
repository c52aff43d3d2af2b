// The 2048 x 1536 passes of the colour-noise, fine-edge, vignetting and
// mixer benchmarks: a source image with edges and noise, one filter pulled
// tile by tile per iteration, MP/s beside the memory-copy bound of
// bench_devfilters_bound.cpp (BM_MemoryCopy2048x1536/<bytes per pixel>).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>

#include "BenchSupport.h"
#include "plavex/Plavex.h"
#include "support/framework/PlavexTestImage.h"

namespace zrdevbench {

const long kWidth = 2048, kHeight = 1536;

// A manager with tiles of 256 and a kWidth x kHeight source in colorSpace.
struct Source {
  IPlavexManager* manager = nullptr;
  IPlavexImage* image = nullptr;
  Source(long colorSpace, const zrtest::PixelFill& fill) {
    manager = zrtest::MakeManager(256);
    image = zrtest::MakeImage(manager, kWidth, kHeight, colorSpace, fill);
  }
  ~Source() {
    if (image) image->Destroy();
    if (manager) manager->Release();
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
};

// Blocks of colour with hard edges, a ramp and some noise, per channel.
inline unsigned PhotoValue(long x, long y, int c) {
  const unsigned h = static_cast<unsigned>(x * 2654435761u ^ y * 40503u ^ c * 97u) >> 9;
  const long block = (x / 37 + y / 29 + c) % 4;
  const unsigned base = 9000u + static_cast<unsigned>(block) * 12000u + static_cast<unsigned>(x + y) * 3u;
  return (base + h % 2500u) & 0xFFFFu;
}
// That content in 8- or 16-bit samples, up to four channels.
inline void Photo8(long x, long y, uint8_t* px) {
  for (int c = 0; c < 4; ++c) px[c] = static_cast<uint8_t>(PhotoValue(x, y, c) >> 8);
}
inline void Photo16(long x, long y, uint8_t* px) {
  for (int c = 0; c < 4; ++c) {
    const unsigned v = PhotoValue(x, y, c);
    px[2 * c] = static_cast<uint8_t>(v & 0xFF);
    px[2 * c + 1] = static_cast<uint8_t>(v >> 8);
  }
}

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
        !zrbench::PullAllTiles(out, kWidth, kHeight, 256)) {
      state.SkipWithError("tile");
      break;
    }
  }
  PlavexDataDisconnect(source.image, in);
  delete filter;
  zrbench::ReportPixels(state, kWidth, kHeight);
}

}  // namespace zrdevbench
