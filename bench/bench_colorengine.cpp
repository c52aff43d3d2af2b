// Megapixels per second of the colour engine and LittleCMS on the same 8 MP
// buffers: sRGB to an Adobe-compatible RGB in 8 and 16 bits (matrix path)
// and RGB to CMYK through a table profile (grid path).
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>
#include "zrwin/windows.h"
#include "color/engine/ZrcmEngine.h"
#include "support/filelib/TempFolder.h"
#include "support/icc/IccProfileBuilder.h"

namespace {

constexpr long kWidth = 4096, kHeight = 2048;  // 8 MP
const char kSrgb[] = "/usr/share/color/icc/sRGB.icc";
const char kAdobe[] = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

// One set of inputs serves both engines. The folder is a member beside the path in cmyk, so it
// lives as long as the benchmarks that open the profile by that path.
struct Fixture {
  zrtest::TempFolder folder;
  std::string cmyk;
  std::vector<uint8_t> rgb8;
  std::vector<uint16_t> rgb16;
  Fixture() {
    cmyk = folder.Write("cmyk.icc", zrtest::MakeTableCmyk(zrtest::IccTableKind::kMft2));
    rgb8.resize(size_t(kWidth) * kHeight * 3);
    rgb16.resize(rgb8.size());
    // The fixed seed gives every run the same noise, so timings compare between runs.
    uint32_t x = 12345;
    for (size_t i = 0; i < rgb8.size(); ++i) {
      // The unsigned product wraps modulo 2^32. The 8-bit sample is the high byte of the 16-bit
      // one: x = 0xABCD1234 stores 0xABCD and 0xAB.
      x = x * 1103515245u + 12345u;
      rgb16[i] = static_cast<uint16_t>(x >> 16);
      rgb8[i] = static_cast<uint8_t>(x >> 24);
    }
  }
};

// Built on the first call. The runners call it before their timed loops, so filling the buffers is
// not measured.
Fixture& Data() {
  static Fixture s_fixture;
  return s_fixture;
}

void Report(benchmark::State& state) {
  // kIsRate divides the total by the measured time: one iteration counts 8.388608 MP, so 10
  // iterations in 2 seconds report about 41.9.
  state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6 * state.iterations(),
                                               benchmark::Counter::kIsRate);
}

// An mmx of 0 turns the plain forms on, while any other value, such as the -1 passed below, leaves
// them off. outChannels only sizes the output buffer, so it must match the channels of the dst
// profile.
void RunEngine(benchmark::State& state, const std::string& src, const std::string& dst, int bits,
               int outChannels, int mmx) {
  zrwin::SetPlainFormsForTest(mmx == 0);
  const void* in = bits == 8 ? static_cast<const void*>(Data().rgb8.data()) : Data().rgb16.data();
  // For example, 8-bit CMYK takes 8388608 * 4 * 1 = 33554432 bytes.
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * outChannels * (bits / 8));
  CZrcmEngine* e = nullptr;
  ZrcmCreate(&e);
  ZrcmSetSourceProfile(e, src.c_str());
  ZrcmSetDestinationProfile(e, dst.c_str());
  ZrcmSetInputBits(e, bits);
  ZrcmSetOutputBits(e, bits);
  // 0 is also the value of INTENT_PERCEPTUAL, which RunLcms passes.
  ZrcmSetRenderingIntent(e, 0);
  // This call without pixels keeps the build out of the timing. After SkipWithError the loop below
  // runs no iteration, but the cleanup is still reached.
  if (ZrcmProcess(e, 0, 0, nullptr, nullptr, 0, 0) != 0) state.SkipWithError("engine build failed");
  for (auto _ : state) {
    ZrcmProcess(e, kWidth, kHeight, in, out.data(), 0, 0);
    benchmark::DoNotOptimize(out.data());
  }
  ZrcmDestroy(e);
  // The switch is not tied to the engine handle, so it is put back for the benchmarks that follow.
  zrwin::SetPlainFormsForTest(false);
  Report(state);
}

void RunLcms(benchmark::State& state, const std::string& src, const std::string& dst, int bits,
             bool cmykOut) {
  const void* in = bits == 8 ? static_cast<const void*>(Data().rgb8.data()) : Data().rgb16.data();
  const int outChannels = cmykOut ? 4 : 3;
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * outChannels * (bits / 8));
  cmsHPROFILE s = cmsOpenProfileFromFile(src.c_str(), "r");
  cmsHPROFILE d = cmsOpenProfileFromFile(dst.c_str(), "r");
  cmsUInt32Number inFormat = bits == 8 ? TYPE_RGB_8 : TYPE_RGB_16;
  cmsUInt32Number outFormat = cmykOut ? (bits == 8 ? TYPE_CMYK_8 : TYPE_CMYK_16) : inFormat;
  // Stays null when either profile fails to open; the run is then skipped and the cleanup closes
  // only what was opened.
  cmsHTRANSFORM t = (s && d) ? cmsCreateTransform(s, inFormat, d, outFormat, INTENT_PERCEPTUAL, 0) : nullptr;
  if (!t) state.SkipWithError("LittleCMS transform failed");
  for (auto _ : state) {
    // The size argument counts pixels, not samples or bytes.
    if (t) cmsDoTransform(t, in, out.data(), static_cast<cmsUInt32Number>(kWidth * kHeight));
    benchmark::DoNotOptimize(out.data());
  }
  if (t) cmsDeleteTransform(t);
  if (s) cmsCloseProfile(s);
  if (d) cmsCloseProfile(d);
  Report(state);
}

void BM_Engine_SrgbToAdobe8(benchmark::State& s) { RunEngine(s, kSrgb, kAdobe, 8, 3, -1); }
void BM_EnginePlain_SrgbToAdobe8(benchmark::State& s) { RunEngine(s, kSrgb, kAdobe, 8, 3, 0); }
void BM_Lcms_SrgbToAdobe8(benchmark::State& s) { RunLcms(s, kSrgb, kAdobe, 8, false); }
void BM_Engine_SrgbToAdobe16(benchmark::State& s) { RunEngine(s, kSrgb, kAdobe, 16, 3, -1); }
void BM_EnginePlain_SrgbToAdobe16(benchmark::State& s) { RunEngine(s, kSrgb, kAdobe, 16, 3, 0); }
void BM_Lcms_SrgbToAdobe16(benchmark::State& s) { RunLcms(s, kSrgb, kAdobe, 16, false); }
void BM_Engine_RgbToCmyk8(benchmark::State& s) { RunEngine(s, kSrgb, Data().cmyk, 8, 4, -1); }
void BM_EnginePlain_RgbToCmyk8(benchmark::State& s) { RunEngine(s, kSrgb, Data().cmyk, 8, 4, 0); }
void BM_Lcms_RgbToCmyk8(benchmark::State& s) { RunLcms(s, kSrgb, Data().cmyk, 8, true); }

// Each conversion registers engine, plain forms and LittleCMS together, so their rows can be
// compared. The unit changes the time columns, not MP/s.
BENCHMARK(BM_Engine_SrgbToAdobe8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePlain_SrgbToAdobe8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lcms_SrgbToAdobe8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_SrgbToAdobe16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePlain_SrgbToAdobe16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lcms_SrgbToAdobe16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_RgbToCmyk8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePlain_RgbToCmyk8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lcms_RgbToCmyk8)->Unit(benchmark::kMillisecond);

}  // namespace
