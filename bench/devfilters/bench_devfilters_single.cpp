// The channel mixer on 8- and 16-bit RGB.
#include "DevFilterBench.h"
#include "devfilters/single/CFltChannelMixer.h"

namespace {

// range(0): bits per sample.
void BM_ChannelMixer(benchmark::State& state) {
  static zrbench::Source source8(0x08060201, zrbench::Photo8);
  static zrbench::Source source16(0x10060201, zrbench::Photo16);
  zrbench::Source& source = state.range(0) == 16 ? source16 : source8;
  zrbench::RunFilter<CFltChannelMixer>(state, source, [&] { return new CFltChannelMixer(source.manager); });
}

}  // namespace

BENCHMARK(BM_ChannelMixer)->ArgName("bits")->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
