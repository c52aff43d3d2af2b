// The TRAV wrapper: its codes, status mapping, callbacks, banding and the
// library's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "devfilters/lumevo/CLMVProcess.h"
#include "devfilters/lumevo/LumevoTravRecords.h"
#include "plavex/PlavexColorSpace.h"
#include "trav/TRAV.h"
#include "LumevoTestSupport.h"

using zrtest::ErrorCode;

namespace {

// Steps the started run until it goes idle or a step fails. After a failure the run may still be
// open, so a caller that goes on with p must abort it first.
IPlavexError* RunToIdle(CLMVProcess& p, std::vector<long>* percents = nullptr) {
  IPlavexError* err = nullptr;
  while (!err && !p.IsIdle()) {
    // Reset for each step, so a successful step that sets no percent shows up as -1 in the list.
    long percent = -1;
    err = p.Step(&percent, 100);
    if (percents && !err) percents->push_back(percent);
  }
  return err;
}

// Runs the statistics over the whole image to their end. Render needs this first on the same
// process, and one run serves several renders.
IPlavexError* Statistics(CLMVProcess& p, const IPlavexDataSource* src) {
  IPlavexError* err = p.StartStatistics(src, false, 16, 11, &CTRAVBase::WholeImage());
  return err ? err : RunToIdle(p);
}

// Renders all of src into dst. The process must be idle and hold finished statistics, or
// StartRender's error comes back and no step is made.
IPlavexError* Render(CLMVProcess& p, const IPlavexDataSource* src, IPlavexImage* dst, long a = 127, long b = 190,
                     long c = 127, std::vector<long>* percents = nullptr) {
  long w = 0, h = 0;
  src->GetSize(&w, &h);
  // Right and bottom are exclusive, so the size itself closes the rectangle.
  const PlavexRect all = {0, 0, w, h};
  IPlavexError* err = p.StartRender(src, a, b, c, dst, false, 16, 11, true, &all);
  return err ? err : RunToIdle(p, percents);
}

struct TravWrapper : testing::Test {
  void SetUp() override {
    manager = zrtest::MakeManager(256);
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override {
    // The images were created through the manager, so they go before the reference to it is
    // released.
    for (IPlavexImage* i : images) i->Destroy();
    manager->Release();
  }
  // Hands the image to the fixture, which destroys it in TearDown. A test that destroys one itself
  // must also take it out of the list.
  IPlavexImage* Keep(IPlavexImage* i) {
    images.push_back(i);
    return i;
  }
  IPlavexImage* Image(long w, long h, long cs, const zrtest::PixelFill& fill) {
    return Keep(zrtest::MakeImage(manager, w, h, cs, fill));
  }
  // An image with neither size nor colour space set. Renders take it as it is, while a test that
  // writes rows directly must set both first.
  IPlavexImage* Blank() {
    IPlavexImage* i = nullptr;
    EXPECT_EQ(ErrorCode(manager->CreateImage(&i, 0)), 0);
    return Keep(i);
  }
  IPlavexManager* manager = nullptr;
  std::vector<IPlavexImage*> images;
};

// The order of the calls matters, as the expected code depends on the state: 1001 with no run
// open, 1002 with one already open, 1003 with an image or the statistics absent.
TEST_F(TravWrapper, Codes) {
  IPlavexImage* src = Image(64, 48, plavex::kCsRgb16, zrtest::Rgb16Pattern);
  IPlavexImage* dst = Blank();
  CLMVProcess p(manager, 1);
  long percent = 0;
  EXPECT_EQ(ErrorCode(p.Step(&percent, 100)), 1001);
  EXPECT_EQ(ErrorCode(p.Abort()), 1001);
  EXPECT_EQ(ErrorCode(p.StartStatistics(nullptr, false, 16, 11, &CTRAVBase::WholeImage())), 1003);
  const PlavexRect all = {0, 0, 64, 48};
  EXPECT_EQ(ErrorCode(p.StartRender(src, 1, 2, 3, dst, false, 16, 11, true, &all)), 1003);  // no statistics
  // The same call with 16 and 11 is accepted further down, so 1, 12 and 9 are what is refused
  // here.
  EXPECT_EQ(ErrorCode(p.StartStatistics(src, false, 16, 1, nullptr)), 1007);
  EXPECT_EQ(ErrorCode(p.StartStatistics(src, false, 16, 12, nullptr)), 1007);
  EXPECT_EQ(ErrorCode(p.StartStatistics(src, false, 9, 11, nullptr)), 1007);
  IPlavexImage* lab = Image(32, 32, plavex::kCsLab16, zrtest::Rgb16Pattern);
  EXPECT_EQ(ErrorCode(p.StartStatistics(lab, false, 16, 11, nullptr)), 1010);
  // One column either side of the limits: 15 columns are too few, and a right edge of 65 is one
  // past the 64-column image. The third has its right edge, 10, left of its left edge, 20.
  const PlavexRect narrow = {0, 0, 15, 48}, outside = {0, 0, 65, 48}, inverted = {20, 0, 10, 48};
  EXPECT_EQ(ErrorCode(p.StartStatistics(src, false, 16, 11, &narrow)), 1004);
  EXPECT_EQ(ErrorCode(p.StartStatistics(src, false, 16, 11, &outside)), 1012);
  EXPECT_EQ(ErrorCode(p.StartStatistics(src, false, 16, 11, &inverted)), 1012);
  // Succeeds only if the refused starts above left the process idle; otherwise it would give 1002.
  ASSERT_EQ(ErrorCode(p.StartStatistics(src, false, 16, 11, nullptr)), 0);
  EXPECT_EQ(ErrorCode(p.StartStatistics(src, false, 16, 11, nullptr)), 1002);
  // Aborting the statistics run drops its image.
  EXPECT_EQ(ErrorCode(p.Abort()), 0);
  EXPECT_TRUE(p.IsIdle());
  EXPECT_EQ(ErrorCode(p.StartRender(src, 1, 2, 3, dst, false, 16, 11, true, &all)), 1003);
  ASSERT_EQ(ErrorCode(Statistics(p, src)), 0);
  // Refused renders must not use up the statistics: the valid start below follows with no new
  // statistics run.
  EXPECT_EQ(ErrorCode(p.StartRender(src, 1, 2, 3, nullptr, false, 16, 11, true, &all)), 1003);
  EXPECT_EQ(ErrorCode(p.StartRender(src, 1, 2, 3, dst, false, 16, 11, true, &outside)), 1012);
  EXPECT_EQ(ErrorCode(p.StartRender(src, 1, 2, 3, dst, false, 16, 11, true, &narrow)), 1004);
  ASSERT_EQ(ErrorCode(p.StartRender(src, 1, 2, 3, dst, false, 16, 11, true, &all)), 0);
  EXPECT_EQ(ErrorCode(p.StartRender(src, 1, 2, 3, dst, false, 16, 11, true, &all)), 1002);
  EXPECT_EQ(ErrorCode(RunToIdle(p)), 0);
  // A render that ran to its end closes itself, so a further step finds no run, with no Abort in
  // between.
  EXPECT_EQ(ErrorCode(p.Step(&percent, 100)), 1001);
}

// The meaning of the second argument depends on the status: for -16 it is an error object to pass
// on, for -19 a text. Status 0, and -16 without an object, give no error.
TEST_F(TravWrapper, StatusMapping) {
  EXPECT_EQ(CTRAVBase::StatusToError(0, nullptr), nullptr);
  EXPECT_EQ(CTRAVBase::StatusToError(-16, nullptr), nullptr);
  IPlavexError* err = CTRAVBase::StatusToError(-19, const_cast<char*>("bad record"));
  ASSERT_NE(err, nullptr);
  EXPECT_STREQ(err->GetText(), "bad record");
  EXPECT_EQ(err->GetDomain(), CTRAVBase::kDomain);
  err->Release();
  IPlavexError* inner = IPlavexError::Add(nullptr, 1, 2, 77, 5);
  err = CTRAVBase::StatusToError(-16, inner);
  // The very same object comes back, not a wrapped one, so the single Release below covers both
  // pointers.
  ASSERT_EQ(err, inner);
  EXPECT_EQ(err->GetDomain(), 77);
  EXPECT_EQ(err->GetCode(), 5);
  err->Release();
  err = CTRAVBase::StatusToError(-7, nullptr);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->GetDomain(), CTRAVBase::kDomain);
  EXPECT_EQ(err->GetCode(), -7);
  err->Release();
  EXPECT_EQ(CTRAVBase::PlainStatusToError(0), nullptr);
  EXPECT_EQ(ErrorCode(CTRAVBase::PlainStatusToError(-4)), -4);
}

// The grant is the request capped at 32 MiB, but never below the minimum. Asking for 64 MiB gives
// 32 MiB with a minimum of 10 bytes and 40 MiB with a minimum of 40 MiB; asking for 20 with a
// minimum of 50 gives 50.
TEST_F(TravWrapper, MemoryCallbacks) {
  struct Row {
    uint32_t minimum, requested, granted;
  } rows[] = {{10, 100, 100}, {10, 64u << 20, 32u << 20}, {40u << 20, 64u << 20, 40u << 20}, {50, 20, 50}};
  for (const Row& r : rows) {
    uint32_t g = 0;
    EXPECT_EQ(CTRAVBase::MemoryLimitCallback(r.minimum, r.requested, 0, &g), nullptr);
    EXPECT_EQ(g, r.granted);
  }
  void* p = nullptr;
  EXPECT_EQ(CTRAVBase::AllocateCallback(&p, 100), nullptr);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(CTRAVBase::FreeCallback(p), nullptr);
  EXPECT_EQ(CTRAVBase::FreeCallback(nullptr), nullptr);
}

// Callbacks on records of their own: 8-bit values travel as v * 257 and
// come back as v; rectangles outside the image or inverted touch nothing.
TEST_F(TravWrapper, RowCallbacks) {
  IPlavexImage* img = Image(20, 10, plavex::kCsRgb8, [](long, long, uint8_t* px) { px[0] = px[1] = px[2] = 200; });
  uint8_t record[36];
  zrlmv::EncodeRecord(record, zrlmv::ImageRecord{img, trav::kKindSource, 20, 10, 9, 8, true}, nullptr);
  // Three channels for 6 columns and 2 rows, the size of the rectangle below: columns 2 to 7, rows
  // 3 and 4.
  std::vector<uint16_t> planes(3 * 6 * 2, 0);
  const long rect[4] = {8, 2, 3, 5};  // right, left, top, bottom
  ASSERT_EQ(ErrorCode(static_cast<IPlavexError*>(CLMVProcess::ReadRowsCallback(rect, planes.data(), record))), 0);
  // 200 * 257 = 51400, the 8-bit value spread over the 16-bit range.
  for (uint16_t v : planes) ASSERT_EQ(v, 200 * 257);

  IPlavexImage* out = Blank();
  ASSERT_EQ(ErrorCode(out->SetColorSpace(plavex::kCsRgb8)), 0);
  ASSERT_EQ(ErrorCode(out->SetSize(20, 10)), 0);
  uint8_t outRecord[36];
  zrlmv::EncodeRecord(outRecord, zrlmv::ImageRecord{out, trav::kKindDestination, 20, 10, 0, 8, true}, nullptr);
  zrtest::NotifyRecorder rec;
  PlavexDataConnect(out, &rec);
  ASSERT_EQ(ErrorCode(static_cast<IPlavexError*>(CLMVProcess::WriteRowsCallback(rect, planes.data(), outRecord))), 0);
  PlavexPixel px;
  ASSERT_EQ(ErrorCode(out->GetPixel(5, 3, &px)), 0);
  EXPECT_EQ(px.data[0], 200);
  EXPECT_EQ(px.data[2], 200);
  // One write gives one notification, with exactly the written rectangle. CPlavexRect takes left,
  // top, right, bottom, unlike the callback's order.
  ASSERT_EQ(rec.entries.size(), 1u);
  EXPECT_EQ(CPlavexRect(rec.entries[0].rect), CPlavexRect(2, 3, 8, 5));

  // For the 20 x 10 image, in turn: right edge past 20, left beyond right, top below bottom,
  // negative left, bottom past 10.
  const long bad[][4] = {{21, 0, 0, 1}, {5, 6, 0, 1}, {5, 0, 4, 3}, {5, -1, 0, 1}, {5, 0, 0, 11}};
  for (const auto& r : bad) {
    // The 7s are a marker: a read that stored anything before refusing would change them.
    std::vector<uint16_t> untouched(3 * 40, 7);
    EXPECT_EQ(ErrorCode(static_cast<IPlavexError*>(CLMVProcess::ReadRowsCallback(r, untouched.data(), record))), 1012);
    for (uint16_t v : untouched) ASSERT_EQ(v, 7);
    EXPECT_EQ(ErrorCode(static_cast<IPlavexError*>(CLMVProcess::WriteRowsCallback(r, untouched.data(), outRecord))),
              1012);
  }
  // Still the one entry from the good write, so refused writes notify nobody.
  EXPECT_EQ(rec.entries.size(), 1u);
  // The recorder is a local, while the image lives until TearDown, so the link must be cut here.
  PlavexDataDisconnect(out, &rec);
}

// Saturated render parameters: 256 is 255, not 0.
TEST_F(TravWrapper, RenderParametersSaturate) {
  IPlavexImage* src = Image(48, 40, plavex::kCsRgb16, zrtest::Rgb16Pattern);
  CLMVProcess p(manager, 1);
  ASSERT_EQ(ErrorCode(Statistics(p, src)), 0);
  struct Pair {
    long given[3];
    long same[3];
  } pairs[] = {{{256, 190, 127}, {255, 190, 127}}, {{-4, 300, 127}, {0, 255, 127}}, {{127, 190, 1000}, {127, 190, 255}}};
  for (const Pair& pr : pairs) {
    IPlavexImage* a = Blank();
    IPlavexImage* b = Blank();
    ASSERT_EQ(ErrorCode(Render(p, src, a, pr.given[0], pr.given[1], pr.given[2])), 0);
    ASSERT_EQ(ErrorCode(Render(p, src, b, pr.same[0], pr.same[1], pr.same[2])), 0);
    long rb = 0;
    EXPECT_EQ(zrtest::ReadImage(a, &rb), zrtest::ReadImage(b, &rb));
  }
  // The two ends of the first parameter must differ, or the equalities above would also hold for a
  // render that ignores it.
  IPlavexImage* low = Blank();
  ASSERT_EQ(ErrorCode(Render(p, src, low, 0, 190, 127)), 0);
  IPlavexImage* high = Blank();
  ASSERT_EQ(ErrorCode(Render(p, src, high, 255, 190, 127)), 0);
  long rb = 0;
  EXPECT_NE(zrtest::ReadImage(low, &rb), zrtest::ReadImage(high, &rb));
}

TEST_F(TravWrapper, SourceTileErrorReachesTheCallerUnchanged) {
  IPlavexImage* img = Image(64, 64, plavex::kCsRgb16, zrtest::Rgb16Pattern);
  zrtest::FailingSource src(img);
  CLMVProcess p(manager, 1);
  ASSERT_EQ(ErrorCode(p.StartStatistics(&src, false, 16, 11, nullptr)), 0);
  // Armed only after the start has succeeded, so the error must arise inside Step.
  src.armed = true;
  long percent = 0;
  IPlavexError* err = p.Step(&percent, 100);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->GetDomain(), src.domain);
  EXPECT_EQ(err->GetCode(), src.code);
  err->Release();
  // A failed step leaves the run open; it takes Abort to make the process idle again.
  EXPECT_FALSE(p.IsIdle());
  EXPECT_EQ(ErrorCode(p.Abort()), 0);
}

TEST_F(TravWrapper, LibraryLivesWithItsObjects) {
  IPlavexImage* src = Image(32, 32, plavex::kCsGrey8, zrtest::Grey8Pattern);
  // The load count is compared with this starting value, so loads made earlier in the same program
  // don't matter. The use count must start at 0.
  const long loads = TRAVGetLoadCount();
  ASSERT_EQ(CTRAVBase::GetUseCount(), 0);
  {
    CLMVProcess a(manager, 1);
    EXPECT_EQ(TRAVGetLoadCount(), loads);  // nothing before the first run
    ASSERT_EQ(ErrorCode(Statistics(a, src)), 0);
    EXPECT_EQ(TRAVGetLoadCount(), loads + 1);
    {
      CLMVProcess b(manager, 1);
      ASSERT_EQ(ErrorCode(Statistics(b, src)), 0);
      EXPECT_EQ(CTRAVBase::GetUseCount(), 2);
      // The second process shares the library already loaded: two users, one load.
      EXPECT_EQ(TRAVGetLoadCount(), loads + 1);
    }
    EXPECT_EQ(CTRAVBase::GetUseCount(), 1);
    EXPECT_EQ(TRAVGetLoadCount(), loads + 1);
    // Closing the last user unloads the library even though the object itself lives on.
    ASSERT_EQ(ErrorCode(a.Close()), 0);
    EXPECT_EQ(TRAVGetLoadCount(), loads);
    // Open again after closing.
    ASSERT_EQ(ErrorCode(Statistics(a, src)), 0);
    EXPECT_EQ(TRAVGetLoadCount(), loads + 1);
  }
  EXPECT_EQ(CTRAVBase::GetUseCount(), 0);
  EXPECT_EQ(TRAVGetLoadCount(), loads);
}

// 4000 x 3000 RGB 16-bit is 72 MB of pixels: three bands of 1000 rows, the
// percent climbing 0..33, 33..66, 66..100; the bands give what one band
// (the unbanded process) gives.
TEST_F(TravWrapper, BandsOfALargeImage) {
  // 4000 * 3000 * 6 bytes = 72,000,000.
  IPlavexImage* src = Image(4000, 3000, plavex::kCsRgb16, zrtest::Rgb16Pattern);
  ASSERT_NE(src, nullptr);
  // The second argument turns banding on with 1; the comparison process below passes 0 and renders
  // in one band.
  CLMVProcess banded(manager, 1);
  ASSERT_EQ(ErrorCode(Statistics(banded, src)), 0);
  IPlavexImage* a = Blank();
  std::vector<long> percents;
  ASSERT_EQ(ErrorCode(Render(banded, src, a, 127, 190, 127, &percents)), 0);
  EXPECT_EQ(banded.GetBandCount(), 3u);
  ASSERT_FALSE(percents.empty());
  // Repeated values are allowed, but the percent must not fall back when a new band starts.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  for (long mark : {33L, 66L}) EXPECT_NE(std::find(percents.begin(), percents.end(), mark), percents.end()) << mark;
  long rb = 0;
  std::vector<uint8_t> bandedPixels = zrtest::ReadImage(a, &rb);
  // Its pixels are already copied, so this large image can go before the second render. Erasing it
  // from the list keeps TearDown from destroying it twice.
  a->Destroy();
  images.erase(std::find(images.begin(), images.end(), a));

  CLMVProcess whole(manager, 0);
  // Statistics belong to the process that gathered them, so this one needs its own run before it
  // can render.
  ASSERT_EQ(ErrorCode(Statistics(whole, src)), 0);
  IPlavexImage* b = Blank();
  ASSERT_EQ(ErrorCode(Render(whole, src, b)), 0);
  EXPECT_EQ(whole.GetBandCount(), 1u);
  EXPECT_TRUE(zrtest::ReadImage(b, &rb) == bandedPixels);
}

}  // namespace
