// Helpers of the TIFF band tests: decoding through a reader into a framework
// image and reading the pixels back as rows without padding.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "plavex/PlavexColorSpace.h"
#include "readers/CZrTiffReader.h"
#include "tests/readers/ReaderTestUtil.h"

namespace bandtest {

using readertest::Code;

struct Decoded {
  long code = 0;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bytes;  // rows of width × pixel bytes
};

// The image's pixels as packed rows of rowBytes (width × pixel bytes).
inline std::vector<uint8_t> PackedPixels(IPlavexImage* img, uint32_t rowBytes, uint32_t height) {
  long stride = 0;
  std::vector<uint8_t> all = readertest::ReadPixels(img, &stride);
  std::vector<uint8_t> out(static_cast<size_t>(rowBytes) * height);
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(&out[static_cast<size_t>(y) * rowBytes], &all[static_cast<size_t>(y) * stride], rowBytes);
  }
  return out;
}

inline uint32_t PixelBytes(IPlavexImage* img) {
  long cs = 0;
  Code(img->GetColorSpace(&cs));
  return plavex::ColorSpaceBits(static_cast<uint32_t>(cs)) / 8 * plavex::ColorSpaceChannels(static_cast<uint32_t>(cs));
}

// Decodes in order (scale 0 = BeginDecode), or with onDemand the bands of
// DecodeBandAt in a shuffled order.
inline Decoded Decode(IZrImageReader* reader, uint32_t scale, long tileSize = 256, bool onDemand = false,
                      uint32_t seed = 1) {
  readertest::Manager mgr(tileSize);
  readertest::ImagePtr img(mgr.NewImage());
  Decoded d;
  if (onDemand) {
    d.code = Code(scale <= 1 ? reader->BeginDecode(img.get(), nullptr)
                             : reader->BeginDecodeScaled(img.get(), scale, nullptr));
    if (d.code) return d;
    long h = 0;
    Code(img->GetHeight(&h));
    const uint32_t rows = reader->GetBandRows();
    if (rows == 0) {
      d.code = -2;
      return d;
    }
    std::vector<int32_t> order((static_cast<uint32_t>(h) + rows - 1) / rows);
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 rng(seed);
    std::shuffle(order.begin(), order.end(), rng);
    for (int32_t k : order) {
      if ((d.code = Code(reader->DecodeBandAt(k)))) return d;
    }
  } else {
    d.code = readertest::DecodeAll(reader, img.get(), scale);
    if (d.code) return d;
  }
  long w = 0, h = 0;
  Code(img->GetWidth(&w));
  Code(img->GetHeight(&h));
  d.width = static_cast<uint32_t>(w);
  d.height = static_cast<uint32_t>(h);
  d.bytes = PackedPixels(img.get(), d.width * PixelBytes(img.get()), d.height);
  return d;
}

// Index of the first element where a and b differ (the shorter length when
// one is a prefix of the other), -1 when equal.
template <typename T>
long FirstDifference(const std::vector<T>& a, const std::vector<T>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

inline std::vector<uint16_t> Samples16(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> v(bytes.size() / 2);
  std::memcpy(v.data(), bytes.data(), v.size() * 2);
  return v;
}

// Files on disk for the external tools.
inline std::string TempFile(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/zrbands_" + std::to_string(getpid()) + "_" + name;
}
inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace bandtest
