// Decoding a large JPEG through the library's C entry (open, output
// description, decode, close) at 1/1 and 1/8, side by side with libjpeg
// decoding the same bytes. Counters: megapixels of the file per second, the
// size of the output buffer and the peak memory that one decode adds.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include "bench/BenchEntry.h"
#include "support/bench/PeakMemory.h"
#include "support/jpeg/JpegFixture.h"

namespace {

const int kWidth = 4000;
const int kHeight = 3000;

using zrbench::Entry;
using zrbench::Library;
using zrbench::Words;

// The test picture, encoded once and written to a temporary file.
std::vector<uint8_t> PictureBytes() {
  jpegfix::EncodeOptions o = jpegfix::Layout("420", kWidth, kHeight);
  o.quality = 90;
  return jpegfix::Encode(o, jpegfix::MakePixels(kWidth, kHeight, 3));
}

struct Picture {
  std::vector<uint8_t> jpeg = PictureBytes();
  zrbench::TempFile file{jpeg, ".jpg"};
};

const Picture& TestPicture() {
  static Picture picture;
  return picture;
}

// ---- through the entry ----

// One host decode of the whole file at 1/scale. Returns "" or what failed.
std::string EntryDecode(const std::string& path, uint32_t scale, std::unique_ptr<uint8_t[]>* buffer,
                        uint32_t* capacity, uint32_t* outBytes) {
  Words open(5, 0);
  open[2] = 1;
  open[3] = ZrPtrToWord(path.c_str());
  int rc = open.Run(3);
  const uint32_t handle = open[1];
  if (rc != 0) {
    if (handle) Words(2, handle).Run(4);
    return "open answered " + std::to_string(rc);
  }
  std::string failed;
  auto fail = [&](int command, int code) {
    failed = "command " + std::to_string(command) + " answered " + std::to_string(code);
  };
  if (scale > 1) {
    // Decode scale through the decode options, then the output size.
    uint8_t rec[20] = {0};
    rec[0] = 20;
    Words get(4, handle);
    get[2] = 1;
    get[3] = ZrPtrToWord(rec);
    rc = get.Run(23);
    if (rc == 0) {
      std::memcpy(rec + 12, &scale, 4);
      const uint32_t keepMode = 1;
      std::memcpy(rec + 16, &keepMode, 4);
      Words set(4, handle);
      set[2] = 1;
      set[3] = ZrPtrToWord(rec);
      rc = set.Run(279);
      if (rc != 0) fail(279, rc);
    } else {
      fail(23, rc);
    }
    if (failed.empty()) {
      Words geometry(8, handle);
      geometry[3] = kWidth / scale;
      geometry[4] = kHeight / scale;
      rc = geometry.Run(273);
      if (rc != 0) fail(273, rc);
    }
  }
  uint32_t width = 0, height = 0;
  if (failed.empty()) {
    Words out(10, handle);
    rc = out.Run(17);
    if (rc != 0) fail(17, rc);
    width = out[3];
    height = out[4];
  }
  if (failed.empty()) {
    Words size(11, handle);
    size[5] = width;
    size[6] = height;
    rc = size.Run(18);
    if (rc != 0) fail(18, rc);
    if (failed.empty() && size[7] > *capacity) {
      buffer->reset(new (std::nothrow) uint8_t[size[7]]);
      *capacity = *buffer ? size[7] : 0;
      if (!*buffer) failed = "no memory for the output buffer";
    }
  }
  if (failed.empty()) {
    Words decode(11, handle);
    decode[5] = width;
    decode[6] = height;
    decode[8] = ZrPtrToWord(buffer->get());
    rc = decode.Run(18);
    if (rc != 0) fail(18, rc);
    *outBytes = decode[7];
  }
  Words(2, handle).Run(4);
  return failed;
}

void BM_EntryDecode(benchmark::State& state) {
  const uint32_t scale = static_cast<uint32_t>(state.range(0));
  const Picture& picture = TestPicture();
  if (picture.file.path.empty()) {
    state.SkipWithError("test picture not written");
    return;
  }
  if (!Entry()) {
    state.SkipWithError("libZrFileLib.so not loaded");
    return;
  }
  Library library;
  if (!library.Ok()) {
    state.SkipWithError("library start failed");
    return;
  }
  std::unique_ptr<uint8_t[]> buffer;
  uint32_t capacity = 0, outBytes = 0;
  std::string failed;
  const double peak =
      zrtest::PeakBytes([&] { failed = EntryDecode(picture.file.path, scale, &buffer, &capacity, &outBytes); });
  if (!failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  for (auto _ : state) {
    failed = EntryDecode(picture.file.path, scale, &buffer, &capacity, &outBytes);
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      break;
    }
    benchmark::DoNotOptimize(buffer.get());
  }
  state.counters["MPix/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6 *
                                                    static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
  state.counters["out_bytes"] = double(outBytes);
  state.counters["peak_bytes"] = peak;
}

// ---- libjpeg on the same bytes ----

struct ErrorExit {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void OnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorExit*>(cinfo->err)->jump, 1);
}

// Decodes at 1/scale without fancy upsampling, the library's own rule.
bool LibjpegDecode(const std::vector<uint8_t>& jpeg, int scale, std::vector<uint8_t>* out) {
  jpeg_decompress_struct cinfo;
  ErrorExit err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnError;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(scale);
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.do_block_smoothing = FALSE;
  jpeg_start_decompress(&cinfo);
  const size_t row = size_t(cinfo.output_width) * cinfo.output_components;
  out->resize(row * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW p = out->data() + row * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

void BM_LibjpegDecode(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const Picture& picture = TestPicture();
  if (picture.jpeg.empty()) {
    state.SkipWithError("test picture not encoded");
    return;
  }
  std::vector<uint8_t> out;
  bool ok = true;
  const double peak = zrtest::PeakBytes([&] {
    std::vector<uint8_t> first;
    ok = LibjpegDecode(picture.jpeg, scale, &first);
  });
  if (!ok) {
    state.SkipWithError("libjpeg decode failed");
    return;
  }
  for (auto _ : state) {
    if (!LibjpegDecode(picture.jpeg, scale, &out)) {
      state.SkipWithError("libjpeg decode failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["MPix/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6 *
                                                    static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
  state.counters["out_bytes"] = double(out.size());
  state.counters["peak_bytes"] = peak;
}

}  // namespace

// Pairs at each scale, so the two rates stand next to each other.
BENCHMARK(BM_EntryDecode)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibjpegDecode)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EntryDecode)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibjpegDecode)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
