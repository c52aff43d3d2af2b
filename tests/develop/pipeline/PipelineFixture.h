// A development pipeline object over a metadata store and a developed
// 16-bit RGB source image, the way a session hands them over after the
// De-Bayer pass: the store holds the stored size, the model, BitsPerSample
// and the camera's white-balance setting and levels; a settings record
// goes under key 0x80E01.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "develop/pipeline/CZrMeloFilterChain.h"
#include "develop/pipeline/CZrnFilterChain.h"
#include "filelib/core/CZrImageInfo.h"
#include "plavex/PlavexColorSpace.h"
#include "support/framework/PlavexTestImage.h"

namespace pipetest {

inline bool Ok(IPlavexError* err) { return !zrtest::Failed(err); }

// A path of the library's form ("C:\\..." with backslashes) as this system
// opens it.
inline std::string UnixPath(std::string path) {
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  return path;
}

// A 16-bit RGB picture as read from an image.
struct Picture {
  std::vector<uint8_t> pixels;
  long width = 0, height = 0, rowBytes = 0;
  // A sample; one outside the picture (an empty one after a failed
  // development) is a failure and reads as 0.
  uint16_t At(long x, long y, int c) const {
    const long at = y * rowBytes + (x * 3 + c) * 2;
    if (x < 0 || y < 0 || x >= width || y >= height || at < 0 || static_cast<size_t>(at) + 2 > pixels.size()) {
      ADD_FAILURE() << "sample (" << x << ", " << y << ", " << c << ") outside the " << width << " x " << height
                    << " picture";
      return 0;
    }
    uint16_t v;
    std::memcpy(&v, pixels.data() + at, 2);
    return v;
  }
};

class PipelineFixture : public testing::Test {
 protected:
  // A source of width x height (a stored mosaic 12 pixels larger).
  void SetUpSource(long width, long height, long tileSize = 16, const std::string& model = "ZERIN R7S",
                   bool cameraRaw = true, const zrtest::PixelFill& fill = Gradient) {
    manager = zrtest::MakeManager(tileSize);
    ASSERT_NE(manager, nullptr);
    CZrImageInfo* s = nullptr;
    ASSERT_TRUE(Ok(CZrImageInfo::Create(&s)));
    store = s;
    SetInt(kZrKeyWidth, static_cast<uint32_t>(width + 12));
    SetInt(kZrKeyHeight, static_cast<uint32_t>(height + 12));
    SetText(kZrKeyModel, model);
    if (cameraRaw) {
      const uint32_t bits[4] = {12, 0, 0, 0};
      ASSERT_TRUE(Ok(store->DeclareKey(258)));
      ASSERT_TRUE(Ok(store->SetValue(258, kZrTypeInts, 16, bits, 0)));
    }
    // The camera's white balance: its automatic setting.
    SetBytes(0x80005, std::vector<uint8_t>(8, 0), 266);
    const double levels[4] = {1.8, 1.4, 1.0, 1.0};
    ASSERT_TRUE(Ok(store->DeclareKey(0x8000C)));
    ASSERT_TRUE(Ok(store->SetValue(0x8000C, kZrTypeDoubles, sizeof levels, levels, 0)));
    source = zrtest::MakeImage(manager, width, height, plavex::kCsRgb16, fill);
    ASSERT_NE(source, nullptr);
  }
  // The default source: smooth colours with some texture.
  static void Gradient(long x, long y, uint8_t* px) {
    uint16_t* p = reinterpret_cast<uint16_t*>(px);
    p[0] = static_cast<uint16_t>(8000 + x * 500 + (y % 7) * 300);
    p[1] = static_cast<uint16_t>(9000 + y * 400 + (x % 5) * 200);
    p[2] = static_cast<uint16_t>(7000 + (x + y) * 300);
  }

  void TearDown() override {
    if (chain) chain->Release();
    if (source) source->Destroy();
    if (store) store->Release();
    if (manager) manager->Release();
  }
  void SetInt(ZrInfoKey key, uint32_t v) {
    ASSERT_TRUE(Ok(store->DeclareKey(key)));
    ASSERT_TRUE(Ok(store->SetValue(key, kZrTypeInts, 4, &v, 0)));
  }
  void SetText(ZrInfoKey key, const std::string& text) {
    ASSERT_TRUE(Ok(store->DeclareKey(key)));
    ASSERT_TRUE(Ok(store->SetValue(key, kZrTypeText, static_cast<uint32_t>(text.size() + 1), text.c_str(), 0)));
  }
  void SetBytes(ZrInfoKey key, const std::vector<uint8_t>& bytes, uint32_t type = kZrTypeBytes) {
    ASSERT_TRUE(Ok(store->DeclareKey(key)));
    ASSERT_TRUE(Ok(store->SetValue(key, type, static_cast<uint32_t>(bytes.size()), bytes.data(), 0)));
  }
  // A pipeline object made and initialised on the source and the store.
  void MakeChain() {
    IZrnFilterChain* made = nullptr;
    ASSERT_TRUE(Ok(CreateFilterChain(&made)));
    chain = static_cast<CZrnFilterChain*>(made);
    ASSERT_TRUE(Ok(chain->Init(manager, source, store)));
  }
  // The developed output, built when missing.
  IPlavexDataSource* Output() {
    IPlavexDataSource* out = nullptr;
    EXPECT_EQ(zrtest::ErrorCode(chain->CreatePipeline(&out)), 0);
    return out;
  }
  std::vector<uint8_t> Develop(long* rowBytes = nullptr, long* width = nullptr, long* height = nullptr) {
    IPlavexDataSource* out = Output();
    if (!out) return {};
    long w = 0, h = 0, rb = 0;
    EXPECT_TRUE(Ok(out->GetSize(&w, &h)));
    if (width) *width = w;
    if (height) *height = h;
    std::vector<uint8_t> pixels = zrtest::ReadImage(out, &rb);
    if (rowBytes) *rowBytes = rb;
    return pixels;
  }
  // A fresh pipeline object on the store with this record under key 0x80E01
  // (none for empty bytes), developed whole. The object stays for further
  // looks at its chain.
  Picture DevelopRecord(const std::vector<uint8_t>& record) {
    if (chain) chain->Release();
    chain = nullptr;
    store->RemoveKey(0x80E01, 0);
    if (!record.empty()) SetBytes(0x80E01, record);
    MakeChain();
    Picture p;
    if (chain) p.pixels = Develop(&p.rowBytes, &p.width, &p.height);
    return p;
  }
  CPlavexFilterBase* Slot(int slot) { return chain->GetPipeline() ? chain->GetPipeline()->GetSlot(slot) : nullptr; }
  // Whether the slot's filter is enabled; a missing filter (no pipeline
  // built) is a failure and reads as not enabled.
  bool Enabled(int slot) {
    CPlavexFilterBase* filter = Slot(slot);
    if (!filter) ADD_FAILURE() << "no filter in slot " << slot;
    return filter && filter->IsEnabled();
  }
  // The output description with the given size, orientation and bytes.
  IPlavexError* Settings(uint32_t width, uint32_t height, uint32_t orientation, uint32_t bytes = 0,
                         ZrnOutputProfile* profile = nullptr) {
    ZrnOutputInfo info;
    std::memset(&info, 0, sizeof info);
    info.size = ZrnOutputInfo::kSize;
    info.width = width;
    info.height = height;
    info.orientation = orientation;
    info.bytesPerSample = bytes;
    info.profile = profile;
    return chain->SetSettings(&info, false);
  }

  IPlavexManager* manager = nullptr;
  IZrImageInfo* store = nullptr;
  IPlavexImage* source = nullptr;
  CZrnFilterChain* chain = nullptr;
};

}  // namespace pipetest
