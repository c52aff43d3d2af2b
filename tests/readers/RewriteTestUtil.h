// Helpers of the rewrite tests: an output block with room to spare and
// framework images made from test pixels.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "filelib/core/CZrMemoryStream.h"
#include "filelib/core/ZrInfoTypes.h"
#include "plavex/PlavexColorSpace.h"
#include "support/framework/PlavexTestImage.h"
#include "support/jpeg/JpegFixture.h"
#include "support/rewrite/RewriteTools.h"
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

// The segment markers, SOI to SOS, that a rewrite without new thumbnails
// gives for the input: XMP packets go; the store's ICC chunks (iccChunks of
// them) stand at the first APP2, else before the first DQT, DHT, DRI or
// SOF0, else before SOS; its image-information segments (infoSegments) at
// the first APP10, else before SOS; an APP13 stays at its place, else a new
// one (newPhotoshop) comes before SOS; everything else keeps its place.
inline std::vector<uint8_t> RewrittenOrder(const std::vector<uint8_t>& input, int iccChunks, int infoSegments,
                                           bool newPhotoshop) {
  std::vector<JpegSegment> segments;
  std::vector<uint8_t> tail, out;
  if (!SplitJpeg(input, &segments, &tail)) return out;
  bool icc = false, info = false, photoshop = false;
  auto put = [&out](uint8_t marker, int n) { out.insert(out.end(), static_cast<size_t>(n), marker); };
  static const char kXmp[] = "http://ns.adobe.com/xap/1.0/";
  for (const JpegSegment& s : segments) {
    const uint8_t m = s.marker;
    if (m == 0xE1 && s.bytes.size() >= 4 + sizeof kXmp && std::equal(kXmp, kXmp + sizeof kXmp, s.bytes.begin() + 4)) {
      continue;
    }
    if (m == 0xE2 || m == 0xEA) {
      bool& done = m == 0xE2 ? icc : info;
      if (!done) put(m, m == 0xE2 ? iccChunks : infoSegments);
      done = true;
      continue;
    }
    if (!icc && (m == 0xDB || m == 0xC4 || m == 0xDD || m == 0xC0)) {
      put(0xE2, iccChunks);
      icc = true;
    }
    if (m == 0xDA) {
      if (!icc) put(0xE2, iccChunks);
      if (!info) put(0xEA, infoSegments);
      if (!photoshop && newPhotoshop) put(0xED, 1);
    }
    if (m == 0xED) photoshop = true;
    out.push_back(m);
  }
  return out;
}

// The maker-note values of a store: directory 0 keys from 0x80002 on of the
// plain value kinds, the opaque block of key 37500 and the unknown
// maker-note tags of directory 3, each as its bytes. (Key 0x80001, the
// version every written maker note carries, is left out.)
inline std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> MakerNoteValues(CZrImageInfo* store) {
  std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> values;
  for (uint32_t dir : {0u, 3u}) {
    std::vector<ZrInfoKeyType> keys(store->GetCount(dir));
    if (keys.empty() || readertest::Code(store->EnumerateKeys(keys.data(), static_cast<uint32_t>(keys.size()), dir))) {
      continue;
    }
    for (const ZrInfoKeyType& k : keys) {
      const bool note = dir == 3 || k.key == 37500 || (k.key > 0x80001 && k.key < 0x81000);
      // Records that hold pointers are left out.
      if (!note || k.type == kZrTypePrintIm || k.type == kZrTypeIptc || k.type == kZrTypeImageInfoBlock) continue;
      std::vector<uint8_t> v(store->GetValueSize(k.key, dir) + 1u);
      EXPECT_EQ(0, readertest::Code(store->GetValue(k.key, k.type, static_cast<uint32_t>(v.size() - 1), v.data(), dir)))
          << k.key;
      values[{dir, k.key}] = v;
    }
  }
  return values;
}

// The segment markers of a JPEG, SOI to SOS.
inline std::vector<uint8_t> Markers(const std::vector<uint8_t>& jpeg) {
  std::vector<JpegSegment> segments;
  std::vector<uint8_t> tail, m;
  SplitJpeg(jpeg, &segments, &tail);
  for (const JpegSegment& s : segments) m.push_back(s.marker);
  return m;
}

}  // namespace rewritetest
