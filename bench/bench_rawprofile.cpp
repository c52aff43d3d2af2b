// Milliseconds per camera-profile Build in each format (construction, base
// profile read, tone curve and 32 x 32 x 32 Lab grid) and per Write, side by
// side with LittleCMS making and serialising a profile of the same shape
// (its grid sampled from the builder's planes) as a yardstick for the
// profile handling. Counters: profile bytes and the peak memory one Build
// adds.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "color/rawprofile/CZrRawProfileBuilder.h"
#include "support/bench/PeakMemory.h"

namespace {

using W = ZrRawProfileParams;

ZrRawProfileParams Params(std::initializer_list<std::pair<W::Word, uint32_t>> fields) {
  ZrRawProfileParams p;
  for (const auto& f : fields) p.Set(f.first, f.second);
  return p;
}

const std::vector<uint16_t>& CallerCurve() {
  static std::vector<uint16_t> curve = [] {
    std::vector<uint16_t> c(65536);
    for (uint32_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint16_t>(i);
    return c;
  }();
  return curve;
}

ZrRawProfileParams Record(int kind) {
  switch (kind) {
    case 0:  // format 105, R7 in colour mode 2 with a host temperature
      return Params({{W::kLegacyFormat, 1}, {W::kFamily, 1}, {W::kColourMode, 2}, {W::kHostColourMode, 1},
                     {W::kWbSource, 4}, {W::kColourTemperature, 5000}, {W::kToneCurve, 3}});
    case 1:  // format 206, R500 with the camera's colour index
      return Params({{W::kFamily, 4}, {W::kColourMode, 2}, {W::kWbSource, 1}, {W::kColourIndex, 12}, {W::kToneCurve, 3}});
    case 2:  // format 206, R8S with the caller's 16-bit curve
      return Params({{W::kFamily, 5}, {W::kColourMode, 0}, {W::kWbSource, 1}, {W::kColourIndex, 3}, {W::kToneCurve, 16},
                     {W::kUserCurveInBits, 16}, {W::kUserCurveOutBits, 16},
                     {W::kUserCurve, ZrPtrToWord(CallerCurve().data())}});
    default:  // the stored profile
      return Params({{W::kLegacyFormat, 1}, {W::kFamily, 1}, {W::kColourMode, 1}});
  }
}

void UseBuildFolder() { setenv("ZRFL_COMMON_FILES_DIR", ZR_TEST_COMMON_FILES_DIR, 1); }

void BM_Build(benchmark::State& state) {
  UseBuildFolder();
  const ZrRawProfileParams params = Record(static_cast<int>(state.range(0)));
  bool failed = false;
  const double peak = zrtest::PeakBytes([&] {
    CZrRawProfileBuilder builder(&params);
    if (IPlavexError* err = builder.Build()) {
      err->Release();
      failed = true;
    }
  });
  if (failed) {
    state.SkipWithError("Build failed");
    return;
  }
  uint32_t size = 0;
  for (auto _ : state) {
    CZrRawProfileBuilder builder(&params);
    IPlavexError* err = builder.Build();
    if (err) err->Release();
    size = builder.GetSize();
    benchmark::DoNotOptimize(size);
  }
  state.counters["profile_bytes"] = size;
  state.counters["peak_bytes"] = peak;
}
BENCHMARK(BM_Build)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgName("105_206_206curve_stored")->Unit(benchmark::kMillisecond);

// Builds the profile; false (the benchmark skipped) when
// that fails.
bool Built(CZrRawProfileBuilder& builder, benchmark::State& state) {
  if (IPlavexError* err = builder.Build()) {
    err->Release();
    state.SkipWithError("Build failed");
    return false;
  }
  return true;
}

void BM_Write(benchmark::State& state) {
  UseBuildFolder();
  const ZrRawProfileParams params = Record(1);
  CZrRawProfileBuilder builder(&params);
  if (!Built(builder, state)) return;
  std::vector<unsigned char> bytes(builder.GetSize());
  for (auto _ : state) {
    IPlavexError* err = builder.Write(bytes.data(), static_cast<long>(bytes.size()));
    if (err) err->Release();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["profile_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond);

// LittleCMS: a version 2 input profile with an mft2 'A2B0' of 4096-entry
// input curves and a 32-point grid, sampled from the builder's planes, and
// its serialisation.
void BM_LittleCmsProfile(benchmark::State& state) {
  UseBuildFolder();
  const ZrRawProfileParams params = Record(1);
  CZrRawProfileBuilder builder(&params);
  if (!Built(builder, state)) return;
  const CZrRawProfileTables& tables = builder.Tables();
  cmsUInt32Number size = 0;
  for (auto _ : state) {
    cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(p, 2.1);
    cmsSetDeviceClass(p, cmsSigInputClass);
    cmsSetColorSpace(p, cmsSigRgbData);
    cmsSetPCS(p, cmsSigLabData);
    cmsMLU* desc = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(desc, "en", "US", builder.Description().c_str());
    cmsWriteTag(p, cmsSigProfileDescriptionTag, desc);
    cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLUfree(desc);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
    std::vector<cmsUInt16Number> identity(4096);
    for (uint32_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<cmsUInt16Number>((i * 65535u + 2047) / 4095);
    cmsToneCurve* in = cmsBuildTabulatedToneCurve16(nullptr, 4096, identity.data());
    cmsToneCurve* curves[3] = {in, in, in};
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 32, 3, 3, nullptr);
    uint32_t node = 0;
    std::pair<const CZrRawProfileTables*, uint32_t*> cargo(&tables, &node);
    cmsStageSampleCLut16bit(
        clut,
        [](const cmsUInt16Number*, cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
          auto* c = static_cast<std::pair<const CZrRawProfileTables*, uint32_t*>*>(cargo);
          for (int k = 0; k < 3; ++k) out[k] = c->first->Plane(k)[*c->second];
          ++*c->second;
          return TRUE;
        },
        &cargo, 0);
    cmsPipelineInsertStage(lut, cmsAT_END, clut);
    cmsWriteTag(p, cmsSigAToB0Tag, lut);
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    benchmark::DoNotOptimize(bytes.data());
    cmsPipelineFree(lut);
    cmsFreeToneCurve(in);
    cmsCloseProfile(p);
  }
  state.counters["profile_bytes"] = size;
}
BENCHMARK(BM_LittleCmsProfile)->Unit(benchmark::kMillisecond);

}  // namespace
