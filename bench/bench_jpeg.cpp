// JPEG decoding speed, side by side: the library's own baseline decoder (the
// on-demand path), the PICTools path (in-order bands) and libjpeg-turbo
// called directly, at 1/1, 1/2, 1/4 and 1/8. Reports megapixels of source
// image per second.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include "BenchSupport.h"
#include "filelib/core/CZrMemoryStream.h"
#include "plavex/Plavex.h"
#include "readers/CZrJpegReader.h"
#include "support/jpeg/JpegFixture.h"

namespace {

// Shared by the encoder and the rate, so the megapixels reported match the file that is decoded.
const int kWidth = 2048, kHeight = 1536;

// Encodes a layout on its first request and keeps the bytes for the whole run. The callers fetch
// them before their timing loop, so encoding is not measured, and the returned reference stays
// valid because a map does not move its entries on insertion.
const std::vector<uint8_t>& File(const std::string& layout) {
  static std::map<std::string, std::vector<uint8_t>> files;
  auto it = files.find(layout);
  if (it == files.end()) {
    jpegfix::EncodeOptions o = jpegfix::Layout(layout, kWidth, kHeight);
    o.quality = 90;
    it = files.emplace(layout, jpegfix::Encode(o)).first;
  }
  return it->second;
}

using zrbench::Drop;
using zrbench::Manager;
using zrbench::Stream;

// Counts 2048 x 1536 = 3.145728 megapixels per iteration at every scale, so a 1/8 decode is still
// rated by its source pixels.
void SetRate(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(kWidth * static_cast<double>(kHeight) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OwnDecoder(benchmark::State& state, std::string layout) {
  const uint32_t scale = static_cast<uint32_t>(state.range(0));
  const std::vector<uint8_t>& bytes = File(layout);
  for (auto _ : state) {
    // Declared before the reader that uses it, and so destroyed after it.
    Stream st(bytes);
    CZrJpegReader reader(st.s, nullptr);
    IPlavexImage* img = nullptr;
    Drop(Manager()->CreateImage(&img, 0));
    Drop(reader.BeginDecodeScaled(img, scale, nullptr));
    // The first on-demand request decodes the whole image.
    Drop(reader.DecodeBandAt(0));
    img->Destroy();
  }
  SetRate(state);
}

void BM_Pictools(benchmark::State& state, std::string layout) {
  const uint32_t scale = static_cast<uint32_t>(state.range(0));
  const std::vector<uint8_t>& bytes = File(layout);
  for (auto _ : state) {
    Stream st(bytes);
    CZrJpegReader reader(st.s, nullptr);
    IPlavexImage* img = nullptr;
    Drop(Manager()->CreateImage(&img, 0));
    // An error here skips the band loop, and one from a band ends it; the last value is handed to
    // Drop.
    IPlavexError* err = reader.BeginDecodeScaled(img, scale, nullptr);
    while (!err && !reader.IsDecodeDone()) err = reader.DecodeBand();
    Drop(err);
    img->Destroy();
  }
  SetRate(state);
}

// pub must stay the first member: libjpeg keeps only a pointer to it, and Exit casts that pointer
// back to the whole struct.
struct Jerr {
  jpeg_error_mgr pub;
  jmp_buf jump;
};
// libjpeg requires that error_exit does not return, so this jumps to the setjmp in LibjpegDecode,
// which then returns false.
void Exit(j_common_ptr c) { longjmp(reinterpret_cast<Jerr*>(c->err)->jump, 1); }

bool LibjpegDecode(const std::vector<uint8_t>& bytes, unsigned scale, std::vector<uint8_t>* row) {
  jpeg_decompress_struct c;
  Jerr err;
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = Exit;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&c);
    return false;
  }
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&c, TRUE);
  // The scale must be set between reading the header and starting: jpeg_start_decompress derives
  // the output size from it, e.g. 2048 x 1536 at 1/8 gives 256 x 192.
  c.scale_num = 1;
  c.scale_denom = scale;
  c.dct_method = JDCT_ISLOW;
  c.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&c);
  // Holds one scanline, which each read overwrites. The caller's vector keeps its capacity between
  // iterations, so later decodes need no new allocation.
  row->resize(static_cast<size_t>(c.output_width) * c.output_components);
  JSAMPROW r = row->data();
  while (c.output_scanline < c.output_height) jpeg_read_scanlines(&c, &r, 1);
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return true;
}

void BM_Libjpeg(benchmark::State& state, std::string layout) {
  const unsigned scale = static_cast<unsigned>(state.range(0));
  const std::vector<uint8_t>& bytes = File(layout);
  std::vector<uint8_t> row;
  for (auto _ : state) benchmark::DoNotOptimize(LibjpegDecode(bytes, scale, &row));
  SetRate(state);
}

}  // namespace

// Each argument is the scale's denominator, read back through state.range(0).
#define SCALES ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)
BENCHMARK_CAPTURE(BM_OwnDecoder, 420, std::string("420")) SCALES;
BENCHMARK_CAPTURE(BM_Pictools, 420, std::string("420")) SCALES;
BENCHMARK_CAPTURE(BM_Libjpeg, 420, std::string("420")) SCALES;
BENCHMARK_CAPTURE(BM_OwnDecoder, 444, std::string("444")) SCALES;
BENCHMARK_CAPTURE(BM_Pictools, 444, std::string("444")) SCALES;
BENCHMARK_CAPTURE(BM_Libjpeg, 444, std::string("444")) SCALES;
BENCHMARK_CAPTURE(BM_OwnDecoder, grey, std::string("grey")) SCALES;
BENCHMARK_CAPTURE(BM_Pictools, grey, std::string("grey")) SCALES;
BENCHMARK_CAPTURE(BM_Libjpeg, grey, std::string("grey")) SCALES;
