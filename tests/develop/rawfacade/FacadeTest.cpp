// The compact raw source's facade: creation, binding, forwarding, progress
// relay, development with the stored settings and the host's adjustments,
// and the set-up of the converter's parameters from a settings snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "develop/rawfacade/IZrnHostProgress.h"
#include "develop/rawfacade/ZrCompactRawSetup.h"
#include "develop/pipeline/IZrnFilterChain.h"
#include "framework/display/CPlavexFilterScale.h"
#include "support/framework/NotifyRecorder.h"
#include "tests/develop/rawfacade/FacadeFixture.h"

using namespace compacttest;
using zrtest::ErrorCode;
using zrtest::Failed;

namespace {

// One deleter serves every owning pointer of the fixture, picked by overload: the store and the
// manager are given up with Release, an image with Destroy. A pointer type added later must
// convert to exactly one of these parameters, or the call is ambiguous or missing and does not
// compile.
struct Release {
  void operator()(CZrImageInfo* s) const { s->Release(); }
  void operator()(IPlavexImage* i) const { i->Destroy(); }
  void operator()(IPlavexManager* m) const { m->Release(); }
};

class HostProgress : public IZrnHostProgress {
 public:
  // Zero lets the work go on and a non-zero answer asks for a stop, the reverse of what the
  // facade's Report hands to the module. The call is logged before the answer, so a refused step
  // is in the log too.
  long ReportProgress(long step, long total) override {
    calls.push_back({step, total});
    return answer;
  }
  long answer = 0;
  std::vector<std::pair<long, long>> calls;
};

class Facade : public ::testing::Test {
 protected:
  // Must run before a test uses the facade, the store or Raw(), since the fixture's constructor
  // makes only the manager and the file. The store and the mosaic have to exist by the time
  // SetSource takes them.
  void Open(const CompactImage& image = CompactImage()) {
    store.reset(image.MakeStore());
    // Red depends on x alone, blue on y alone, and green is flat, so swapped channels or axes
    // change the result. At 48 by 16 red runs from 200 to 1140 and blue from 300 to 900.
    samples = MosaicFromField(image.width, image.height, [](long x, long y) {
      return std::array<uint16_t, 3>{static_cast<uint16_t>(200 + 20 * x), 900, static_cast<uint16_t>(300 + 40 * y)};
    });
    mosaic.reset(MakeMosaic(manager.get(), image.width, image.height, samples));
    IZrnProcessRawVendor1* made = nullptr;
    ASSERT_EQ(0, ErrorCode(CreateProcessRawVendor1(manager.get(), &made)));
    facade.reset(made);
    ASSERT_EQ(0, ErrorCode(facade->SetSource(&file, store.get(), mosaic.get())));
  }
  // The cast holds because CreateProcessRawVendor1 makes this class. The result stays with the
  // facade: the tests do not release it, and it must not be used once the facade is gone.
  CProcessRawVendor1* Raw() { return static_cast<CZrnProcessRawVendor1*>(facade.get())->GetRawSource(); }
  // The order is red gain, blue gain, sharpening code, tone code, exposure, saturation. For the
  // gains 128 means 1.0; for exposure and saturation 256 is neutral. The tests below index this
  // vector by these positions.
  std::vector<unsigned long> Parameters() {
    unsigned long p[6];
    Raw()->GetParameters(p);
    return std::vector<unsigned long>(p, p + 6);
  }

  // Members are destroyed in reverse order of declaration, so the manager, declared first,
  // outlives the store, the mosaic and the facade made with it. Keep it at the top.
  std::unique_ptr<IPlavexManager, Release> manager{zrtest::MakeManager(64)};
  FakeFile file;
  std::unique_ptr<CZrImageInfo, Release> store;
  std::vector<uint16_t> samples;
  // The facade goes before the mosaic it does not own.
  std::unique_ptr<IPlavexImage, Release> mosaic;
  std::unique_ptr<IZrnProcessRawVendor1, Release> facade;
};

TEST_F(Facade, CreationNeedsBothArgumentsAndLeavesNothingOnFailure) {
  // Starts as a non-null value, so the null found after the failed call shows that the function
  // cleared it.
  IZrnProcessRawVendor1* out = reinterpret_cast<IZrnProcessRawVendor1*>(1);
  EXPECT_EQ(1014, ErrorCode(CreateProcessRawVendor1(nullptr, &out)));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(1014, ErrorCode(CreateProcessRawVendor1(manager.get(), nullptr)));
  Open();
  // One argument is null in each call while the other two are valid, so each check is proved by
  // itself.
  EXPECT_EQ(1014, ErrorCode(facade->SetSource(nullptr, store.get(), mosaic.get())));
  EXPECT_EQ(1014, ErrorCode(facade->SetSource(&file, nullptr, mosaic.get())));
  EXPECT_EQ(1014, ErrorCode(facade->SetSource(&file, store.get(), nullptr)));
  // The mosaic stays the session's: destroying the facade leaves it.
  facade.reset();
  // The size is read through the mosaic after the facade is gone; had the facade destroyed it,
  // this would touch freed memory.
  long w = 0;
  EXPECT_EQ(0, ErrorCode(mosaic->GetWidth(&w)));
}

TEST_F(Facade, ForwardsTheImageOperationsToTheRawSource) {
  Open();
  long w = 0, h = 0, cs = 0;
  ASSERT_EQ(0, ErrorCode(facade->GetSize(&w, &h)));
  // The raw source reports less than the mosaic holds: 16 columns and 4 rows fewer, so 48 by 16
  // becomes 32 by 12.
  EXPECT_EQ(48 - 16, w);
  EXPECT_EQ(16 - 4, h);
  ASSERT_EQ(0, ErrorCode(facade->GetColorSpace(&cs)));
  EXPECT_EQ(static_cast<long>(plavex::kCsRgb16), cs);
  EXPECT_EQ(manager.get(), facade->GetManager());
  // Reading the facade's tiles runs the conversion.
  const uint32_t defaults[6] = {128, 128, 0, 0, 256, 256};
  // Develop has not run, so the camera's 1.5 and 1.25 are not applied yet and the expected picture
  // is made with unit gains of 128 and neutral exposure and saturation.
  EXPECT_EQ(Widened(ConvertWithModule(samples, 48, 16, defaults, ProcessingRecord())), ReadRgb16(facade.get()));
  EXPECT_NE(0, facade->GetID());
  // These two are refused with 1007 although a raw source is bound. Without one, SetSize gives
  // 11000 instead, while SetPalette still gives 1007.
  EXPECT_EQ(1007, ErrorCode(facade->SetPalette(nullptr)));
  EXPECT_EQ(1007, ErrorCode(facade->SetSize(1, 1)));
}

TEST(FacadeWithoutRawSource, AnswersNoSourceButForTheNeutralSlots) {
  // Built directly rather than through CreateProcessRawVendor1, which leaves the object without a
  // raw source.
  CZrnProcessRawVendor1 f;
  long v = 0;
  double d = 0;
  bool b = false;
  IPlavexTile* tile = nullptr;
  IPlavexTileGrid* grid = nullptr;
  void* data = nullptr;
  PlavexPalette palette = {};
  PlavexPixel pixel = {};
  const PlavexRect r = {0, 0, 1, 1};
  IPlavexTileID id = {};
  uint16_t px[3] = {};
  // The calls run while the array is filled and are judged in one loop, where the index in the
  // message names the failing call. SetSource is the exception: its null arguments are checked
  // before the raw source, so it answers 1014, and the conditional turns that into 11000 to fit
  // the loop.
  const long results[] = {
      ErrorCode(f.GetWidth(&v)), ErrorCode(f.GetHeight(&v)), ErrorCode(f.GetColorSpace(&v)),
      ErrorCode(f.GetResolution(&d)), ErrorCode(f.GetFlip(&b)), ErrorCode(f.GetRotation(&d)),
      ErrorCode(f.GetTileSize(&v)), ErrorCode(f.GetPalette(&palette)), ErrorCode(f.TileExists(id, &b)),
      ErrorCode(f.TileExists(0, 0, &b)), ErrorCode(f.GetTile(id, &tile)), ErrorCode(f.GetTile(0, 0, &tile)),
      ErrorCode(f.LockTile(&data, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr)),
      ErrorCode(f.LockTile(&data, id, nullptr)), ErrorCode(f.LockTile(&data, 0, 0, nullptr)),
      ErrorCode(f.UnlockTile(nullptr, 0, 0)), ErrorCode(f.UnlockTile(id)), ErrorCode(f.UnlockTile(0, 0)),
      ErrorCode(f.MapRect(&grid, r)), ErrorCode(f.SetUsage(0)), ErrorCode(f.SetSize(1, 1)),
      ErrorCode(f.SetColorSpace(static_cast<long>(plavex::kCsRgb8))), ErrorCode(f.SetResolution(72.0)),
      ErrorCode(f.SetTransform(false, 0.0, false)), ErrorCode(f.GetData(px, 6, r)),
      ErrorCode(f.SetPixel(0, 0, pixel)), ErrorCode(f.SetData(px, 6, r)), ErrorCode(f.SetData(px, 6, false, 0.0, r)),
      ErrorCode(f.SetSource(nullptr, nullptr, nullptr)) == 1014 ? 11000 : 0, ErrorCode(f.Develop()),
      ErrorCode(f.ForEachTile(nullptr, [](IPlavexTile*, void*) -> IPlavexError* { return nullptr; }, nullptr)),
  };
  for (size_t i = 0; i < sizeof results / sizeof results[0]; ++i) EXPECT_EQ(11000, results[i]) << "call " << i;
  // Calls that return a plain value have no error to give, so they answer null or zero.
  EXPECT_EQ(nullptr, f.GetManager());
  EXPECT_EQ(0, f.GetID());
  EXPECT_EQ(0, f.GetUsage());
  EXPECT_EQ(1007, ErrorCode(f.SetPalette(nullptr)));
  // Both start at 1, so the zero in size shows that the call wrote it. GetDataSize succeeds here
  // instead of answering 11000.
  long rowBytes = 1, size = 1;
  EXPECT_EQ(0, ErrorCode(f.GetDataSize(r, &rowBytes, &size)));
  EXPECT_EQ(0, size);
  // Binding needs the raw source once the arguments are there.
  FakeFile file;
  std::unique_ptr<CZrImageInfo, Release> store(MakeStore(ComplementaryPattern(), ProcessingRecord()));
  // The cast only supplies a non-null pointer to pass the argument check. It does not point to a
  // usable mosaic, so the raw source has to be checked before the pointer is used.
  EXPECT_EQ(11000, ErrorCode(f.SetSource(&file, store.get(), reinterpret_cast<IPlavexImage*>(&f))));
}

TEST_F(Facade, RelaysProgressToTheHost) {
  Open();
  HostProgress host;
  CZrnProcessRawVendor1* f = static_cast<CZrnProcessRawVendor1*>(facade.get());
  // The result 1 tells the module to go on, so a conversion without a host is not stopped.
  EXPECT_EQ(1, f->Report(10, 20));  // no host yet
  facade->SetProgress(&host);
  EXPECT_EQ(&host, facade->GetProgress());
  // The raw source reports to the facade, not to the host. That is what lets the host be changed
  // or removed without touching the raw source.
  EXPECT_EQ(f, Raw()->GetProgress());
  // A negative step is answered with 1 and not passed on, which is why it is missing from the
  // host's log below.
  EXPECT_EQ(1, f->Report(-1, 0));
  EXPECT_EQ(1, f->Report(3, 12));
  host.answer = 1;
  // The host asks to stop: the module is told to stop.
  EXPECT_EQ(0, f->Report(4, 12));
  // The host's answer is still 1, yet the result is to go on: with a negative step the host is not
  // asked.
  EXPECT_EQ(1, f->Report(-2, 0));
  // Of the four reports made since the host was set, only the two with steps 3 and 4 reach it,
  // with their numbers unchanged.
  const std::vector<std::pair<long, long>> want = {{3, 12}, {4, 12}};
  EXPECT_EQ(want, host.calls);
  // A stop during the conversion ends it in the module's domain.
  IPlavexError* err = facade->Develop();
  // The host still answers 1, so the conversion is stopped at a progress report. The assertion
  // also guards the calls on err that follow.
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(CProcessRawVendor1::kErrorDomain, err->GetDomain());
  EXPECT_EQ(2001, err->GetCode());
  // A returned error belongs to the caller, who has to release it.
  err->Release();
  // A null host is kept; the raw source stays with the facade.
  facade->SetProgress(nullptr);
  EXPECT_EQ(nullptr, facade->GetProgress());
  EXPECT_EQ(f, Raw()->GetProgress());
  // The stopped conversion can be run again. With no host the facade answers 1, so this one gets
  // to its end.
  EXPECT_EQ(0, ErrorCode(Raw()->Process()));
}

TEST_F(Facade, DevelopTakesTheCamerasSettingsWithoutARecord) {
  Open();
  ASSERT_EQ(0, ErrorCode(facade->Develop()));
  // Camera multipliers 1.5 and 1.25; sharpening and tone of "no record".
  const std::vector<unsigned long> want = {192, 160, 4, 0, 256, 256};
  // The gains are the multipliers times 128: 1.5 gives 192 and 1.25 gives 160.
  EXPECT_EQ(want, Parameters());
  EXPECT_FALSE(Raw()->IsDirty());
  // Nothing changed: no second conversion.
  zrtest::NotifyRecorder recorder;
  // Connected only after the first Develop, so an entry in the recorder can come only from the
  // second one.
  ASSERT_EQ(0, ErrorCode(PlavexDataConnect(facade.get(), &recorder)));
  ASSERT_EQ(0, ErrorCode(facade->Develop()));
  EXPECT_TRUE(recorder.entries.empty());
  // The recorder is a local and dies before the facade, so it has to be disconnected or the facade
  // would keep a dangling destination.
  PlavexDataDisconnect(facade.get(), &recorder);
}

TEST_F(Facade, DevelopTakesTheStoredExposureAndWhiteBalance) {
  CZrExposureAdjustment exposure;
  exposure.m_exposureCompensation = -1.0;
  exposure.m_sharpening = 3;
  exposure.m_toneCompensation = 2;
  CZrWBAdjustment wb;
  wb.m_mode = 1;
  wb.m_red = 2.0;
  wb.m_blue = 0.75;
  CompactImage image;
  image.settings = SettingsRecord(&exposure, &wb);
  image.withSaturation = true;
  image.saturation = -1;
  Open(image);
  ASSERT_EQ(0, ErrorCode(facade->Develop()));
  // Red 2.0 * 128 is 256 and blue 0.75 * 128 is 96. Sharpening 3 becomes code 0 and tone 2 becomes
  // code 3. An exposure of -1 halves 256 to 128, and saturation -1 takes 32 off 256.
  const std::vector<unsigned long> want = {256, 96, 0, 3, 128, 224};
  EXPECT_EQ(want, Parameters());
  // Mode 2 in the record: gain - 1 in every entry.
  EXPECT_EQ(255, Raw()->GetRecord()[334] | (Raw()->GetRecord()[335] << 8));
  // Entries are 16 bits, low byte first. Blue is at 332 and red at 334, so the gains 96 and 256
  // are stored as 95 and 255.
  EXPECT_EQ(95, Raw()->GetRecord()[332] | (Raw()->GetRecord()[333] << 8));
}

TEST_F(Facade, AdjustmentsBeforeAndAfterDevelop) {
  Open();
  WhiteBalanceRequest get;
  ASSERT_EQ(0, ErrorCode(facade->GetAdjustment(&get.request)));
  EXPECT_EQ(0u, get.data[1]);
  EXPECT_EQ(0u, get.data[2]);
  // Starts at 5.0, so reading 0.0 afterwards shows that the request's data was overwritten.
  ExposureRequest getEv(5.0);
  ASSERT_EQ(0, ErrorCode(facade->GetAdjustment(&getEv.request)));
  EXPECT_EQ(0.0, getEv.Ev());

  // Before the first Develop: kept, applied when it runs.
  ExposureRequest ev(1.0);
  ASSERT_EQ(0, ErrorCode(facade->SetAdjustment(&ev.request)));
  ASSERT_EQ(0, ErrorCode(facade->Develop()));
  // One step of exposure doubles the neutral 256.
  EXPECT_EQ(512u, Parameters()[4]);

  // After it: preset 4098 is kept in the request but the working white
  // balance takes preset 0, class O of the compact models.
  WhiteBalanceRequest wb(4098, 4200);
  ASSERT_EQ(0, ErrorCode(facade->SetAdjustment(&wb.request)));
  // SetAdjustment only records the request; the converter's parameters change in Develop.
  EXPECT_EQ(512u, Parameters()[4]);  // not converted again until Develop
  ASSERT_EQ(0, ErrorCode(facade->Develop()));
  double red = 0, blue = 0;
  // Called with preset 0, not 4098, because that is the preset the working white balance uses. The
  // last argument is the model family, 513.
  WBKelvinToMultipliers(0, 4200, &red, &blue, 513);
  EXPECT_EQ(static_cast<unsigned long>(red * 128), Parameters()[0]);
  EXPECT_EQ(static_cast<unsigned long>(blue * 128), Parameters()[1]);
  ASSERT_EQ(0, ErrorCode(facade->GetAdjustment(&get.request)));
  // The request is reported as the host made it, not with the preset that replaced it.
  EXPECT_EQ(4098u, get.data[1]);
  EXPECT_EQ(4200u, get.data[2]);

  // The same exposure again changes nothing; a reset goes back to the file.
  zrtest::NotifyRecorder recorder;
  ASSERT_EQ(0, ErrorCode(PlavexDataConnect(facade.get(), &recorder)));
  // The value is still 1.0, equal to the one in force, so the following Develop has nothing to
  // convert and the recorder stays empty.
  ASSERT_EQ(0, ErrorCode(facade->SetAdjustment(&ev.request)));
  ASSERT_EQ(0, ErrorCode(facade->Develop()));
  EXPECT_TRUE(recorder.entries.empty());
  // The store has no settings record, so going back to the file means an exposure of 0.0 and a
  // parameter of 256.
  ASSERT_EQ(0, ErrorCode(facade->ResetAdjustment(&ev.request)));
  ASSERT_EQ(0, ErrorCode(facade->GetAdjustment(&getEv.request)));
  EXPECT_EQ(0.0, getEv.Ev());
  ASSERT_EQ(0, ErrorCode(facade->Develop()));
  EXPECT_EQ(256u, Parameters()[4]);
  EXPECT_FALSE(recorder.entries.empty());
  PlavexDataDisconnect(facade.get(), &recorder);
}

TEST_F(Facade, ATemperatureBeyondSixteenBitsClamps) {
  Open();
  ASSERT_EQ(0, ErrorCode(facade->Develop()));
  WhiteBalanceRequest wb(512, 70000);
  ASSERT_EQ(0, ErrorCode(facade->SetAdjustment(&wb.request)));
  ASSERT_EQ(0, ErrorCode(facade->Develop()));
  double red = 0, blue = 0;
  // The expected gains come from 65535, the largest 16-bit value. Cutting 70000 to its low 16 bits
  // would give 4464 and a quite different white.
  WBKelvinToMultipliers(512, 65535, &red, &blue, 513);
  // The gain is kept within 1 to 512 before its fraction is dropped.
  EXPECT_EQ(static_cast<unsigned long>(std::min(512.0, std::max(1.0, red * 128))), Parameters()[0]);
  EXPECT_EQ(static_cast<unsigned long>(std::min(512.0, std::max(1.0, blue * 128))), Parameters()[1]);
}

TEST_F(Facade, RefusesMalformedAdjustmentRequests) {
  Open();
  WhiteBalanceRequest wb(256, 5000);
  // The first word of a data block states its size: 12 for white balance, 16 for exposure. Here
  // the two are swapped, so only that word is wrong.
  uint32_t wbData[3] = {16, 256, 5000}, evData[4] = {12, 0, 0, 0};
  ZrnAdjustmentRequest kind1 = {12, 1, wb.data}, kind4 = {12, 4, wb.data}, kind5 = {12, 5, wb.data};
  ZrnAdjustmentRequest shortRequest = {8, 2, wb.data}, noData = {12, 2, nullptr};
  ZrnAdjustmentRequest badWb = {12, 2, wbData}, badEv = {12, 3, evData};
  // SetAdjustment and GetAdjustment share one expected code. ResetAdjustment has its own, because
  // it needs the kind but not the data: a missing or wrongly sized block still gives 0. Kinds 1
  // and 4 are told apart from kind 5 by their code, 1013 against 1014.
  const struct {
    const char* name;
    ZrnAdjustmentRequest* request;
    long set, reset;
  } kCases[] = {
      {"null", nullptr, 1014, 1014},           {"kind 1", &kind1, 1013, 1013},
      {"kind 4", &kind4, 1013, 1013},          {"kind 5", &kind5, 1014, 1014},
      {"size 8", &shortRequest, 1014, 1014},   {"no data", &noData, 1014, 0},
      {"white balance of 16", &badWb, 1014, 0}, {"exposure of 12", &badEv, 1014, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.set, ErrorCode(facade->SetAdjustment(c.request))) << c.name;
    EXPECT_EQ(c.set, ErrorCode(facade->GetAdjustment(c.request))) << c.name;
    EXPECT_EQ(c.reset, ErrorCode(facade->ResetAdjustment(c.request))) << c.name;
  }
}

// The picture a filter downstream of the facade shows follows a Develop:
// the raw source's change reaches the facade's destinations.
TEST_F(Facade, ADevelopAfterAnAdjustmentReachesTheFilterDownstream) {
  Open();
  ASSERT_EQ(0, ErrorCode(facade->Develop()));
  // A scale that keeps its output tiles in its cache.
  CPlavexFilterScale scale(manager.get(), 0);
  ASSERT_EQ(0, ErrorCode(scale.SetScale(0.5, false)));
  ASSERT_EQ(0, ErrorCode(PlavexDataConnect(facade.get(), &scale)));
  // This read fills the scale's cache. If the change did not get through, the second read would
  // return the same tiles and the comparison would fail.
  const std::vector<uint16_t> before = ReadRgb16(&scale);
  // An empty first read would differ from a good second one and let the test pass for the wrong
  // reason.
  ASSERT_FALSE(before.empty());
  WhiteBalanceRequest wb(768, 3000);
  ASSERT_EQ(0, ErrorCode(facade->SetAdjustment(&wb.request)));
  ASSERT_EQ(0, ErrorCode(facade->Develop()));
  EXPECT_NE(before, ReadRgb16(&scale));
  PlavexDataDisconnect(facade.get(), &scale);
}

// The same through the development pipeline built on the facade as its
// source image.
TEST_F(Facade, ADevelopAfterAnAdjustmentReachesThePipelinesOutput) {
  Open();
  ASSERT_EQ(0, ErrorCode(facade->Develop()));
  IZrnFilterChain* chain = nullptr;
  ASSERT_EQ(0, ErrorCode(CreateFilterChain(&chain)));
  IPlavexDataSource* output = nullptr;
  ASSERT_EQ(0, ErrorCode(chain->Init(manager.get(), facade.get(), store.get())));
  ASSERT_EQ(0, ErrorCode(chain->CreatePipeline(&output)));
  // The test does not release the output; at the end it closes the chain and releases only that.
  ASSERT_NE(output, nullptr);
  long w = 0, h = 0;
  ASSERT_EQ(0, ErrorCode(output->GetSize(&w, &h)));
  EXPECT_EQ(48 - 16, w);
  EXPECT_EQ(16 - 4, h);
  long rowBytes = 0;
  const std::vector<uint8_t> before = zrtest::ReadImage(output, &rowBytes);
  ASSERT_FALSE(before.empty());
  WhiteBalanceRequest wb(768, 3000);
  ASSERT_EQ(0, ErrorCode(facade->SetAdjustment(&wb.request)));
  ASSERT_EQ(0, ErrorCode(facade->Develop()));
  EXPECT_NE(before, zrtest::ReadImage(output, &rowBytes));
  EXPECT_EQ(0, ErrorCode(chain->Close(false)));
  chain->Release();
}

// The converter's parameters from a snapshot.
class CompactSetup : public Facade {
 protected:
  // Needs Open first, and its pointers hold only until the next Open. The camera's multipliers are
  // 1.0 here, not the image's 1.5 and 1.25, so an untouched gain is 128. Exposure and white
  // balance count only when a test sets their present flag and pointer.
  ImageProperties Snapshot(uint16_t family = 513) {
    ImageProperties p;
    p.m_cameraRaw = 1;
    p.m_family = family;
    p.m_info = store.get();
    p.m_source = Raw();
    p.m_compactSource = Raw();
    p.m_cameraRed = 1.0;
    p.m_cameraBlue = 1.0;
    return p;
  }
  CZrExposureAdjustment exposure;
  CZrWBAdjustment wb;
};

TEST_F(CompactSetup, OnlyTheTwoCompactModelsAreSetUp) {
  Open();
  // Parameters and record are kept from before the refused calls, to show that a refusal writes
  // neither.
  const std::vector<unsigned long> before = Parameters();
  const std::vector<uint8_t> record(Raw()->GetRecord(), Raw()->GetRecord() + Raw()->GetRecordSize());
  for (uint16_t family : {259, 512, 0, 1025}) {
    ImageProperties p = Snapshot(family);
    EXPECT_FALSE(SetupCompactRawConverter(&p, true, true)) << family;
  }
  ImageProperties notRaw = Snapshot();
  // The family is an accepted one here, so the refusal comes from this flag alone.
  notRaw.m_cameraRaw = 0;
  EXPECT_FALSE(SetupCompactRawConverter(&notRaw, true, true));
  EXPECT_EQ(before, Parameters());
  EXPECT_EQ(record, std::vector<uint8_t>(Raw()->GetRecord(), Raw()->GetRecord() + Raw()->GetRecordSize()));
  ImageProperties p = Snapshot(514);
  EXPECT_TRUE(SetupCompactRawConverter(&p, true, true));
}

TEST_F(CompactSetup, WhiteBalanceGainsAndModes) {
  Open();
  // Multipliers become gains times 128, held within 1 to 512: 5.0 would be 640 and is cut to 512,
  // while zero, negative and not-a-number end at 1. Camera mode ignores the 4.0 given and uses the
  // snapshot's 1.0. A recordMode of 0 leaves the record unchecked.
  const struct {
    const char* name;
    uint32_t mode, preset;
    double red, blue;
    unsigned long wantRed, wantBlue;
    long recordMode;
  } kCases[] = {
      {"preset 256 in kelvin mode", 3, 256, 5.0, 1.0, 128, 128, 1},
      {"red limited", 1, 0, 5.0, 1.0, 512, 128, 2},
      {"explicit multipliers", 1, 0, 1.5, 0.5, 192, 64, 2},
      {"not a number", 1, 0, NAN, 2.0, 1, 256, 2},
      {"zero and negative", 1, 0, 0.0, -3.0, 1, 1, 2},
      {"camera mode", 2, 0, 4.0, 4.0, 128, 128, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    wb.m_mode = c.mode;
    wb.m_preset = c.preset;
    wb.m_kelvin = 0;  // kelvin mode keeps 1.0 without a temperature
    wb.m_red = c.red;
    wb.m_blue = c.blue;
    ImageProperties p = Snapshot();
    p.m_whiteBalancePresent = 1;
    p.m_whiteBalance = &wb;
    // The result is not tested, as false need not mean a refusal: a repeated call with the same
    // settings gives it too.
    SetupCompactRawConverter(&p, true, true);
    // Kelvin mode recomputes the multipliers: 1.0 without a temperature.
    const unsigned long wantRed = c.wantRed, wantBlue = c.wantBlue;
    EXPECT_EQ(wantRed, Parameters()[0]);
    EXPECT_EQ(wantBlue, Parameters()[1]);
    const uint8_t* r = Raw()->GetRecord();
    // Mode 1 stores the gain itself at 334 and gain - 1 at 298; mode 2 stores gain - 1 at 334 as
    // well. The smallest gain is 1, so the unsigned subtraction cannot wrap.
    if (c.recordMode == 1) {
      EXPECT_EQ(wantRed, static_cast<unsigned long>(r[334] | (r[335] << 8)));
      EXPECT_EQ(wantRed - 1, static_cast<unsigned long>(r[298] | (r[299] << 8)));
    } else if (c.recordMode == 2) {
      EXPECT_EQ(wantRed - 1, static_cast<unsigned long>(r[334] | (r[335] << 8)));
    }
  }
}

TEST_F(CompactSetup, KelvinModeWithPreset256WritesModeOne) {
  Open();
  // Kelvin mode recomputes the multipliers from preset and temperature.
  wb.m_mode = 3;
  wb.m_preset = 256;
  wb.m_kelvin = 2000;
  ImageProperties p = Snapshot();
  p.m_whiteBalancePresent = 1;
  p.m_whiteBalance = &wb;
  EXPECT_TRUE(SetupCompactRawConverter(&p, true, true));
  double red = 0, blue = 0;
  WBKelvinToMultipliers(256, 2000, &red, &blue, 513);
  // The same limits and truncation as the converter's gains, applied to multipliers that are not
  // round numbers.
  auto gain = [](double m) { return static_cast<unsigned long>(std::min(512.0, std::max(1.0, m * 128))); };
  EXPECT_EQ(gain(red), Parameters()[0]);
  EXPECT_EQ(gain(blue), Parameters()[1]);
  EXPECT_EQ(gain(red), static_cast<unsigned long>(Raw()->GetRecord()[334] | (Raw()->GetRecord()[335] << 8)));
}

TEST_F(CompactSetup, ExposureSharpeningToneAndSaturationCodes) {
  CompactImage image;
  image.withSaturation = true;
  for (int32_t saturation : {-2, -1, 0, 1, 5}) {
    image.saturation = saturation;
    // The saturation is read from the store, so a new value needs a newly opened image.
    Open(image);
    ImageProperties p = Snapshot();
    SetupCompactRawConverter(&p, true, true);
    // A step is 32 around the neutral 256. A value outside -2 to 1, such as 5, falls back to 256.
    const unsigned long want = saturation == -2 ? 192 : saturation == -1 ? 224 : saturation == 1 ? 288 : 256;
    EXPECT_EQ(want, Parameters()[5]) << saturation;
  }
  // Exposure is 256 * 2^ev without its fraction: 0.5 gives 362.04, so 362. At 40 the result passes
  // 32 bits and is held at the largest value, at -200 it drops to 0, and not-a-number counts as no
  // change. Sharpening and tone codes are looked up, not scaled, and values such as 9 and 16 get
  // the codes 4 and 0.
  const struct {
    uint32_t sharpening, tone;
    double ev;
    unsigned long wantSharpening, wantTone, wantExposure;
  } kCases[] = {
      {0, 0, 1.0, 1, 1, 512},     {2, 2, -1.0, 2, 3, 128}, {3, 3, 0.0, 0, 2, 256},
      {4, 1, 0.5, 3, 0, 362},     {9, 4, 40.0, 4, 0, 0xFFFFFFFFul},  // tone 4 becomes 1 for these models
      {5, 16, -200.0, 4, 0, 0},   {1, 0, NAN, 4, 1, 256},
  };
  for (const auto& c : kCases) {
    exposure.m_sharpening = c.sharpening;
    exposure.m_toneCompensation = c.tone;
    exposure.m_exposureCompensation = c.ev;
    exposure.m_colourMode = 0;
    ImageProperties p = Snapshot();
    p.m_exposurePresent = 1;
    p.m_exposure = &exposure;
    SetupCompactRawConverter(&p, true, true);
    EXPECT_EQ(c.wantSharpening, Parameters()[2]) << c.sharpening;
    EXPECT_EQ(c.wantTone, Parameters()[3]) << c.tone;
    EXPECT_EQ(c.wantExposure, Parameters()[4]) << c.ev;
  }
}

TEST_F(CompactSetup, WithoutApplyOnlyTheRecordIsWritten) {
  Open();
  const std::vector<unsigned long> before = Parameters();
  wb.m_mode = 1;
  wb.m_red = 2.0;
  wb.m_blue = 2.0;
  ImageProperties p = Snapshot();
  p.m_whiteBalancePresent = 1;
  p.m_whiteBalance = &wb;
  // With the second argument false the record takes the new white balance, but the converter's
  // parameters stay as they were.
  EXPECT_TRUE(SetupCompactRawConverter(&p, false, true));
  EXPECT_EQ(before, Parameters());
  EXPECT_EQ(255, Raw()->GetRecord()[334] | (Raw()->GetRecord()[335] << 8));
  // The record already holds these gains, yet the call gives true because the parameters still
  // have to change.
  EXPECT_TRUE(SetupCompactRawConverter(&p, true, true));
  EXPECT_EQ(256u, Parameters()[0]);
  // Now both record and parameters match the settings, so nothing changes and the result is false.
  EXPECT_FALSE(SetupCompactRawConverter(&p, true, true));
}

}  // namespace
