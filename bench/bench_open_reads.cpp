// What a host's open of a file for its metadata and thumbnails costs in
// bytes read, through the library's C entry: open (command 3), every
// property (81, then 82 for each id), then close; and open, the embedded
// images (37, 33, and 34 for the first at its own size), then close. Files:
// a 25 MB raw file (a 16-bit mosaic of 4096 x 3072 and an RGB thumbnail),
// a 12 MP JPEG with an Exif thumbnail and an 18 MB uncompressed TIFF with a
// thumbnail directory. Counters: the file's size, and the bytes the process
// read per open (the kernel's count of read calls, /proc/self/io "rchar":
// profiles and every other file included), in KiB and as a share of the
// file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchEntry.h"
#include "support/develop/DevelopFiles.h"
#include "support/raw/RawFileBuilder.h"
#include "support/sample/MakeSample.h"
#include "support/tiff/RgbTiff.h"

namespace {

using zrbench::Entry;
using zrbench::Library;
using zrbench::Words;

// The bytes this process has read through read calls so far.
uint64_t BytesRead() {
  uint64_t value = 0;
  if (FILE* f = std::fopen("/proc/self/io", "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "rchar: %llu", reinterpret_cast<unsigned long long*>(&value)) == 1) break;
    }
    std::fclose(f);
  }
  return value;
}

std::vector<uint8_t> RawBytes() {
  rawtest::RawFileSpec spec = devtest::RawSpec("ZERIN R7S", 4096, 3072, {});
  spec.layout = rawtest::RawLayout::k16Bit;
  spec.thumbnailWidth = 160;
  spec.thumbnailHeight = 120;
  return rawtest::BuildRawFile(spec);
}

std::vector<uint8_t> JpegBytes() {
  zrtest::SampleOptions o;
  o.width = 4000;
  o.height = 3000;
  o.quality = 90;
  return zrtest::MakeSampleJpeg({}, o);
}

// A test file, made once and written to a temporary file.
struct TestFile {
  std::vector<uint8_t> bytes;
  zrbench::TempFile file;
  TestFile(std::vector<uint8_t> b, const char* suffix) : bytes(std::move(b)), file(bytes, suffix) {}
};

const TestFile& File(const std::string& kind) {
  static std::map<std::string, std::unique_ptr<TestFile>> files;
  std::unique_ptr<TestFile>& f = files[kind];
  if (!f) {
    if (kind == "raw") f.reset(new TestFile(RawBytes(), ".qrw"));
    if (kind == "jpeg") f.reset(new TestFile(JpegBytes(), ".jpg"));
    if (kind == "tiff") f.reset(new TestFile(tifftest::RgbTiffWithThumbnail(3000, 2000, 160, 120), ".tif"));
  }
  return *f;
}

// Every property of an open file, each by the size query then the value;
// "" or what failed.
std::string ReadProperties(uint32_t h) {
  Words count(4, h);
  if (count.Run(81) != 0 || count[2] == 0) return "no properties";
  std::vector<uint32_t> ids(count[2]);
  Words list(4, h);
  list[3] = ZrPtrToWord(ids.data());
  if (list.Run(81) != 0) return "property list failed";
  std::vector<uint8_t> value;
  for (uint32_t id : ids) {
    Words query(7, h);
    query[2] = id;
    if (query.Run(82) != 0 || query[5] <= 4) continue;
    value.resize(query[5]);
    Words read(7, h);
    read[2] = id;
    read[5] = query[5];
    read[6] = ZrPtrToWord(value.data());
    if (read.Run(82) != 0) return "property " + std::to_string(id) + " failed";
  }
  return "";
}

// The embedded images' sizes, and the first one decoded at its own size.
std::string ReadThumbnail(uint32_t h) {
  Words count(3, h);
  if (count.Run(37) != 0 || count[2] == 0) return "no embedded image";
  uint32_t width = 0, height = 0;
  for (uint32_t n = 1; n <= count[2]; ++n) {
    Words info(8, h);
    info[2] = n;
    if (info.Run(33) != 0) return "embedded image " + std::to_string(n) + " not measured";
    if (n == 1) {
      width = info[3];
      height = info[4];
    }
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  Words region(9, h);
  region[2] = 1;
  region[5] = width;
  region[6] = height;
  region[8] = ZrPtrToWord(pixels.data());
  return region.Run(34) == 0 ? "" : "embedded image not decoded";
}

// Opens the file, reads what the road reads, closes it; "" or what failed.
std::string OnOpenFile(const std::string& path, bool thumbnail) {
  Words open(5, 0);
  open[2] = 1;
  open[3] = ZrPtrToWord(path.c_str());
  const int rc = open.Run(3);
  std::string failed = rc == 0 ? (thumbnail ? ReadThumbnail(open[1]) : ReadProperties(open[1]))
                               : "open answered " + std::to_string(rc);
  if (open[1]) Words(2, open[1]).Run(4);
  return failed;
}

void BM_OpenReads(benchmark::State& state, const char* kind, bool thumbnail) {
  const TestFile& file = File(kind);
  if (file.file.path.empty() || !Entry()) {
    state.SkipWithError("test file or library missing");
    return;
  }
  Library library;
  if (!library.Ok()) {
    state.SkipWithError("library start failed");
    return;
  }
  std::string failed = OnOpenFile(file.file.path, thumbnail);  // the first open finds the profiles
  uint64_t read = 0;
  for (auto _ : state) {
    const uint64_t before = BytesRead();
    failed = OnOpenFile(file.file.path, thumbnail);
    read += BytesRead() - before;
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      return;
    }
  }
  const double perOpen = static_cast<double>(read) / static_cast<double>(state.iterations());
  state.counters["file_MiB"] = static_cast<double>(file.bytes.size()) / 1048576.0;
  state.counters["read_KiB_per_open"] = perOpen / 1024.0;
  state.counters["read_share_of_file"] = perOpen / static_cast<double>(file.bytes.size());
}

#define MS ->Unit(benchmark::kMillisecond)
BENCHMARK_CAPTURE(BM_OpenReads, raw_25MB_properties, "raw", false) MS;
BENCHMARK_CAPTURE(BM_OpenReads, raw_25MB_thumbnail, "raw", true) MS;
BENCHMARK_CAPTURE(BM_OpenReads, jpeg_12MP_properties, "jpeg", false) MS;
BENCHMARK_CAPTURE(BM_OpenReads, jpeg_12MP_thumbnail, "jpeg", true) MS;
BENCHMARK_CAPTURE(BM_OpenReads, tiff_18MB_properties, "tiff", false) MS;
BENCHMARK_CAPTURE(BM_OpenReads, tiff_18MB_thumbnail, "tiff", true) MS;

}  // namespace
