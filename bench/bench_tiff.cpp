// TIFF strip decoding speed, side by side with libtiff in one run: 4000 x
// 3000 RGB at 8 and 16 bits, uncompressed, PackBits and Deflate (with the
// horizontal predictor at 8 bits), through the reader into a framework image
// and through TIFFReadEncodedStrip into one buffer. Compressed raw strips
// beside a memory copy of the same output bytes.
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
#include "readers/CZrTiffDeflateReader.h"
#include "readers/CZrTiffPackBitsReader.h"
#include "readers/CZrTiffReader.h"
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

// The destination is made once, as libtiff's buffer is: both sides pay for
// their first touch of the output memory outside the timing.
template <typename Reader>
void DecodeThroughReader(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  IPlavexImage* img = nullptr;
  Drop(Manager()->CreateImage(&img, 0));
  for (auto _ : state) {
    CZrMemoryStream* s = nullptr;
    Drop(CZrMemoryStream::Create(&s));
    Drop(s->SetBuffer(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
    Drop(s->Open(1));
    CZrImageInfo* store = nullptr;
    Drop(CZrImageInfo::Create(&store));
    {
      Reader reader(s, store);
      Drop(reader.BeginDecode(img, nullptr));
      while (!reader.IsDecodeDone()) {
        IPlavexError* e = reader.DecodeBand();
        if (e) {
          state.SkipWithError("decode failed");
          e->Release();
          break;
        }
      }
    }
    store->Release();
    s->Release();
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

// libtiff inflates with libdeflate where it has it; zlib = true makes it use
// zlib, the library's inflater.
void BM_Libtiff(benchmark::State& state, uint16_t bits, uint16_t compression, bool zlib = false) {
  const TestFile& f = File(bits, compression);
  std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 3 * bits / 8);
  for (auto _ : state) {
    TIFF* t = TIFFOpen(f.path.c_str(), "r");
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
