// The decode step for the compact cameras' raw files, through the session:
// the raw source bound to the front end, developed with the parameters the
// file gives, standing in as the head image; the progress relayed with
// divisor 3, a stop by the host, the store read once, the mosaic kept.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "filelib/CZrflCommandTable.h"
#include "filelib/CZrflLibrary.h"
#include "filelib/CZrflSession.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/CZrMemoryStream.h"
#include "filelib/front/CZrImageFile.h"
#include "plavex/PlavexColorSpace.h"
#include "support/filelib/ProgressLog.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/framework/PlavexTestImage.h"
#include "support/raw/CompactMosaic.h"
#include "support/raw/RawFileBuilder.h"
#include "tests/develop/rawfacade/FacadeFixture.h"
#include "zrwin/zrabi.h"

using zrtest::Failed;

namespace {

using Progress = zrtest::ProgressLog;

const long kWidth = 60, kHeight = 4 + 2 * 64 + 6;

std::vector<uint16_t> Mosaic() {
  return compacttest::MosaicFromField(kWidth, kHeight, [](long x, long y) {
    return std::array<uint16_t, 3>{static_cast<uint16_t>(100 + 25 * x), static_cast<uint16_t>(1500 - 5 * y),
                                   static_cast<uint16_t>((x / 8 + y / 8) % 2 ? 1800 : 300)};
  });
}

// Exposure and white balance for the linear tone without sharpening.
std::vector<uint8_t> SettingsRecord(double ev, double red, double blue) {
  CZrExposureAdjustment exposure;
  exposure.m_exposureCompensation = ev;
  exposure.m_sharpening = 0;        // "none": code 1
  exposure.m_toneCompensation = 1;  // code 0, the linear tone
  CZrWBAdjustment wb;
  wb.m_mode = 1;
  wb.m_red = red;
  wb.m_blue = blue;
  return compacttest::SettingsRecord(&exposure, &wb);
}

class SessionCompactRaw : public testing::Test {
 protected:
  SessionCompactRaw() : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    manager = zrtest::MakeManager(32);
    ASSERT_NE(manager, nullptr);
    void* slot = manager;
    zrtest::StartBlock start(zrtest::StartBlock::kVersion, 64u << 20, &slot);
    ASSERT_EQ(CZrflCommandTable::Dispatch(lib, 1, start.Data()), 0);
  }
  ~SessionCompactRaw() override {
    while (lib.IsStarted()) lib.Stop();
    if (manager) manager->Release();
  }
  CZrflSession* Open(const rawtest::RawFileSpec& spec) {
    file = rawtest::BuildRawFile(spec);
    uint32_t block[5] = {20, 0, 4, ZrPtrToWord(file.data()), static_cast<uint32_t>(file.size())};
    if (CZrflCommandTable::Dispatch(lib, 3, block) != 0) return nullptr;
    return lib.GetSessions().Find(static_cast<int32_t>(block[1]));
  }
  rawtest::RawFileSpec Spec() { return rawtest::CompactRawSpec(kWidth, kHeight, Mosaic(), compacttest::ProcessingRecord()); }
  int32_t Develop(CZrflSession* s, Progress* progress = nullptr) {
    return s->PrepareMainImage(lib.GetManager(), progress ? Progress::Record : nullptr, ZrPtrToWord(progress));
  }
  int Describe(CZrflSession* s, uint32_t* width, uint32_t* height) {
    uint32_t block[10] = {40, static_cast<uint32_t>(s->GetHandle())};
    const int r = CZrflCommandTable::Dispatch(lib, 17, block);
    *width = block[3];
    *height = block[4];
    return r == 0 && block[5] != 2 ? -1 : r;
  }
  // Command 18 for the whole 16-bit RGB image; the bytes after it must stay.
  int Deliver(CZrflSession* s, uint32_t width, uint32_t height, std::vector<uint16_t>* out,
              Progress* progress = nullptr) {
    const size_t samples = static_cast<size_t>(width) * height * 3;
    out->assign(samples + 32, 0xA5A5);
    uint32_t block[11] = {44, static_cast<uint32_t>(s->GetHandle()), 0, 0, 0, width, height, 0,
                          ZrPtrToWord(out->data()), progress ? ZrPtrToWord(reinterpret_cast<void*>(&Progress::Record)) : 0,
                          ZrPtrToWord(progress)};
    const int r = CZrflCommandTable::Dispatch(lib, 18, block);
    for (size_t i = samples; i < out->size(); ++i) {
      EXPECT_EQ(0xA5A5, (*out)[i]) << "guard";
    }
    out->resize(samples);
    if (r == 0) {
      EXPECT_EQ(samples * 2, block[7]);
    }
    return r;
  }
  // The stand-in's conversion of the mosaic, widened.
  std::vector<uint16_t> Reference(const uint32_t p[6], const std::vector<uint8_t>& record) {
    return compacttest::Widened(compacttest::ConvertWithModule(Mosaic(), kWidth, kHeight, p, record));
  }

  zrtest::TempFolder tmp;
  zrtest::ScopedEnv tmpEnv;
  CZrflLibrary lib;
  IPlavexManager* manager = nullptr;
  std::vector<uint8_t> file;
};

TEST_F(SessionCompactRaw, TheRawSourceBecomesTheHeadImage) {
  CZrflSession* s = Open(Spec());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(plavex::kCsCompactMosaic), s->GetColourSpace());
  const uint32_t keys = s->GetStore()->GetCount(0);
  ASSERT_EQ(0, Develop(s));
  EXPECT_FALSE(s->IsDecodePending());
  const IPlavexImage* head = s->GetHeadImage();
  long w = 0, h = 0, cs = 0;
  ASSERT_FALSE(Failed(head->GetSize(&w, &h)));
  EXPECT_EQ(kWidth - 16, w);
  EXPECT_EQ(kHeight - 4, h);
  ASSERT_FALSE(Failed(head->GetColorSpace(&cs)));
  EXPECT_EQ(static_cast<long>(plavex::kCsRgb16), cs);
  // Without settings: the camera's multipliers (the record's entries of
  // 127, 127/128 each) and the codes of no exposure record.
  const uint32_t p[6] = {127, 127, 4, 0, 256, 256};
  EXPECT_EQ(Reference(p, compacttest::ProcessingRecord()), compacttest::ReadRgb16(head));
  // Binding made the reader ready again without reading the file twice.
  EXPECT_EQ(keys, s->GetStore()->GetCount(0));
}

TEST_F(SessionCompactRaw, AStopReturnsTheHostsAnswer) {
  CZrflSession* s = Open(Spec());
  ASSERT_NE(s, nullptr);
  const IPlavexImage* mosaic = s->GetHeadImage();
  Progress progress;
  progress.stopAt = 1;
  progress.answer = 7;
  EXPECT_EQ(7, Develop(s, &progress));
  EXPECT_EQ(2u, progress.calls.size());
  // Nothing replaced; the next decode runs again.
  EXPECT_EQ(mosaic, s->GetHeadImage());
  EXPECT_TRUE(s->IsDecodePending());
  ASSERT_EQ(0, Develop(s));
  long cs = 0;
  ASSERT_FALSE(Failed(s->GetHeadImage()->GetColorSpace(&cs)));
  EXPECT_EQ(static_cast<long>(plavex::kCsRgb16), cs);
}

// Commands 17 and 18, with and without stored settings: the developed size,
// and the conversion with the parameters the file gives delivered through
// the development pipeline, which keeps the converted samples as they are.
TEST_F(SessionCompactRaw, CommandsDescribeAndDeliverTheConversion) {
  const struct {
    const char* name;
    bool settings;
    uint32_t p[6];
    std::vector<uint8_t> record;
  } kCases[] = {
      {"no settings", false, {127, 127, 4, 0, 256, 256}, compacttest::ProcessingRecord()},
      // Gains 192 and 96 in mode 2 (gain - 1 in every entry), one stop up,
      // saturation setting 1.
      {"stored settings", true, {192, 96, 1, 0, 512, 288}, compacttest::ProcessingRecord(360, 95, 191)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    rawtest::RawFileSpec spec = Spec();
    if (c.settings) {
      spec.settings = SettingsRecord(1.0, 1.5, 0.75);
      spec.saturation = {1};
    }
    CZrflSession* s = Open(spec);
    ASSERT_NE(s, nullptr);
    uint32_t w = 0, h = 0;
    ASSERT_EQ(0, Describe(s, &w, &h));
    EXPECT_EQ(static_cast<uint32_t>(kWidth - 16), w);
    EXPECT_EQ(static_cast<uint32_t>(kHeight - 4), h);
    std::vector<uint16_t> out;
    ASSERT_EQ(0, Deliver(s, w, h, &out));
    EXPECT_EQ(Reference(c.p, c.record), out);
  }
}

TEST_F(SessionCompactRaw, CommandEighteenRelaysProgressAndAStop) {
  CZrflSession* s = Open(Spec());
  ASSERT_NE(s, nullptr);
  uint32_t w = 0, h = 0;
  ASSERT_EQ(0, Describe(s, &w, &h));
  Progress progress;
  std::vector<uint16_t> out;
  ASSERT_EQ(0, Deliver(s, w, h, &out, &progress));
  // The conversion's bands first, with divisor 3, then the delivery's tiles.
  const uint32_t rows = kHeight - 4;
  ASSERT_GE(progress.calls.size(), 4u);
  EXPECT_EQ(std::make_pair(64u / 3, rows), progress.calls[0]);
  EXPECT_EQ(std::make_pair(128u / 3, rows), progress.calls[1]);
  EXPECT_EQ(std::make_pair(rows / 3, rows), progress.calls[2]);
  EXPECT_EQ(progress.calls.back().first, progress.calls.back().second);
  // A stop in the conversion is the command's answer; the next one delivers.
  Progress stop;
  stop.stopAt = 1;
  stop.answer = 9;
  EXPECT_EQ(9, Deliver(s, w, h, &out, &stop));
  EXPECT_EQ(2u, stop.calls.size());
  ASSERT_EQ(0, Deliver(s, w, h, &out));
  const uint32_t p[6] = {127, 127, 4, 0, 256, 256};
  EXPECT_EQ(Reference(p, compacttest::ProcessingRecord()), out);
}

TEST_F(SessionCompactRaw, OtherModelsMosaicsAreNotDeveloped) {
  rawtest::RawFileSpec spec = Spec();
  spec.model = "ZERIN R7 ";
  CZrflSession* s = Open(spec);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(3, Develop(s));
  // A compact model without a processing record: its raw source refuses.
  spec = Spec();
  spec.processingRecord.clear();
  s = Open(spec);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(8, Develop(s));
  EXPECT_TRUE(s->IsDecodePending());
}

// A compact model outside the model table ("P5000", family 512) has no raw
// source: every output command answers 3, the file stays open for its
// metadata and embedded images.
TEST_F(SessionCompactRaw, AModelWithoutRawSourceAnswersThreeToEveryOutputCommand) {
  for (const char* model : {"P5000", "PV  "}) {
    SCOPED_TRACE(model);
    rawtest::RawFileSpec spec = Spec();
    spec.model = model;
    CZrflSession* s = Open(spec);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight * 6);
    // Before and after a delivery was asked for, with and without a buffer.
    for (int round = 0; round < 2; ++round) {
      for (int command : {49, 17}) {
        uint32_t block[10] = {40, static_cast<uint32_t>(s->GetHandle())};
        EXPECT_EQ(CZrflCommandTable::Dispatch(lib, command, block), 3) << command;
      }
      for (uint8_t* buffer : {static_cast<uint8_t*>(nullptr), out.data()}) {
        uint32_t block[11] = {44, static_cast<uint32_t>(s->GetHandle()), 0, 0, 0, 10, 10, 0, ZrPtrToWord(buffer)};
        EXPECT_EQ(CZrflCommandTable::Dispatch(lib, 18, block), 3);
        EXPECT_EQ(block[7], 0u);
      }
    }
    uint32_t count[3] = {12, static_cast<uint32_t>(s->GetHandle())};
    EXPECT_EQ(CZrflCommandTable::Dispatch(lib, 37, count), 0);
    EXPECT_GT(count[2], 0u);
  }
}

// The front end makes its reader ready once: a second Parse reads nothing
// into the store again.
TEST(CompactRawFrontEnd, ParseDoesNotFillTheStoreTwice) {
  std::vector<uint8_t> bytes = rawtest::BuildRawFile(rawtest::CompactRawSpec(
      kWidth, 12, compacttest::MosaicFromField(kWidth, 12, [](long, long) { return std::array<uint16_t, 3>{1, 2, 3}; }),
      compacttest::ProcessingRecord()));
  CZrMemoryStream* stream = nullptr;
  CZrImageInfo* store = nullptr;
  CZrImageFile* front = nullptr;
  ASSERT_FALSE(Failed(CZrMemoryStream::Create(&stream)));
  ASSERT_FALSE(Failed(stream->SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()))));
  ASSERT_FALSE(Failed(CZrImageInfo::Create(&store)));
  ASSERT_FALSE(Failed(CZrImageFile::Create(&front)));
  ASSERT_FALSE(Failed(front->Open(stream, store, 0, 0)));
  ASSERT_FALSE(Failed(front->Parse()));
  const uint32_t keys = store->GetCount(0);
  // What a second read would add to: a value changed since.
  const int32_t width = 7;
  ASSERT_FALSE(Failed(store->SetValue(kZrKeyWidth, kZrTypeInts, 4, &width, 0)));
  IZrEmbeddedImageFile* asDevelopmentSees = front;
  ASSERT_FALSE(Failed(asDevelopmentSees->Parse()));
  EXPECT_EQ(keys, store->GetCount(0));
  int32_t now = 0;
  ASSERT_FALSE(Failed(store->GetValue(kZrKeyWidth, kZrTypeInts, 4, &now, 0)));
  EXPECT_EQ(7, now);
  ASSERT_FALSE(Failed(front->Close()));
  front->Release();
  store->Release();
  stream->Release();
}

}  // namespace

