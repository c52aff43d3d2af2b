// A camera body's raw file (model 1025, 3034 x 2024 sensor pixels, with an
// exposure and a white-balance setting) developed through the library's C
// entry at 1/1 (quality 3: the standard De-Bayer filter) and at 1/4 (a
// quarter of the size asked for: the half-size filter), 8-bit output,
// next to the standard De-Bayer pass alone on the same mosaic and a memory
// copy of the output. Each development is measured with the library's
// default memory budget and with a budget of 64 MiB. Counters: megapixels
// of the file per second, the host's buffer and the peak memory that one
// development adds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchEntry.h"
#include "bench/BenchSupport.h"
#include "devfilters/debayer/CDeBayerSingleFilter.h"
#include "support/bench/PeakMemory.h"
#include "support/debayer/MosaicFixture.h"
#include "support/develop/DevelopFiles.h"
#include "support/develop/SettingsRecord.h"
#include "support/framework/PlavexTestImage.h"

namespace {

const uint32_t kSensorWidth = 3034, kSensorHeight = 2024;
const uint32_t kWidth = 3008, kHeight = 2000;  // developed
const uint32_t kBudget64 = 64u << 20;

using zrbench::Entry;
using zrbench::Library;
using zrbench::Words;

// The raw file, written once to a temporary file.
std::vector<uint8_t> RawBytes() {
  devtest::SettingsRecord record(kWidth, kHeight);
  record.withExposure = true;
  record.exposure.m_exposureCompensation = 0.5;
  record.withWhiteBalance = true;
  record.whiteBalance.m_mode = 1;
  record.whiteBalance.m_red = 2.0;
  record.whiteBalance.m_blue = 1.5;
  return rawtest::BuildRawFile(devtest::RawSpec("ZERIN R500 ", kSensorWidth, kSensorHeight, record.Bytes()));
}

const zrbench::TempFile& TheRawFile() {
  static zrbench::TempFile file(RawBytes(), ".qrw");
  return file;
}

// One host development of the file at 1/reduction, 8 bits per sample.
std::string Develop(uint32_t reduction, std::vector<uint8_t>* buffer, uint32_t* outBytes) {
  Words open(5, 0);
  open[2] = 1;
  open[3] = ZrPtrToWord(TheRawFile().path.c_str());
  int rc = open.Run(3);
  const uint32_t handle = open[1];
  if (rc != 0) return "open answered " + std::to_string(rc);
  std::string failed;
  uint32_t options[5] = {20, 0, 3, 1, 2};  // quality 3, scale 1, output mode 2
  Words set(4, handle);
  set[2] = 1;
  set[3] = ZrPtrToWord(options);
  if ((rc = set.Run(279)) != 0) failed = "279 answered " + std::to_string(rc);
  Words geometry(8, handle);
  geometry[3] = reduction > 1 ? kWidth / reduction : 0;
  geometry[4] = reduction > 1 ? kHeight / reduction : 0;
  geometry[5] = 1;
  if (failed.empty() && (rc = geometry.Run(273)) != 0) failed = "273 answered " + std::to_string(rc);
  Words out(10, handle);
  if (failed.empty() && (rc = out.Run(17)) != 0) failed = "17 answered " + std::to_string(rc);
  const uint32_t width = out[3], height = out[4];
  const size_t bytes = static_cast<size_t>(width) * height * 3;
  if (failed.empty()) {
    if (buffer->size() < bytes) buffer->resize(bytes);
    Words decode(11, handle);
    decode[5] = width;
    decode[6] = height;
    decode[8] = ZrPtrToWord(buffer->data());
    if ((rc = decode.Run(18)) != 0) failed = "18 answered " + std::to_string(rc);
    *outBytes = decode[7];
    if (failed.empty() && decode[7] != bytes) failed = "18 wrote " + std::to_string(decode[7]);
  }
  Words(2, handle).Run(4);
  return failed;
}

// range(0): the reduction (1 or 4); range(1): 0 default budget, 1 64 MiB.
void BM_Develop(benchmark::State& state) {
  const uint32_t reduction = static_cast<uint32_t>(state.range(0));
  if (TheRawFile().path.empty() || !Entry()) {
    state.SkipWithError("raw file or libZrFileLib.so missing");
    return;
  }
  Library library(state.range(1) ? kBudget64 : 0);
  if (!library.Ok()) {
    state.SkipWithError("library start failed");
    return;
  }
  std::vector<uint8_t> buffer;
  uint32_t outBytes = 0;
  std::string failed;
  double peak = 0;
  for (auto _ : state) {
    peak = std::max(peak, zrtest::PeakBytes([&] { failed = Develop(reduction, &buffer, &outBytes); }));
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      return;
    }
  }
  zrbench::ReportPixels(state, kSensorWidth, kSensorHeight);
  state.counters["host_buffer"] = static_cast<double>(outBytes);
  state.counters["peak_bytes"] = peak;
  state.counters["budget"] = state.range(1) ? kBudget64 : 0.0;
}
BENCHMARK(BM_Develop)->Args({1, 0})->Args({1, 1})->Args({4, 0})->Args({4, 1})->Unit(benchmark::kMillisecond);

// The standard De-Bayer pass alone, configured as the session configures it
// for this file (crop, white-balance tables, pattern) and run eagerly over
// the whole mosaic as the decode step runs it.
void BM_DeBayerPass(benchmark::State& state) {
  IPlavexManager* manager = zrtest::MakeManager(256);
  IPlavexImage* mosaic = mosaicfix::MakeMosaicImage(manager, kSensorWidth, kSensorHeight, [](long x, long y) {
    return static_cast<uint16_t>((((x * 37) ^ (y * 23)) + ((x / 50 + y / 70) % 2) * 1500) & 4095);
  });
  IPlavexImage* output = nullptr;
  zrtest::Failed(manager->CreateImage(&output, IPlavexImage::kUsagePlain));
  for (auto _ : state) {
    CDeBayerSingleFilter filter(manager);
    const PlavexRect extent = {0, 0, static_cast<long>(kSensorWidth), static_cast<long>(kSensorHeight)};
    const PlavexRect crop = {7, 6, 3015, 2006};
    const std::vector<uint8_t> pattern = mosaicfix::CfaPattern(mosaicfix::Cfa::kRggb);
    zrtest::Failed(filter.SetCFAPattern(pattern.data(), pattern.size(), false));
    zrtest::Failed(filter.SetCropRect(&crop, &extent, false));
    // The white-balance tables the session gives it for this file.
    std::vector<uint16_t> red(4096), green(4096), blue(4096);
    for (int i = 0; i < 4096; ++i) {
      red[i] = static_cast<uint16_t>(std::min(4095.0, i * 1.8));
      green[i] = static_cast<uint16_t>(i);
      blue[i] = static_cast<uint16_t>(std::min(4095.0, i * 1.4));
    }
    zrtest::Failed(filter.SetChannelLUTs(12, 12, red.data(), green.data(), blue.data(), false));
    zrtest::Failed(filter.Enable(true, false));
    const IPlavexDataSource* source = mosaic;
    if (zrtest::Failed(filter.Process(&source, 1, output))) {
      state.SkipWithError("De-Bayer pass failed");
      break;
    }
  }
  zrbench::ReportPixels(state, kSensorWidth, kSensorHeight);
  output->Destroy();
  mosaic->Destroy();
  manager->Release();
}
BENCHMARK(BM_DeBayerPass)->Unit(benchmark::kMillisecond);

void BM_OutputCopy(benchmark::State& state) {
  zrbench::CopyPixels(state, kWidth, kHeight, 3);
  state.counters["host_buffer"] = static_cast<double>(kWidth) * kHeight * 3;
}
BENCHMARK(BM_OutputCopy)->Unit(benchmark::kMillisecond);

}  // namespace
