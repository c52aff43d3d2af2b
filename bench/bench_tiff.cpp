// TIFF strip decoding speed, side by side with libtiff in one run: 4000 x
// 3000 RGB at 8 and 16 bits, uncompressed, PackBits and Deflate (with the
// horizontal predictor at 8 bits), through the reader into a framework image
// and through TIFFReadEncodedStrip into one buffer, both from the same file
// bytes in memory. Beside them the framework's own part: the same output
// bytes handed to the image band by band. Compressed raw strips beside a
// memory copy of the same output bytes.
#include <benchmark/benchmark.h>

#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrMemoryStream.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"
#include "readers/CZrTiffDeflateReader.h"
#include "readers/CZrTiffPackBitsReader.h"
#include "readers/CZrTiffReader.h"
#include "readers/base/ZrBandRows.h"
#include "support/raw/RawFileBuilder.h"

namespace {

const uint32_t kWidth = 4000, kHeight = 3000;

void Drop(IPlavexError* e) {
  if (e) e->Release();
}

IPlavexManager* Manager() {
  static IPlavexManager* m = nullptr;
  if (!m) {
    PlavexFile f = {};
    Drop(IPlavexManager::CreateManager(&m, f, 1024u << 20, 65520, 0));
  }
  return m;
}

struct TestFile {
  std::string path;
  std::vector<uint8_t> bytes;
  TestFile() = default;
  TestFile(TestFile&& other) noexcept : path(std::move(other.path)), bytes(std::move(other.bytes)) {}
  ~TestFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

// Written by libtiff with its default strip size.
const TestFile& File(uint16_t bits, uint16_t compression) {
  static std::map<std::pair<uint16_t, uint16_t>, TestFile> files;
  auto key = std::make_pair(bits, compression);
  auto it = files.find(key);
  if (it != files.end()) return it->second;
  TestFile f;
  f.path = "/tmp/bench_tiff_" + std::to_string(getpid()) + "_" + std::to_string(bits) + "_" +
           std::to_string(compression) + ".tif";
  TIFF* t = TIFFOpen(f.path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_ADOBE_DEFLATE && bits == 8) TIFFSetField(t, TIFFTAG_PREDICTOR, 2);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  const size_t rowBytes = static_cast<size_t>(kWidth) * 3 * bits / 8;
  std::vector<uint8_t> row(rowBytes);
  for (uint32_t y = 0; y < kHeight; ++y) {
    // A photograph-like gradient with grain: runs are short.
    for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>((i / 3 + y) / 7 + ((i * 7 + y * 13) % 5));
    TIFFWriteScanline(t, row.data(), y, 0);
  }
  TIFFClose(t);
  std::ifstream in(f.path, std::ios::binary);
  f.bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return files.emplace(key, std::move(f)).first->second;
}

void SetRate(benchmark::State& state, double units, const char* name) {
  state.counters[name] = benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate);
}

// One decode through the reader into img; false when it fails.
template <typename Reader>
bool DecodeOnce(IPlavexImage* img, const std::vector<uint8_t>& bytes) {
  CZrMemoryStream* s = nullptr;
  Drop(CZrMemoryStream::Create(&s));
  Drop(s->SetBuffer(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
  Drop(s->Open(1));
  CZrImageInfo* store = nullptr;
  Drop(CZrImageInfo::Create(&store));
  bool ok = true;
  {
    Reader reader(s, store);
    IPlavexError* e = reader.BeginDecode(img, nullptr);
    while (!e && !reader.IsDecodeDone()) e = reader.DecodeBand();
    if (e) {
      ok = false;
      e->Release();
    }
  }
  store->Release();
  s->Release();
  return ok;
}

// The destination is made and written once before the timing, as libtiff's
// buffer is: neither side pays for its first touch of the output memory
// inside the timing.
template <typename Reader>
void DecodeThroughReader(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  IPlavexImage* img = nullptr;
  Drop(Manager()->CreateImage(&img, 0));
  if (!DecodeOnce<Reader>(img, bytes)) state.SkipWithError("decode failed");
  for (auto _ : state) {
    if (!DecodeOnce<Reader>(img, bytes)) {
      state.SkipWithError("decode failed");
      break;
    }
  }
  img->Destroy();
}

void BM_Reader(benchmark::State& state, uint16_t bits, uint16_t compression) {
  const TestFile& f = File(bits, compression);
  switch (compression) {
    case COMPRESSION_PACKBITS: DecodeThroughReader<CZrTiffPackBitsReader>(state, f.bytes); break;
    case COMPRESSION_ADOBE_DEFLATE: DecodeThroughReader<CZrTiffDeflateReader>(state, f.bytes); break;
    default: DecodeThroughReader<CZrTiffReader>(state, f.bytes); break;
  }
  SetRate(state, kWidth * static_cast<double>(kHeight) / 1e6, "MP/s");
}

// libtiff reads the same bytes in memory as the reader: its client procs map
// the file's bytes, so strips are read in place, as the reader's memory
// stream does.
struct MemoryFile {
  const std::vector<uint8_t>* bytes;
  toff_t position;
};

tmsize_t MemoryRead(thandle_t h, void* buffer, tmsize_t size) {
  MemoryFile* f = static_cast<MemoryFile*>(h);
  const toff_t left = f->position < f->bytes->size() ? f->bytes->size() - f->position : 0;
  const tmsize_t n = static_cast<toff_t>(size) < left ? size : static_cast<tmsize_t>(left);
  std::memcpy(buffer, f->bytes->data() + f->position, static_cast<size_t>(n));
  f->position += static_cast<toff_t>(n);
  return n;
}
tmsize_t MemoryWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t MemorySeek(thandle_t h, toff_t offset, int whence) {
  MemoryFile* f = static_cast<MemoryFile*>(h);
  if (whence == SEEK_SET) f->position = offset;
  if (whence == SEEK_CUR) f->position += offset;
  if (whence == SEEK_END) f->position = f->bytes->size() + offset;
  return f->position;
}
int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes->size(); }
int MemoryMap(thandle_t h, void** base, toff_t* size) {
  MemoryFile* f = static_cast<MemoryFile*>(h);
  *base = const_cast<uint8_t*>(f->bytes->data());
  *size = f->bytes->size();
  return 1;
}
void MemoryUnmap(thandle_t, void*, toff_t) {}

// libtiff inflates with libdeflate where it has it; zlib = true makes it use
// zlib, the library's inflater.
void BM_Libtiff(benchmark::State& state, uint16_t bits, uint16_t compression, bool zlib = false) {
  const TestFile& f = File(bits, compression);
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 3 * bits / 8);
  for (auto _ : state) {
    MemoryFile file = {&f.bytes, 0};
    TIFF* t = TIFFClientOpen("bench", "r", &file, MemoryRead, MemoryWrite, MemorySeek, MemoryClose, MemorySize,
                             MemoryMap, MemoryUnmap);
    if (!t) {
      state.SkipWithError("TIFFClientOpen failed");
      break;
    }
    if (zlib) TIFFSetField(t, TIFFTAG_DEFLATE_SUBCODEC, DEFLATE_SUBCODEC_ZLIB);
    const tmsize_t strip = TIFFStripSize(t);
    uint8_t* p = out.data();
    for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
      const tmsize_t n = TIFFReadEncodedStrip(t, s, p, strip);
      if (n > 0) p += n;
    }
    TIFFClose(t);
    benchmark::DoNotOptimize(out.data());
  }
  SetRate(state, kWidth * static_cast<double>(kHeight) / 1e6, "MP/s");
}

// The bound the framework sets: the decoded bytes handed to the image in the
// reader's bands, which no decoder into this image can beat.
void BM_FrameworkBound(benchmark::State& state, uint16_t bits) {
  IPlavexImage* img = nullptr;
  Drop(Manager()->CreateImage(&img, 0));
  Drop(img->SetColorSpace(static_cast<long>(bits == 8 ? plavex::kCsRgb8 : plavex::kCsRgb16)));
  Drop(img->SetSize(kWidth, kHeight));
  long tile = 0;
  Drop(img->GetTileSize(&tile));
  const uint32_t rowBytes = kWidth * 3 * bits / 8;
  const uint32_t band = ZrBandRows(rowBytes, tile);
  std::vector<uint8_t> decoded(static_cast<size_t>(rowBytes) * kHeight, 7);
  auto deliver = [&] {
    for (uint32_t y = 0; y < kHeight; y += band) {
      const PlavexRect r = {0, static_cast<long>(y), static_cast<long>(kWidth),
                            static_cast<long>(std::min(y + band, kHeight))};
      Drop(img->SetData(decoded.data() + static_cast<size_t>(y) * rowBytes, static_cast<long>(rowBytes), r));
    }
  };
  deliver();  // the tiles made outside the timing, as the readers' are
  for (auto _ : state) deliver();
  img->Destroy();
  SetRate(state, kWidth * static_cast<double>(kHeight) / 1e6, "MP/s");
}

const std::vector<uint8_t>& RawFile() {
  static std::vector<uint8_t> file;
  if (file.empty()) {
    rawtest::RawFileSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.samples = rawtest::TestSamples(kWidth, kHeight);
    spec.curve = rawtest::TestCurve(4096);
    spec.stripBytes = 1u << 20;
    file = rawtest::BuildRawFile(spec);
  }
  return file;
}

void BM_RawReader(benchmark::State& state) {
  DecodeThroughReader<CZrTiffReader>(state, RawFile());
  SetRate(state, kWidth * static_cast<double>(kHeight) / 1e6, "Msamples/s");
}

// The bound: copying the same output bytes once.
void BM_RawMemoryCopyBound(benchmark::State& state) {
  std::vector<uint8_t> a(static_cast<size_t>(kWidth) * kHeight * 2, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  SetRate(state, kWidth * static_cast<double>(kHeight) / 1e6, "Msamples/s");
}

}  // namespace

BENCHMARK_CAPTURE(BM_FrameworkBound, rgb8, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FrameworkBound, rgb16, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reader, rgb8_none, 8, COMPRESSION_NONE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libtiff, rgb8_none, 8, COMPRESSION_NONE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reader, rgb16_none, 16, COMPRESSION_NONE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libtiff, rgb16_none, 16, COMPRESSION_NONE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reader, rgb8_packbits, 8, COMPRESSION_PACKBITS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libtiff, rgb8_packbits, 8, COMPRESSION_PACKBITS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reader, rgb16_packbits, 16, COMPRESSION_PACKBITS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libtiff, rgb16_packbits, 16, COMPRESSION_PACKBITS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reader, rgb8_deflate_predictor, 8, COMPRESSION_ADOBE_DEFLATE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libtiff, rgb8_deflate_predictor, 8, COMPRESSION_ADOBE_DEFLATE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libtiff, rgb8_deflate_predictor_zlib, 8, COMPRESSION_ADOBE_DEFLATE, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Reader, rgb16_deflate, 16, COMPRESSION_ADOBE_DEFLATE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libtiff, rgb16_deflate, 16, COMPRESSION_ADOBE_DEFLATE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Libtiff, rgb16_deflate_zlib, 16, COMPRESSION_ADOBE_DEFLATE, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawMemoryCopyBound)->Unit(benchmark::kMillisecond);
