/*
 * Makes repeatable synthetic pixels from position and channel alone, holds them in a source image,
 * and pulls a filter's output tiles to drive its work, beside a plain copy as yardstick.
 */
#include "DevFilterBench.h"

namespace zrbench {

namespace {

// Blocks of colour with hard edges, a ramp and some noise, per channel.
unsigned Value16(long x, long y, int c) {
  const unsigned h = static_cast<unsigned>(x * 2654435761u ^ y * 40503u ^ c * 97u) >> 9;
  const long block = (x / 37 + y / 29 + c) % 4;
  // At the far corner of 2048 x 1536 the sum peaks at 9000 + 36000 + 10746 + 2499 = 58245, so the
  // 16-bit mask never wraps a value.
  const unsigned base = 9000u + static_cast<unsigned>(block) * 12000u + static_cast<unsigned>(x + y) * 3u;
  return (base + h % 2500u) & 0xFFFFu;
}

}  // namespace

Source::Source(long colorSpace, const zrtest::PixelFill& fill) {
  manager = zrtest::MakeManager(256);
  image = zrtest::MakeImage(manager, kWidth, kHeight, colorSpace, fill);
}

Source::~Source() {
  // The image goes before the manager that made it.
  if (image) image->Destroy();
  if (manager) manager->Release();
}

void Photo8(long x, long y, uint8_t* px) {
  // Writes four channels whatever the colour space, so px needs four bytes here and eight in
  // Photo16.
  for (int c = 0; c < 4; ++c) px[c] = static_cast<uint8_t>(Value16(x, y, c) >> 8);
}

void Photo16(long x, long y, uint8_t* px) {
  for (int c = 0; c < 4; ++c) {
    const unsigned v = Value16(x, y, c);
    // Low byte first.
    px[2 * c] = static_cast<uint8_t>(v & 0xFF);
    px[2 * c + 1] = static_cast<uint8_t>(v >> 8);
  }
}

bool PullAll(const IPlavexDataSource* source) {
  long ts = 0;
  if (zrtest::Failed(source->GetTileSize(&ts)) || ts <= 0) return false;
  return PullAllTiles(source, kWidth, kHeight, ts);
}

void ReportPixels(benchmark::State& state) { ReportPixels(state, kWidth, kHeight); }

// The bound: copying the image's bytes once, range(0) bytes per pixel.
void BM_MemoryCopy(benchmark::State& state) { CopyPixels(state, kWidth, kHeight, static_cast<long>(state.range(0))); }

BENCHMARK(BM_MemoryCopy)->ArgName("bytes")->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace zrbench
