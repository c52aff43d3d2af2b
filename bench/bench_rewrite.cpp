// Rewrite speed, side by side with a plain block copy of the same file: a
// 4000 x 3000 JPEG with metadata segments and a 50 MB uncompressed TIFF, each
// rewritten through the front end onto a file (new file, flushed to disk,
// renamed over the target), next to a copy in 64 KiB blocks made and
// committed the same way. Reports MB/s of the source file and the peak
// memory of one rewrite. Also the parse of a JPEG without an Exif block
// (JFIF only), which keeps the Exif block its store would give.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filelib/core/CZrFileStream.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/front/CZrImageFile.h"
#include "support/bench/PeakMemory.h"
#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"
#include "support/rewrite/RewriteFixtures.h"

namespace {

void Drop(IPlavexError* e) {
  if (e) e->Release();
}

zrtest::TempFolder& Folder() {
  static zrtest::TempFolder folder;
  return folder;
}

const std::string& JpegPath() {
  static const std::string path = Folder().Write("big.jpg", rewritetest::ThumbnailJpeg(4000, 3000));
  return path;
}

const std::string& TiffPath() {
  // 4096 x 4096 RGB: 50.3 MB of strip data.
  static const std::string path = Folder().Write("big.tif", rewritetest::PlainTiff(false, 4096, 4096, 3));
  return path;
}

long FileSize(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  return n;
}

// One rewrite of source onto target through the front end.
bool Rewrite(const std::string& source, const std::string& target) {
  PlavexFile in(source.c_str()), out(target.c_str());
  CZrFileStream* stream = nullptr;
  CZrFileStream* output = nullptr;
  CZrImageInfo* store = nullptr;
  CZrImageFile* file = nullptr;
  Drop(CZrFileStream::Create(&stream));
  Drop(CZrFileStream::Create(&output));
  Drop(CZrImageInfo::Create(&store));
  Drop(CZrImageFile::Create(&file));
  bool ok = stream && output && store && file;
  if (ok) {
    Drop(stream->SetFileName(&in));
    Drop(output->SetFileName(&out));
    IPlavexError* err = file->Open(stream, store, 0, 0);
    if (!err) err = file->Parse();
    if (!err) err = file->Rewrite(output);
    ok = err == nullptr;
    Drop(err);
  }
  if (file) file->Release();
  if (store) store->Release();
  if (output) output->Release();
  if (stream) {
    Drop(stream->Close());
    stream->Release();
  }
  return ok;
}

// The reference: the same bytes copied in 64 KiB blocks into a new file,
// flushed, and renamed over the target.
bool Copy(const std::string& source, const std::string& target) {
  const std::string temp = target + ".copy";
  const int in = ::open(source.c_str(), O_RDONLY);
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = in >= 0 && out >= 0;
  std::vector<char> buffer(65536);
  while (ok) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = ::write(out, buffer.data(), static_cast<size_t>(n)) == n;
  }
  if (in >= 0) ::close(in);
  if (out >= 0) {
    ok = ok && ::fsync(out) == 0;
    ::close(out);
  }
  return ok && std::rename(temp.c_str(), target.c_str()) == 0;
}

void Run(benchmark::State& state, const std::string& source, bool rewrite) {
  const std::string target = Folder().File(rewrite ? "rewritten" : "copied");
  const double bytes = static_cast<double>(FileSize(source));
  for (auto _ : state) {
    if (!(rewrite ? Rewrite(source, target) : Copy(source, target))) {
      state.SkipWithError("failed");
      return;
    }
  }
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file MB"] = bytes / 1e6;
  if (rewrite) {
    state.counters["peak MB"] = zrtest::PeakBytes([&] { Rewrite(source, target); }) / 1e6;
  }
}

// Open and parse of a 640 x 480 JFIF file through the front end.
void BM_ParseJfifJpeg(benchmark::State& state) {
  static const std::string path = Folder().Write("jfif.jpg", jpegfix::Encode(jpegfix::Layout("420", 640, 480)));
  PlavexFile in(path.c_str());
  for (auto _ : state) {
    CZrFileStream* stream = nullptr;
    CZrImageInfo* store = nullptr;
    CZrImageFile* file = nullptr;
    Drop(CZrFileStream::Create(&stream));
    Drop(CZrImageInfo::Create(&store));
    Drop(CZrImageFile::Create(&file));
    Drop(stream->SetFileName(&in));
    IPlavexError* err = file->Open(stream, store, 0, 0);
    if (!err) err = file->Parse();
    if (err) state.SkipWithError("failed");
    Drop(err);
    file->Release();
    store->Release();
    Drop(stream->Close());
    stream->Release();
  }
}

void BM_RewriteJpeg(benchmark::State& state) { Run(state, JpegPath(), true); }
void BM_CopyJpeg(benchmark::State& state) { Run(state, JpegPath(), false); }
void BM_RewriteTiff(benchmark::State& state) { Run(state, TiffPath(), true); }
void BM_CopyTiff(benchmark::State& state) { Run(state, TiffPath(), false); }

BENCHMARK(BM_ParseJfifJpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RewriteJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RewriteTiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyTiff)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
