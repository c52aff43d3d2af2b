// What the raw-source tests share: a framework manager, a metadata store
// holding the compact camera's CFA pattern and processing record, a stand-in
// for the image file with its embedded images, and mosaic images.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/IZrEmbeddedImageFile.h"
#include "filelib/core/ZrInfoTypes.h"
#include "plavex/Plavex.h"
#include "plavex/PlavexColorSpace.h"
#include "support/framework/PlavexTestImage.h"
#include "support/raw/CompactMosaic.h"

namespace compacttest {

// The image file as the raw source sees it: counts its Parse calls and
// holds embedded images as (colour space, samples of a mosaic).
class FakeFile : public IZrEmbeddedImageFile {
 public:
  struct Embedded {
    int32_t colorSpace;
    long width, height;
    std::vector<uint16_t> samples;
  };
  IPlavexError* Parse() override {
    ++parses;
    return parseCode ? PLAVEX_NEW(1, 0, parseCode) : nullptr;
  }
  IPlavexError* GetEmbeddedImageCount(uint32_t (*record)[3]) override {
    (*record)[0] = 0;
    (*record)[1] = static_cast<uint32_t>(embedded.size());
    (*record)[2] = 0;
    return nullptr;
  }
  IPlavexError* GetEmbeddedImageFormat(uint32_t n, int32_t* colorSpace) override {
    if (n < 1 || n > embedded.size()) return PLAVEX_NEW(1, 0, 1073);
    *colorSpace = embedded[n - 1].colorSpace;
    return nullptr;
  }
  IPlavexError* DecodeEmbeddedImage(uint32_t n, IPlavexImage* destination) override {
    if (n < 1 || n > embedded.size()) return PLAVEX_NEW(1, 0, 1073);
    const Embedded& e = embedded[n - 1];
    IPlavexError* err = destination->SetSize(e.width, e.height);
    if (!err) err = destination->SetColorSpace(e.colorSpace);
    if (err || e.samples.empty()) return err;
    PlavexRect whole = {0, 0, e.width, e.height};
    return destination->SetData(e.samples.data(), 2 * e.width, whole);
  }
  int parses = 0;
  long parseCode = 0;
  std::vector<Embedded> embedded;
};

inline CZrImageInfo* MakeStore(const std::vector<uint8_t>& pattern, const std::vector<uint8_t>& record) {
  CZrImageInfo* store = nullptr;
  if (CZrImageInfo::Create(&store)) return nullptr;
  if (!pattern.empty()) {
    EXPECT_FALSE(zrtest::Failed(store->DeclareKey(41730)));
    EXPECT_FALSE(zrtest::Failed(store->SetValue(41730, kZrTypeBytes, static_cast<uint32_t>(pattern.size()),
                                                pattern.data(), 0)));
  }
  if (!record.empty()) {
    EXPECT_FALSE(zrtest::Failed(store->DeclareKey(0x80014)));
    EXPECT_FALSE(zrtest::Failed(store->SetValue(0x80014, kZrTypeInts, static_cast<uint32_t>(record.size()),
                                                record.data(), 0)));
  }
  return store;
}

// A framework image of the samples, of the given colour space (16-bit
// samples; an 8-bit space takes their low bytes).
inline IPlavexImage* MakeMosaic(IPlavexManager* manager, long width, long height,
                                const std::vector<uint16_t>& samples,
                                long colorSpace = static_cast<long>(plavex::kCsCompactMosaic)) {
  const bool wide = plavex::ColorSpaceBits(static_cast<uint32_t>(colorSpace)) == 16;
  return zrtest::MakeImage(manager, width, height, colorSpace, [&](long x, long y, uint8_t* px) {
    const uint16_t v = samples.empty() ? 0 : samples[static_cast<size_t>(y) * width + x];
    if (wide) {
      std::memcpy(px, &v, 2);
    } else {
      px[0] = static_cast<uint8_t>(v);
    }
  });
}

// The 16-bit RGB samples of a data source, row-major without padding.
inline std::vector<uint16_t> ReadRgb16(const IPlavexDataSource* source, long* width = nullptr,
                                       long* height = nullptr) {
  long w = 0, h = 0, rowBytes = 0;
  std::vector<uint16_t> out;
  if (zrtest::Failed(source->GetSize(&w, &h))) return out;
  std::vector<uint8_t> rows = zrtest::ReadImage(source, &rowBytes);
  if (rows.empty()) return out;
  out.resize(static_cast<size_t>(w) * h * 3);
  for (long y = 0; y < h; ++y) std::memcpy(&out[static_cast<size_t>(y) * w * 3], &rows[y * rowBytes], 6 * w);
  if (width) *width = w;
  if (height) *height = h;
  return out;
}

// The module's 12-bit RGB widened as the raw source widens it.
inline std::vector<uint16_t> Widened(const std::vector<uint16_t>& twelveBit) {
  std::vector<uint16_t> out(twelveBit.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const uint32_t v = twelveBit[i] > 4095 ? 4095u : twelveBit[i];
    out[i] = static_cast<uint16_t>(v * 16 + (v >> 8));
  }
  return out;
}

}  // namespace compacttest
