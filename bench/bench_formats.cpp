// Decoding speed of the PNG and BMP readers side by side with their
// references in one run: PNG files of 4000 x 3000 pixels (RGB 8 and 16 bits,
// palette 8 bits) read by the library's own decoder and by libpng (both
// inflate with zlib; neither result is checked here), and a 24-bit BMP of
// the same size read by the BMP reader and copied as bytes with memcpy, into
// a buffer used again and into a new one.
// Reports megapixels per second, the output size and the peak memory of one
// decode.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "BenchSupport.h"
#include "support/bench/PeakMemory.h"
#include "plavex/Plavex.h"
#include "readers/CZrBmpReader.h"
#include "readers/CZrPngReader.h"
#include "support/formats/BmpFixture.h"
#include "support/formats/PngFixture.h"

namespace {

const uint32_t kWidth = 4000, kHeight = 3000;

enum Kind { kRgb8, kRgb16, kPalette8 };

const std::vector<uint8_t>& PngFile(Kind kind) {
  static std::map<int, std::vector<uint8_t>> files;
  auto it = files.find(kind);
  if (it == files.end()) {
    const uint8_t type = kind == kPalette8 ? pngfix::kPalette : pngfix::kRgb;
    const uint8_t depth = kind == kRgb16 ? 16 : 8;
    const pngfix::Image image = pngfix::Pattern(kWidth, kHeight, depth, type, 1);
    it = files.emplace(kind, pngfix::LibpngWrite(image, PNG_ALL_FILTERS, 65536)).first;
  }
  return it->second;
}

const std::vector<uint8_t>& BmpFile() {
  static std::vector<uint8_t> file;
  if (file.empty()) {
    bmpfix::Options o;
    o.width = kWidth;
    o.height = kHeight;
    o.bits = 24;
    file = bmpfix::Write(o, bmpfix::PatternPixels(kWidth, kHeight, 24), {});
  }
  return file;
}

using zrbench::Drop;
using zrbench::Manager;
using zrtest::PeakBytes;
using zrbench::Stream;

void Report(benchmark::State& state, double outBytes, double peak) {
  state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["out_bytes"] = outBytes;
  state.counters["peak_bytes"] = peak;
}

// One in-order decode into a framework image.
template <typename Reader>
void DecodeOnce(const std::vector<uint8_t>& bytes) {
  Stream st(bytes);
  Reader reader(st.s, nullptr);
  IPlavexImage* img = nullptr;
  Drop(Manager()->CreateImage(&img, 0));
  IPlavexError* err = reader.BeginDecode(img, nullptr);
  while (!err && !reader.IsDecodeDone()) err = reader.DecodeBand();
  if (err) std::fprintf(stderr, "decode failed: %ld\n", err->GetCode());
  Drop(err);
  img->Destroy();
}

uint32_t OutputBytes(Kind kind) { return kWidth * kHeight * (kind == kRgb16 ? 6 : 3); }

void BM_PngReader(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::vector<uint8_t>& bytes = PngFile(kind);
  for (auto _ : state) DecodeOnce<CZrPngReader>(bytes);
  Report(state, OutputBytes(kind), PeakBytes([&] { DecodeOnce<CZrPngReader>(bytes); }));
}

void BM_Libpng(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const std::vector<uint8_t>& bytes = PngFile(kind);
  for (auto _ : state) {
    pngfix::Decoded d = pngfix::LibpngRead(bytes);
    benchmark::DoNotOptimize(d.pixels.data());
  }
  Report(state, OutputBytes(kind), PeakBytes([&] { pngfix::LibpngRead(bytes); }));
}

void BM_BmpReader(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = BmpFile();
  for (auto _ : state) DecodeOnce<CZrBmpReader>(bytes);
  Report(state, OutputBytes(kRgb8), PeakBytes([&] { DecodeOnce<CZrBmpReader>(bytes); }));
}

void BM_BmpMemcpy(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = BmpFile();
  std::vector<uint8_t> copy(bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  Report(state, double(bytes.size()), 0.0);
}

// The copy into memory of its own, as a decode's output is: allocation and
// first touch of the pages included.
void BM_BmpFreshCopy(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = BmpFile();
  for (auto _ : state) {
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  Report(state, double(bytes.size()), PeakBytes([&] { std::vector<uint8_t> copy(bytes.begin(), bytes.end()); }));
}

}  // namespace

// The bitmap runs first: after the large PNG images the allocator hands out
// fresh pages (first touch included) for the same sizes.
BENCHMARK(BM_BmpReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BmpMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BmpFreshCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngReader)->Arg(kRgb8)->Arg(kRgb16)->Arg(kPalette8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Libpng)->Arg(kRgb8)->Arg(kRgb16)->Arg(kPalette8)->Unit(benchmark::kMillisecond)->UseRealTime();
