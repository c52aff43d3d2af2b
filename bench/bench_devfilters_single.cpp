// The channel mixer on 8- and 16-bit RGB.
#include "DevFilterRun.h"
#include "devfilters/single/CFltChannelMixer.h"
#include "plavex/PlavexColorSpace.h"

namespace {

// range(0): bits per sample.
void BM_ChannelMixer(benchmark::State& state) {
  // Both sources are static: the first run builds the two images, whichever depth it measures, and
  // later runs reuse them.
  static zrdevbench::Source source8(plavex::kCsRgb8, zrdevbench::Photo8);
  static zrdevbench::Source source16(plavex::kCsRgb16, zrdevbench::Photo16);
  zrdevbench::Source& source = state.range(0) == 16 ? source16 : source8;
  // The filter is created with the manager of the source it is run on.
  zrdevbench::RunFilter<CFltChannelMixer>(state, source, [&] { return new CFltChannelMixer(source.manager); });
}

}  // namespace

BENCHMARK(BM_ChannelMixer)->ArgName("bits")->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
