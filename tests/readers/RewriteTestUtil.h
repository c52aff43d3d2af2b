// Helpers of the rewrite tests: an output block with room to spare and
// framework images made from test pixels.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "filelib/core/CZrMemoryStream.h"
#include "plavex/PlavexColorSpace.h"
#include "support/framework/PlavexTestImage.h"
#include "support/jpeg/JpegFixture.h"
#include "tests/readers/ReaderTestUtil.h"

namespace rewritetest {

// A memory output; Bytes() is what was written up to the final position.
class Output {
 public:
  explicit Output(size_t capacity = 8u << 20) : m_bytes(capacity) {
    readertest::Code(CZrMemoryStream::Create(&m_stream));
    readertest::Code(m_stream->SetBuffer(m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
    readertest::Code(m_stream->Open(2));
  }
  ~Output() { m_stream->Release(); }
  IZrByteStream* stream() { return m_stream; }
  std::vector<uint8_t> Bytes() {
    int32_t pos = 0;
    readertest::Code(m_stream->Tell(&pos));
    return std::vector<uint8_t>(m_bytes.begin(), m_bytes.begin() + pos);
  }

 private:
  std::vector<uint8_t> m_bytes;
  CZrMemoryStream* m_stream = nullptr;
};

// The stored JPEG bytes of embedded image n; empty when the image has none.
inline std::vector<uint8_t> StoredJpeg(IZrImageReader* reader, uint32_t n) {
  ZrDataBlock block = {kZrDataBlockTag, 0, nullptr};
  ZrEmbeddedImageRequest req = {0, 0, {0, 0, 0}, &block};
  if (readertest::Code(reader->GetEmbeddedImageData(n, &req)) || req.kind != 1) return {};
  std::vector<uint8_t> bytes(block.size);
  block.data = bytes.data();
  if (readertest::Code(reader->GetEmbeddedImageData(n, &req))) return {};
  return bytes;
}

// A memory output whose n-th write (counted from 1) fails with 1102.
class FailingOutput : public CZrMemoryStream {
 public:
  FailingOutput(size_t capacity, uint32_t failAt) : m_bytes(capacity), m_failAt(failAt) {
    readertest::Code(SetBuffer(m_bytes.data(), static_cast<uint32_t>(m_bytes.size())));
    readertest::Code(Open(2));
  }
  IPlavexError* Write(const void* data, uint32_t count) override {
    if (++m_writes == m_failAt) return PLAVEX_NEW(10, 0, 1102);
    return CZrMemoryStream::Write(data, count);
  }
  uint32_t Writes() const { return m_writes; }

 private:
  std::vector<uint8_t> m_bytes;
  uint32_t m_failAt;
  uint32_t m_writes = 0;
};

// jpegfix::MakePixels as a framework image of the manager's tile size.
inline IPlavexImage* MakeSource(IPlavexManager* manager, int width, int height, std::vector<uint8_t>* pixels,
                                uint32_t seed = 7) {
  *pixels = jpegfix::MakePixels(width, height, 3, seed);
  const std::vector<uint8_t>& px = *pixels;
  return zrtest::MakeImage(manager, width, height, plavex::kCsRgb8, [&](long x, long y, uint8_t* p) {
    for (int c = 0; c < 3; ++c) p[c] = px[(static_cast<size_t>(y) * width + x) * 3 + c];
  });
}

// Noise: images that compress badly, for the size limits.
inline IPlavexImage* MakeNoise(IPlavexManager* manager, int width, int height) {
  uint32_t state = 12345;
  return zrtest::MakeImage(manager, width, height, plavex::kCsRgb8, [&](long, long, uint8_t* p) {
    for (int c = 0; c < 3; ++c) {
      state = state * 1103515245u + 12345u;
      p[c] = static_cast<uint8_t>(state >> 24);
    }
  });
}

// PSNR of a JPEG decoded by libjpeg against pixels of the same size.
inline double DecodedPsnr(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& pixels, int width,
                          int height) {
  jpegfix::Decoded d = jpegfix::DecodeReference(jpeg, 1);
  if (!d.ok || d.width != width || d.height != height || d.components != 3) return 0;
  return jpegfix::Psnr(d.pixels.data(), width * 3, pixels.data(), width * 3, width, height, 3);
}

}  // namespace rewritetest
