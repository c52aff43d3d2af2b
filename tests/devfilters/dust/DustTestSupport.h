// Shared pieces of the dust-removal tests: managers, a metadata store with
// the keys the detector reads, images from pixel functions, the pixels of a
// source, and running the step machines.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "devfilters/dust/CDustDetector.h"
#include "devfilters/dust/CDustMapReader.h"
#include "devfilters/dust/CDustProcess.h"
#include "filelib/core/CZrImageInfo.h"
#include "plavex/PlavexColorSpace.h"
#include "support/dust/DustBlobs.h"
#include "support/framework/PlavexTestImage.h"

namespace dusttest {

using zrtest::ErrorCode;

struct Manager {
  explicit Manager(long tile = 256) : m(zrtest::MakeManager(tile)) {}
  ~Manager() {
    if (m) m->Release();
  }
  IPlavexManager* m;
};

// An image destroyed with its holder.
struct Image {
  explicit Image(IPlavexImage* i = nullptr) : p(i) {}
  ~Image() {
    if (p) p->Destroy();
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  IPlavexImage* p;
};

// A metadata store holding what the detector reads of a shot.
struct ShotStore {
  ShotStore() { EXPECT_EQ(CZrImageInfo::Create(&info), nullptr); }
  ~ShotStore() {
    if (info) info->Release();
  }
  void Set(uint32_t key, uint32_t type, const void* data, uint32_t size) {
    EXPECT_EQ(ErrorCode(info->DeclareKey(key)), 0);
    EXPECT_EQ(ErrorCode(info->SetValue(key, type, size, data, 0)), 0);
  }
  void Int(uint32_t key, int32_t v) { Set(key, 3, &v, 4); }
  void Model(const char* text) { Set(0x0110, 2, text, static_cast<uint32_t>(std::strlen(text) + 1)); }
  void FNumber(double f) { Set(33437, 4, &f, 8); }
  // A "0100" lens-data record with the exit-pupil code at byte 13.
  void Lens(uint8_t exitPupil, uint8_t lensId = 0, const char* version = "0100") {
    uint8_t d[31] = {};
    std::memcpy(d, version, 4);
    d[13] = exitPupil;
    d[6] = lensId;
    Set(0x80098, 264, d, sizeof d);
  }
  void Iso(uint16_t first, uint16_t second) {
    uint16_t v[2] = {first, second};
    Set(0x80002, 260, v, 4);
  }
  void WhiteBalance(double red, double blue) {
    double v[4] = {red, blue, 1.0, 1.0};
    Set(0x8000C, 4, v, sizeof v);
  }
  void Cfa(const std::vector<uint8_t>& bytes) { Set(41730, 1, bytes.data(), static_cast<uint32_t>(bytes.size())); }
  void Balance(uint8_t first) {
    uint8_t d[304] = {};
    d[0] = first;
    Set(0x80097, 265, d, sizeof d);
  }
  // The usual shot: quality fine, the given model, f-number and exit pupil.
  static void Fill(ShotStore* s, const char* model, double f, uint8_t exitPupil) {
    s->Int(0x80004, 2);
    s->Model(model);
    s->FNumber(f);
    s->Lens(exitPupil);
    s->Iso(0, 200);
  }
  CZrImageInfo* info = nullptr;
};

// A one-channel 8-bit image of a pixel function.
inline IPlavexImage* Grey8(IPlavexManager* m, long w, long h, const std::function<uint8_t(long, long)>& f) {
  return zrtest::MakeImage(m, w, h, plavex::kCsGrey8, [&](long x, long y, uint8_t* px) { px[0] = f(x, y); });
}

// 16-bit RGB and 8-bit RGB images of a function giving the three samples.
typedef std::function<void(long x, long y, uint16_t rgb[3])> RgbFill;
inline IPlavexImage* Rgb16(IPlavexManager* m, long w, long h, const RgbFill& f) {
  return zrtest::MakeImage(m, w, h, plavex::kCsRgb16, [&](long x, long y, uint8_t* px) {
    uint16_t v[3];
    f(x, y, v);
    std::memcpy(px, v, 6);
  });
}
inline IPlavexImage* Rgb8(IPlavexManager* m, long w, long h, const RgbFill& f) {
  return zrtest::MakeImage(m, w, h, plavex::kCsRgb8, [&](long x, long y, uint8_t* px) {
    uint16_t v[3];
    f(x, y, v);
    for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(v[c]);
  });
}

// The pixels of a source as packed rows (bytes per pixel x width).
inline std::vector<uint8_t> Pixels(const IPlavexDataSource* s) {
  long rowBytes = 0, w = 0, h = 0, cs = 0;
  std::vector<uint8_t> rows = zrtest::ReadImage(s, &rowBytes);
  EXPECT_FALSE(rows.empty());
  s->GetSize(&w, &h);
  s->GetColorSpace(&cs);
  const long bpp = IPlavexDataSource::GetBitsPerPixel(cs) / 8;
  std::vector<uint8_t> out(static_cast<size_t>(w * h * bpp));
  for (long y = 0; y < h && !rows.empty(); ++y)
    std::memcpy(out.data() + y * w * bpp, rows.data() + y * rowBytes, static_cast<size_t>(w * bpp));
  return out;
}

// Steps a machine until done; returns the first error code (0 when none)
// and the (done, total) pairs seen.
template <class Machine>
long RunToEnd(Machine* m, std::vector<std::pair<long, long>>* progress = nullptr) {
  long done = 0, total = 1;
  for (int guard = 0; done < total && guard < 1000000; ++guard) {
    const long code = ErrorCode(m->Step(&done, &total));
    if (code) return code;
    if (progress) progress->push_back({done, total});
  }
  return 0;
}

// A loaded reader of a map blob.
inline long Load(CFltDust::CDustMapReader* r, const std::vector<uint8_t>& blob) {
  return ErrorCode(r->Load(static_cast<uint32_t>(blob.size()), blob.data()));
}

}  // namespace dusttest
