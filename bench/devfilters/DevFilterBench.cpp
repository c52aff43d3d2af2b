#include "DevFilterBench.h"

#include <cstring>
#include <vector>

namespace zrbench {

namespace {

// Blocks of colour with hard edges, a ramp and some noise, per channel.
unsigned Value16(long x, long y, int c) {
  const unsigned h = static_cast<unsigned>(x * 2654435761u ^ y * 40503u ^ c * 97u) >> 9;
  const long block = (x / 37 + y / 29 + c) % 4;
  const unsigned base = 9000u + static_cast<unsigned>(block) * 12000u + static_cast<unsigned>(x + y) * 3u;
  return (base + h % 2500u) & 0xFFFFu;
}

}  // namespace

Source::Source(long colorSpace, const zrtest::PixelFill& fill) {
  manager = zrtest::MakeManager(256);
  image = zrtest::MakeImage(manager, kWidth, kHeight, colorSpace, fill);
}

Source::~Source() {
  if (image) image->Destroy();
  if (manager) manager->Release();
}

void Photo8(long x, long y, uint8_t* px) {
  for (int c = 0; c < 4; ++c) px[c] = static_cast<uint8_t>(Value16(x, y, c) >> 8);
}

void Photo16(long x, long y, uint8_t* px) {
  for (int c = 0; c < 4; ++c) {
    const unsigned v = Value16(x, y, c);
    px[2 * c] = static_cast<uint8_t>(v & 0xFF);
    px[2 * c + 1] = static_cast<uint8_t>(v >> 8);
  }
}

bool PullAll(const IPlavexDataSource* source) {
  long ts = 0;
  if (zrtest::Failed(source->GetTileSize(&ts)) || ts <= 0) return false;
  for (long row = 0; row * ts < kHeight; ++row)
    for (long column = 0; column * ts < kWidth; ++column) {
      void* data = nullptr;
      if (zrtest::Failed(source->LockTile(&data, column, row, nullptr))) return false;
      benchmark::DoNotOptimize(data);
      if (zrtest::Failed(source->UnlockTile(column, row))) return false;
    }
  return true;
}

void ReportPixels(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * 1e-6 * state.iterations(),
                                              benchmark::Counter::kIsRate);
}

// The bound: copying the image's bytes once, range(0) bytes per pixel.
void BM_MemoryCopy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kWidth) * kHeight * static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  ReportPixels(state);
}

BENCHMARK(BM_MemoryCopy)->ArgName("bytes")->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace zrbench
