// The colour-management filter: pass-through, lookup tables, notifications,
// output colour spaces, shared engines and conversions that must fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "VrxTestSupport.h"
#include "color/CPlavexFilterVRX.h"
#include "color/CPlavexFilterVRXEngine.h"
#include "support/filelib/TempFolder.h"
#include "support/framework/NotifyRecorder.h"
#include "support/framework/PlavexTestImage.h"
#include "plavex/PlavexColorSpace.h"

using zrtest::ErrorCode;
using zrtest::Failed;

namespace {

PlavexFile Profile(const char* name) { return PlavexFile(vrxtest::ProfilePath(name).c_str()); }

// The filter with its tile work counted and its output colour space open.
class CountingVRX : public CPlavexFilterVRX {
 public:
  using CPlavexFilterVRX::CPlavexFilterVRX;
  using CPlavexFilterVRX::GetBitsPerComponent;
  // Asks with no sources, so the answer can come only from the engine settings. A result of 0
  // means that the settings have no output colour space; -1 would show that the call wrote
  // nothing, since its error is not passed on.
  long FilteredColorSpace() const {
    long cs = -1;
    zrtest::Failed(GetFilteredColorSpace(nullptr, 0, &cs));
    return cs;
  }
  // Counts conversions, not tile locks. A count of 0 after reading the whole image shows that the
  // pixels came past the filter's own tile work, and an unchanged count shows that finished tiles
  // were used again.
  int tiles = 0;

 protected:
  // Counts before handing over to the base class, so a tile whose conversion fails is counted as
  // well.
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override {
    ++tiles;
    return CPlavexFilterVRX::ProcessTile(tile, info);
  }
};

// Records colour-space changes with their records.
class ColorSpaceRecorder : public zrtest::NotifyRecorder {
 public:
  // Copies the record, because data merely points at something the sender holds, such as a local
  // variable. The call then goes on to the base class, so entries lists the colour-space
  // notifications together with the others.
  IPlavexError* PlavexNotify(const IPlavexDataSource* source, long code, void* data) override {
    if (code == IPlavexDataDestination::kNotifyColorSpace && data)
      changes.push_back(*static_cast<IPlavexDataDestination::ChangeColorSpace*>(data));
    return NotifyRecorder::PlavexNotify(source, code, data);
  }
  std::vector<IPlavexDataDestination::ChangeColorSpace> changes;
};

// The parameter is the tile size. The shared image is a little larger than one tile each way, so
// that the tests also meet partial tiles: at 16 it is 25 by 19 pixels, which makes two by two
// tiles with a last column 9 wide and a last row 3 high.
class VrxFilterTest : public testing::TestWithParam<long> {
 protected:
  void SetUp() override {
    tileSize = GetParam();
    manager = zrtest::MakeManager(tileSize);
    ASSERT_NE(manager, nullptr);
    width = tileSize + 9;
    height = tileSize + 3;
    rgb8 = vrxtest::MakePatternImage(manager, width, height, plavex::kCsRgb8);
    ASSERT_NE(rgb8, nullptr);
  }
  // Images a test puts into the list are destroyed here, so the test must not destroy them itself.
  // rgb8 is kept outside the list and must not be added to it, or it would be destroyed twice. The
  // manager is released last.
  void TearDown() override {
    for (IPlavexImage* i : images) i->Destroy();
    if (rgb8) rgb8->Destroy();
    if (manager) manager->Release();
  }
  // A settings object for source -> destination at the given bits.
  static void Configure(CPlavexFilterVRXEngine* engine, const char* source, const char* destination, long in,
                        long out) {
    // A gtest ASSERT needs a function returning void, and when it fails it leaves this helper, not
    // the test that called it.
    ASSERT_FALSE(Failed(engine->SetProfiles(Profile(source), Profile(destination))));
    engine->SetBitsPerComponent(false, in);
    engine->SetBitsPerComponent(true, out);
  }
  // Works on an image and on a filter alike. Reading a filter makes it convert the tiles that it
  // does not hold yet, so this call is also what drives the tile counter.
  std::vector<uint8_t> Pixels(const IPlavexDataSource* s) {
    long rowBytes = 0;
    return zrtest::ReadImage(s, &rowBytes);
  }
  // The engine's C interface on the whole image.
  std::vector<uint8_t> Reference(vrxtest::EngineCall call, const IPlavexDataSource* in, long inSpace,
                                 long outSpace) {
    // The call is taken by value, so the colour spaces set here do not reach the caller's copy and
    // a test can go on adding settings to it. The bit depths are not derived from the spaces: a
    // test with 16-bit pixels must set inBits or outBits itself.
    call.inColorSpace = inSpace;
    call.outColorSpace = outSpace;
    std::vector<uint8_t> out;
    // EXPECT and not ASSERT, since this function returns a value. After a failure the caller still
    // gets the vector and its own comparison runs.
    EXPECT_EQ(vrxtest::ConvertRows(call, Pixels(in), width, height, &out), 0);
    return out;
  }

  long tileSize = 0, width = 0, height = 0;
  IPlavexManager* manager = nullptr;
  IPlavexImage* rgb8 = nullptr;
  std::vector<IPlavexImage*> images;
};

TEST_P(VrxFilterTest, PassesThroughWhenNothingIsToBeConverted) {
  CountingVRX vrx(manager);
  EXPECT_TRUE(vrx.IsPassThrough());  // no engine
  // Without an engine there is no output colour space to name, which is reported as 0 and not as
  // an error.
  EXPECT_EQ(vrx.FilteredColorSpace(), 0);
  ASSERT_FALSE(Failed(PlavexDataConnect(rgb8, &vrx)));
  EXPECT_EQ(Pixels(&vrx), Pixels(rgb8));

  zrtest::TempFolder folder;
  const std::string copy =
      folder.Write("Adobe copy.icm", vrxtest::ReadFileBytes(vrxtest::ProfilePath("ZRAdobe.icm")));
  // The same filter goes through these cases one after the other, so they also check that nothing
  // of one engine's decision is carried over to the next. Equal paths alone are not enough: the
  // bits on both sides must agree too.
  const struct {
    const char* name;
    PlavexFile source, destination;
    long in, out;
    bool passThrough;
  } kCases[] = {
      {"same path, same bits", Profile("ZRsRGB.icm"), Profile("ZRsRGB.icm"), 8, 8, true},
      {"equivalent profiles", Profile("ZRAdobe.icm"), PlavexFile(copy.c_str()), 8, 8, true},
      // Paths that differ in case are compared as profiles, and sRGB's tone
      // curve is no single gamma.
      {"sRGB named in other case", Profile("ZRsRGB.icm"), Profile("ZRSRGB.ICM"), 8, 8, false},
      {"same path, other bits", Profile("ZRsRGB.icm"), Profile("ZRsRGB.icm"), 8, 16, false},
      {"different profiles", Profile("ZRsRGB.icm"), Profile("ZRAdobe.icm"), 8, 8, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CPlavexFilterVRXEngine engine;
    ASSERT_FALSE(Failed(engine.SetProfiles(c.source, c.destination)));
    engine.SetBitsPerComponent(false, c.in);
    engine.SetBitsPerComponent(true, c.out);
    ASSERT_FALSE(Failed(vrx.SetVRXEngine(&engine, false)));
    EXPECT_EQ(vrx.IsPassThrough(), c.passThrough);
    // The counter still holds the tiles of earlier cases, so it is cleared before the read that is
    // to be judged.
    vrx.tiles = 0;
    const std::vector<uint8_t> out = Pixels(&vrx);
    if (c.passThrough) {
      EXPECT_EQ(out, Pixels(rgb8));
      EXPECT_EQ(vrx.tiles, 0);
    } else {
      EXPECT_GT(vrx.tiles, 0);
    }
    // The engine is a local of this loop pass, so it is detached before it goes out of scope. The
    // filter must fall back to passing through at once.
    ASSERT_FALSE(Failed(vrx.SetVRXEngine(nullptr, false)));
    EXPECT_TRUE(vrx.IsPassThrough());
  }
}

// The pass-through decision follows later changes of a shared engine.
TEST_P(VrxFilterTest, FollowsChangesOfTheAttachedEngine) {
  CPlavexFilterVRXEngine engine;
  Configure(&engine, "ZRsRGB.icm", "ZRsRGB.icm", 8, 8);
  CountingVRX vrx(manager);
  ASSERT_FALSE(Failed(vrx.SetVRXEngine(&engine, false)));
  ASSERT_FALSE(Failed(PlavexDataConnect(rgb8, &vrx)));
  EXPECT_TRUE(vrx.IsPassThrough());
  EXPECT_EQ(Pixels(&vrx), Pixels(rgb8));

  // The engine is changed directly and the filter is not told. Its next answer must already be
  // different, so the decision cannot be one stored when the engine was attached.
  ASSERT_FALSE(Failed(engine.SetProfiles(Profile("ZRsRGB.icm"), Profile("ZRAdobe.icm"))));
  EXPECT_FALSE(vrx.IsPassThrough());
  vrxtest::EngineCall call;
  call.source = vrxtest::ProfilePath("ZRsRGB.icm");
  call.destination = vrxtest::ProfilePath("ZRAdobe.icm");
  EXPECT_EQ(Pixels(&vrx), Reference(call, rgb8, plavex::kCsRgb8, plavex::kCsRgb8));

  // Only a real change makes tiles again.
  const int tiles = vrx.tiles;
  // The same two files, spelled otherwise. The engine treats this as no change, and intent 0 below
  // is the value already set, so the tiles made before must still count as valid.
  ASSERT_FALSE(Failed(engine.SetProfiles(PlavexFile(vrxtest::LibraryProfilePath("zrsrgb.ICM").c_str()),
                                         PlavexFile(vrxtest::LibraryProfilePath("ZRADOBE.icm").c_str()))));
  engine.SetRenderingIntent(0);
  EXPECT_EQ(Pixels(&vrx), Reference(call, rgb8, plavex::kCsRgb8, plavex::kCsRgb8));
  // Equal pixels would not be enough here: a filter that converted everything again would give
  // them too. The unchanged counter is what shows that the finished tiles were kept.
  EXPECT_EQ(vrx.tiles, tiles);
  // The counterpart to the step above: a new intent makes the finished tiles stale, so the counter
  // has to rise and the reference needs the same intent.
  engine.SetRenderingIntent(1);
  call.intent = 1;
  EXPECT_EQ(Pixels(&vrx), Reference(call, rgb8, plavex::kCsRgb8, plavex::kCsRgb8));
  EXPECT_GT(vrx.tiles, tiles);

  // An equivalent pair passes through; a pair that then cannot be read
  // does not, and its tiles fail.
  zrtest::TempFolder folder;
  const std::string copy =
      folder.Write("Adobe copy.icm", vrxtest::ReadFileBytes(vrxtest::ProfilePath("ZRAdobe.icm")));
  // The copy has the same bytes under another path, so the path comparison fails and the
  // comparison of the profiles' contents decides.
  ASSERT_FALSE(Failed(engine.SetProfiles(Profile("ZRAdobe.icm"), PlavexFile(copy.c_str()))));
  EXPECT_TRUE(vrx.IsPassThrough());
  // SetProfiles reports the missing file but keeps the new paths. The verdict for the pair before
  // must be dropped with them, or the filter would go on handing out unconverted pixels.
  EXPECT_TRUE(Failed(engine.SetProfiles(Profile("ZRAdobe.icm"), PlavexFile(folder.File("gone.icm").c_str()))));
  EXPECT_FALSE(vrx.IsPassThrough());
  void* data = nullptr;
  // The error of the file itself comes through the tile lock unchanged, so a caller can tell a
  // missing profile from a failed conversion.
  EXPECT_EQ(ErrorCode(vrx.LockTile(&data, 0, 0, nullptr)), ENOENT);
}

// The library names its profiles with Windows separators and in its own
// case; the conversion is the same.
TEST_P(VrxFilterTest, ConvertsWithTheLibrarysOwnProfileNames) {
  CPlavexFilterVRXEngine engine;
  ASSERT_FALSE(Failed(engine.SetProfiles(PlavexFile(vrxtest::LibraryProfilePath("zrsrgb.ICM").c_str()),
                                         PlavexFile(vrxtest::LibraryProfilePath("ZRNTSC.icm").c_str()))));
  engine.SetBitsPerComponent(false, 8);
  engine.SetBitsPerComponent(true, 16);
  CPlavexFilterVRX vrx(manager);
  ASSERT_FALSE(Failed(vrx.SetVRXEngine(&engine, false)));
  ASSERT_FALSE(Failed(PlavexDataConnect(rgb8, &vrx)));
  vrxtest::EngineCall call;
  call.source = vrxtest::ProfilePath("ZRsRGB.icm");
  call.destination = vrxtest::ProfilePath("ZRNTSC.icm");
  // The engine above writes 16 bits per component, so the reference must too; the input stays at 8
  // bits.
  call.outBits = 16;
  EXPECT_EQ(Pixels(&vrx), Reference(call, rgb8, plavex::kCsRgb8, plavex::kCsRgb16));
}

// The engine may be deleted while a filter still uses it. Its destructor sets its holders to null,
// so the filter finds no engine, instead of a dangling pointer, and passes its source through.
TEST_P(VrxFilterTest, EngineDestroyedFirstLeavesTheFilterWithout) {
  CPlavexFilterVRXEngine* engine = new CPlavexFilterVRXEngine;
  Configure(engine, "ZRsRGB.icm", "ZRAdobe.icm", 8, 8);
  CountingVRX vrx(manager);
  ASSERT_FALSE(Failed(vrx.SetVRXEngine(engine, false)));
  ASSERT_FALSE(Failed(PlavexDataConnect(rgb8, &vrx)));
  EXPECT_EQ(engine->GetUserCount(), 1);
  EXPECT_EQ(engine->GetUser(0), &vrx);
  // Makes sure that the filter really converts at first; otherwise equal pixels after the deletion
  // would prove nothing.
  EXPECT_NE(Pixels(&vrx), Pixels(rgb8));
  delete engine;
  EXPECT_EQ(vrx.GetVRXEngine(), nullptr);
  EXPECT_TRUE(vrx.IsPassThrough());
  EXPECT_EQ(Pixels(&vrx), Pixels(rgb8));
}

// A conversion that cannot be made fails the tile lock; nothing is handed on
// as converted.
TEST_P(VrxFilterTest, ConversionsThatCannotBeMadeFailTheLock) {
  zrtest::TempFolder folder;
  const std::string missing = folder.File("gone.icm");
  // Zero bytes with just enough of an ICC header to be taken for an RGB profile: bytes 16 to 23
  // hold the data colour space and the connection space, and the big-endian tag count at bytes 128
  // to 131 becomes 1. The one table entry stays zero, so it leads to no usable data.
  std::vector<uint8_t> junk(400, 0);
  const char header[] = "RGB XYZ ";
  // Eight characters are copied, without the terminating null of the array.
  std::memcpy(junk.data() + 16, header, 8);
  junk[128 + 3] = 1;  // one tag pointing nowhere
  const std::string bad = folder.Write("junk.icm", junk);
  IPlavexImage* cmyk8 = vrxtest::MakePatternImage(manager, width, height, plavex::kCsCmyk8);
  images.push_back(cmyk8);

  // The domain tells who refused: the errno domain for files that cannot be opened, the engine's
  // domain for what the engine rejects, and 0 with kPlavexErrColorSpace for pixels or outputs that
  // do not fit the profiles. A code of -1 asks only for a code other than 0.
  const struct {
    const char* name;
    std::string source, destination;
    long in, out;
    IPlavexImage* image;
    long domain, code;
  } kCases[] = {
      {"missing source", missing, vrxtest::ProfilePath("ZRsRGB.icm"), 8, 8, rgb8, IPlavexError::kDomainErrno,
       ENOENT},
      {"missing destination", vrxtest::ProfilePath("ZRsRGB.icm"), missing, 8, 8, rgb8, IPlavexError::kDomainErrno,
       ENOENT},
      {"same missing file both sides", missing, missing, 8, 8, rgb8, IPlavexError::kDomainErrno, ENOENT},
      {"not a profile", bad, vrxtest::ProfilePath("ZRAdobe.icm"), 8, 8, rgb8,
       CPlavexFilterVRXEngine::kEngineDomain, -1},
      {"bits the engine refuses", vrxtest::ProfilePath("ZRsRGB.icm"), vrxtest::ProfilePath("ZRAdobe.icm"), 20, 8,
       rgb8, CPlavexFilterVRXEngine::kEngineDomain, 1},
      {"RGB pixels into a CMYK profile", vrxtest::ProfilePath("ZrCMYK.icm"), vrxtest::ProfilePath("ZRsRGB.icm"), 8,
       8, rgb8, 0, kPlavexErrColorSpace},
      {"CMYK pixels into an RGB profile", vrxtest::ProfilePath("ZRsRGB.icm"), vrxtest::ProfilePath("ZRAdobe.icm"), 8,
       8, cmyk8, 0, kPlavexErrColorSpace},
      {"no 16-bit CMYK output", vrxtest::ProfilePath("ZRsRGB.icm"), vrxtest::ProfilePath("ZrCMYK.icm"), 8, 16, rgb8,
       0, kPlavexErrColorSpace},
      {"no 8-bit Lab output", vrxtest::ProfilePath("ZRsRGB.icm"), vrxtest::ProfilePath("ZRLab.icm"), 8, 8, rgb8, 0,
       kPlavexErrColorSpace},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CPlavexFilterVRXEngine engine;
    // The result is left unchecked because some of these pairs already fail here. What counts is
    // that the filter reports the failure again when a tile is locked.
    Failed(engine.SetProfiles(PlavexFile(c.source.c_str()), PlavexFile(c.destination.c_str())));
    engine.SetBitsPerComponent(false, c.in);
    engine.SetBitsPerComponent(true, c.out);
    CountingVRX vrx(manager);
    ASSERT_FALSE(Failed(vrx.SetVRXEngine(&engine, false)));
    // Matters most for the case with one missing file on both sides: the paths and bits are equal,
    // yet an unreadable pair must not be taken for nothing to convert.
    EXPECT_FALSE(vrx.IsPassThrough());
    ASSERT_FALSE(Failed(PlavexDataConnect(c.image, &vrx)));
    // The tile stays invalid: a later lock tries again and fails again.
    for (int attempt = 0; attempt < 2; ++attempt) {
      void* data = nullptr;
      IPlavexError* err = vrx.LockTile(&data, 0, 0, nullptr);
      ASSERT_NE(err, nullptr) << "attempt " << attempt;
      EXPECT_EQ(err->GetDomain(), c.domain);
      if (c.code >= 0) EXPECT_EQ(err->GetCode(), c.code);
      else EXPECT_NE(err->GetCode(), 0);
      err->Release();
    }
    // The image belongs to the fixture and outlives the filter of this loop pass, so the link is
    // undone before the filter goes.
    PlavexDataDisconnect(c.image, &vrx);
  }
}

TEST_P(VrxFilterTest, OutputColourSpaceFollowsTheDestinationProfile) {
  // A colour space of 0 marks a pair of profile and depth without an output format: RGB at 12
  // bits, CMYK at 16 and Lab at 8. The filter is not connected to a source here, as the answer
  // depends on the engine alone.
  const struct {
    const char* destination;
    long bits;
    long colorSpace;
  } kCases[] = {
      {"ZRsRGB.icm", 8, plavex::kCsRgb8},    {"ZRsRGB.icm", 16, plavex::kCsRgb16},   {"ZRsRGB.icm", 12, 0},
      {"ZrCMYK.icm", 8, plavex::kCsCmyk8},    {"ZrCMYK.icm", 16, 0},            {"ZRGrayG22.icm", 8, plavex::kCsGrey8},
      {"ZRGrayG22.icm", 16, plavex::kCsGrey16}, {"ZRLab.icm", 16, plavex::kCsLab16},   {"ZRLab.icm", 8, 0},
      {"ZrLch2.icm", 16, plavex::kCsLch16},   {"ZrLch2.icm", 8, plavex::kCsLch8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.destination) + " " + std::to_string(c.bits));
    CPlavexFilterVRXEngine engine;
    Configure(&engine, "ZRsRGB.icm", c.destination, 8, c.bits);
    CountingVRX vrx(manager);
    ASSERT_FALSE(Failed(vrx.SetVRXEngine(&engine, false)));
    EXPECT_EQ(vrx.FilteredColorSpace(), c.colorSpace);
  }
  // The reverse direction, from colour space to engine bits. CMYK at 16 bits and Lab at 8 give 0
  // although their names carry a depth, which agrees with the missing outputs in the table above.
  const struct {
    long colorSpace, bits;
  } kBits[] = {{plavex::kCsGrey8, 8},
               {plavex::kCsRgb8, 8},
               {plavex::kCsLch8, 8},
               {plavex::kCsBgr8, 8},
               {plavex::kCsCmyk8, 8},
               {plavex::kCsGrey16, 16},
               {plavex::kCsRgb16, 16},
               {plavex::kCsLch16, 16},
               {plavex::kCsLab16, 16},
               {plavex::kCsYcc16, 16},
               {plavex::kCsCmyk16, 0},
               {plavex::kCsLab8, 0},
               {0, 0}};
  for (const auto& b : kBits) EXPECT_EQ(CountingVRX::GetBitsPerComponent(b.colorSpace), b.bits) << b.colorSpace;
}

TEST_P(VrxFilterTest, SetVRXEngineNotifiesTheColourSpaceChange) {
  // Both engines are declared before the filter, so they are destroyed after it.
  CPlavexFilterVRXEngine toGrey, toRgb16;
  Configure(&toGrey, "ZRsRGB.icm", "ZRGrayG22.icm", 8, 8);
  Configure(&toRgb16, "ZRsRGB.icm", "ZRAdobe.icm", 8, 16);
  CPlavexFilterVRX vrx(manager);
  ColorSpaceRecorder downstream;
  ASSERT_FALSE(Failed(PlavexDataConnect(rgb8, &vrx)));
  ASSERT_FALSE(Failed(PlavexDataConnect(&vrx, &downstream)));

  // No engine before: the old colour space counts as 0.
  ASSERT_FALSE(Failed(vrx.SetVRXEngine(&toGrey, true)));
  ASSERT_EQ(downstream.changes.size(), 1u);
  EXPECT_EQ(downstream.changes[0].oldColorSpace, 0);
  EXPECT_EQ(downstream.changes[0].newColorSpace, plavex::kCsGrey8);
  ASSERT_FALSE(Failed(vrx.SetVRXEngine(&toRgb16, true)));
  ASSERT_EQ(downstream.changes.size(), 2u);
  EXPECT_EQ(downstream.changes[1].oldColorSpace, plavex::kCsGrey8);
  EXPECT_EQ(downstream.changes[1].newColorSpace, plavex::kCsRgb16);
  // Attaching another engine must also let go of the former one, or that engine would go on
  // counting a user it no longer has.
  EXPECT_EQ(toGrey.GetUserCount(), 0);
  EXPECT_EQ(toRgb16.GetUserCount(), 1);
  // Even an unchanged engine is announced.
  ASSERT_FALSE(Failed(vrx.SetVRXEngine(&toRgb16, true)));
  EXPECT_EQ(downstream.changes.size(), 3u);
  // Attaching the same engine again must not register the filter twice.
  EXPECT_EQ(toRgb16.GetUserCount(), 1);
  // Detaching announces nothing.
  const size_t before = downstream.entries.size();
  ASSERT_FALSE(Failed(vrx.SetVRXEngine(nullptr, true)));
  // Compares the full list of entries and not just the colour-space changes, so a data
  // notification would be noticed as well.
  EXPECT_EQ(downstream.entries.size(), before);
  EXPECT_EQ(toRgb16.GetUserCount(), 0);
  EXPECT_EQ(toRgb16.GetHolderCount(), 0);
  PlavexDataDisconnect(&vrx, &downstream);
}

// The filter's output colour space is set by its engine, so a change upstream does not alter it.
// Downstream must therefore hear of changed data over the whole image, not of a changed colour
// space, and the filter's content ID must move so that old tiles are not used again.
TEST_P(VrxFilterTest, UpstreamColourSpaceChangeReachesDownstreamAsChangedPixels) {
  CPlavexFilterVRXEngine engine;
  Configure(&engine, "ZRsRGB.icm", "ZRAdobe.icm", 8, 8);
  CPlavexFilterVRX vrx(manager);
  zrtest::NotifyRecorder downstream;
  ASSERT_FALSE(Failed(vrx.SetVRXEngine(&engine, false)));
  ASSERT_FALSE(Failed(PlavexDataConnect(rgb8, &vrx)));
  ASSERT_FALSE(Failed(PlavexDataConnect(&vrx, &downstream)));
  const long id = vrx.GetContentID();
  // Old and new space are the same here: the notification itself has to have the effect, whatever
  // the record says.
  IPlavexDataDestination::ChangeColorSpace change = {plavex::kCsRgb8, plavex::kCsRgb8};
  ASSERT_FALSE(Failed(PlavexSendDataNotification(rgb8, IPlavexDataDestination::kNotifyColorSpace, &change)));
  EXPECT_NE(vrx.GetContentID(), id);
  // Exactly one entry: the colour-space notification is replaced, not passed on in addition.
  ASSERT_EQ(downstream.entries.size(), 1u);
  EXPECT_EQ(downstream.entries[0].code, IPlavexDataDestination::kNotifyData);
  EXPECT_TRUE(CPlavexRect(downstream.entries[0].rect) == CPlavexRect(0, 0, width, height));
  PlavexDataDisconnect(&vrx, &downstream);
}

// Lookup tables: stored, reported, compared, and applied as the engine's
// user curves.
TEST_P(VrxFilterTest, LookupTables) {
  // A table has two to the power of its size argument entries: 256 for size 8 and 1024 for size
  // 10.
  std::vector<unsigned short> invert(256), gamma(256), ramp(1024);
  for (int i = 0; i < 256; ++i) {
    invert[i] = static_cast<unsigned short>(255 - i);
    // The ends stay at 0 and 255 while the middle is raised: 128 becomes 169.
    gamma[i] = static_cast<unsigned short>(std::lround(255.0 * std::pow(i / 255.0, 0.6)));
  }
  // The last entry is 1023 * 64 = 65472, which still fits 16 bits.
  for (int i = 0; i < 1024; ++i) ramp[i] = static_cast<unsigned short>(i * 64);
  // Four slots although three are used, because the loop that fills the reference call below
  // copies four.
  const unsigned short* tables[4] = {invert.data(), gamma.data(), invert.data(), nullptr};

  CPlavexFilterVRXEngine engine;
  // The same profile and bits on both sides, so without tables the filter passes through and
  // whatever it converts later is due to the tables alone.
  Configure(&engine, "ZRsRGB.icm", "ZRsRGB.icm", 8, 8);
  CountingVRX vrx(manager);
  zrtest::NotifyRecorder downstream;
  ASSERT_FALSE(Failed(vrx.SetVRXEngine(&engine, false)));
  ASSERT_FALSE(Failed(PlavexDataConnect(rgb8, &vrx)));
  ASSERT_FALSE(Failed(PlavexDataConnect(&vrx, &downstream)));
  EXPECT_TRUE(vrx.IsPassThrough());

  // The arguments choose the input set, chained with the profile's own curves, with 256 entries of
  // 8 bits for three components. The last one asks for a notification.
  ASSERT_FALSE(Failed(vrx.SetLUT(false, true, tables, 8, 8, 3, true)));
  EXPECT_FALSE(vrx.IsPassThrough());
  ASSERT_EQ(downstream.entries.size(), 1u);
  EXPECT_EQ(downstream.entries[0].code, IPlavexDataDestination::kNotifyData);
  EXPECT_TRUE(CPlavexRect(downstream.entries[0].rect) == CPlavexRect(0, 0, width, height));
  bool chain = false;
  long bits = 0, outBits = 0, count = 0;
  vrx.GetLUTInfo(false, &chain, &bits, &outBits, &count);
  EXPECT_TRUE(chain);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(outBits, 8);
  EXPECT_EQ(count, 3);
  // The output set has not been given, so it must report itself as empty: setting one side may not
  // touch the other.
  vrx.GetLUTInfo(true, &chain, &bits, &outBits, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(bits, 0);
  std::vector<unsigned short> back0(256), back1(256), back2(256);
  unsigned short* const out[3] = {back0.data(), back1.data(), back2.data()};
  vrx.GetLUT(false, out, 8, 8, 3);
  EXPECT_EQ(back0, invert);
  EXPECT_EQ(back1, gamma);
  EXPECT_EQ(back2, invert);

  // The same set again: no new configuration, no notification.
  const long id = vrx.GetContentID();
  // A set equal to the stored one must leave the content ID alone, since a new ID would make
  // finished tiles worthless.
  ASSERT_FALSE(Failed(vrx.SetLUT(false, true, tables, 8, 8, 3, true)));
  EXPECT_EQ(vrx.GetContentID(), id);
  EXPECT_EQ(downstream.entries.size(), 1u);

  // Applied like the engine's own chained input curves.
  vrxtest::EngineCall call;
  call.source = call.destination = vrxtest::ProfilePath("ZRsRGB.icm");
  call.inLog2 = 8;
  call.inCurveBits = 8;
  for (int i = 0; i < 4; ++i) call.inTables[i] = tables[i];
  const std::vector<uint8_t> ref = Reference(call, rgb8, plavex::kCsRgb8, plavex::kCsRgb8);
  EXPECT_EQ(Pixels(&vrx), ref);
  // Guards the comparison before it: if the tables had no effect, both sides could agree without
  // showing anything.
  EXPECT_NE(ref, Pixels(rgb8));

  // An output set that replaces the profile's curves, with more entries.
  const unsigned short* outTables[4] = {ramp.data(), ramp.data(), ramp.data(), ramp.data()};
  // The input set stays in force, which is why the reference call is extended and not started
  // anew. The curves have 1024 entries of 16 bits, though the pixels have 8 bits.
  ASSERT_FALSE(Failed(vrx.SetLUT(true, false, outTables, 10, 16, 4, false)));
  call.outChain = false;
  call.outLog2 = 10;
  call.outCurveBits = 16;
  for (int i = 0; i < 4; ++i) call.outTables[i] = outTables[i];
  EXPECT_EQ(Pixels(&vrx), Reference(call, rgb8, plavex::kCsRgb8, plavex::kCsRgb8));

  // Sizes the engine cannot take are refused and change nothing.
  const long before = vrx.GetContentID();
  // The size is an exponent, so 17 would mean 131072 entries, and 40 is more than a 32-bit shift
  // could express.
  for (long b : {-1L, 17L, 40L})
    EXPECT_EQ(ErrorCode(vrx.SetLUT(false, true, tables, b, 8, 3, false)), kPlavexErrParameter) << b;
  EXPECT_EQ(ErrorCode(vrx.SetLUT(false, true, tables, 8, 17, 3, false)), kPlavexErrParameter);
  // The five tables asked for are more than the four that a set has room for; the check has to
  // come before the array is read.
  EXPECT_EQ(ErrorCode(vrx.SetLUT(false, true, tables, 8, 8, 5, false)), kPlavexErrParameter);
  EXPECT_EQ(vrx.GetContentID(), before);
  vrx.GetLUTInfo(false, nullptr, &bits, nullptr, &count);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(count, 3);

  // Null tables empty the sets; with equal paths the filter passes through.
  ASSERT_FALSE(Failed(vrx.SetLUT(false, true, nullptr, 8, 8, 3, false)));
  // The input set is gone but the output set is still there, and one set is enough to keep the
  // filter converting.
  EXPECT_FALSE(vrx.IsPassThrough());
  ASSERT_FALSE(Failed(vrx.SetLUT(true, true, nullptr, 10, 16, 4, false)));
  // The sizes passed along with the null tables are not stored: the set reports 0 for them, not 8.
  vrx.GetLUTInfo(false, nullptr, &bits, &outBits, &count);
  EXPECT_EQ(bits, 0);
  EXPECT_EQ(outBits, 0);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(vrx.IsPassThrough());
  EXPECT_EQ(Pixels(&vrx), Pixels(rgb8));
  PlavexDataDisconnect(&vrx, &downstream);
}

// Two filters with different tables share one engine: each conversion sets
// the engine up for the filter that converts.
TEST_P(VrxFilterTest, FiltersSharingAnEngineKeepTheirOwnTables) {
  std::vector<unsigned short> invert(256);
  for (int i = 0; i < 256; ++i) invert[i] = static_cast<unsigned short>(255 - i);
  const unsigned short* tables[4] = {invert.data(), invert.data(), invert.data(), nullptr};
  CPlavexFilterVRXEngine engine;
  Configure(&engine, "ZRsRGB.icm", "ZRAdobe.icm", 8, 8);
  CPlavexFilterVRX plain(manager), inverted(manager);
  ASSERT_FALSE(Failed(plain.SetVRXEngine(&engine, false)));
  ASSERT_FALSE(Failed(inverted.SetVRXEngine(&engine, false)));
  // False for chaining: these curves take the place of the profile's input curves, so the
  // reference below sets inChain to false as well.
  ASSERT_FALSE(Failed(inverted.SetLUT(false, false, tables, 8, 8, 3, false)));
  EXPECT_EQ(engine.GetUserCount(), 2);
  ASSERT_FALSE(Failed(PlavexDataConnect(rgb8, &plain)));
  ASSERT_FALSE(Failed(PlavexDataConnect(rgb8, &inverted)));

  vrxtest::EngineCall call;
  call.source = vrxtest::ProfilePath("ZRsRGB.icm");
  call.destination = vrxtest::ProfilePath("ZRAdobe.icm");
  // Made before the tables are entered into the call, so one call object serves for both
  // references.
  const std::vector<uint8_t> plainRef = Reference(call, rgb8, plavex::kCsRgb8, plavex::kCsRgb8);
  call.inChain = false;
  call.inLog2 = 8;
  call.inCurveBits = 8;
  for (int i = 0; i < 4; ++i) call.inTables[i] = tables[i];
  const std::vector<uint8_t> invertedRef = Reference(call, rgb8, plavex::kCsRgb8, plavex::kCsRgb8);
  // The two results must differ, or a filter converting with the other one's tables would go
  // unnoticed.
  ASSERT_NE(plainRef, invertedRef);

  // Tile by tile in turn, so that the engine changes hands at every tile.
  long columns = (width + tileSize - 1) / tileSize, rows = (height + tileSize - 1) / tileSize;
  // Both tile counts are rounded up to take in the partial tiles: at tile size 16, (25 + 15) / 16
  // = 2 columns and (19 + 15) / 16 = 2 rows. The engine thus changes between the filters through
  // four tiles each.
  for (long r = 0; r < rows; ++r) {
    for (long c = 0; c < columns; ++c) {
      for (CPlavexFilterVRX* f : {&plain, &inverted}) {
        void* data = nullptr;
        ASSERT_FALSE(Failed(f->LockTile(&data, c, r, nullptr)));
        // Each lock is paired with an unlock before the other filter takes its turn; the pixels
        // are compared afterwards.
        ASSERT_FALSE(Failed(f->UnlockTile(c, r)));
      }
    }
  }
  EXPECT_EQ(Pixels(&plain), plainRef);
  EXPECT_EQ(Pixels(&inverted), invertedRef);
}

// Eager processing converts into a destination image with the sources it is
// given, as on demand.
TEST_P(VrxFilterTest, EagerProcessingConvertsIntoTheDestination) {
  IPlavexImage* cmyk16 = vrxtest::MakePatternImage(manager, width, height, plavex::kCsCmyk16);
  ASSERT_NE(cmyk16, nullptr);
  images.push_back(cmyk16);
  IPlavexImage* destination = nullptr;
  ASSERT_FALSE(Failed(manager->CreateImage(&destination, IPlavexImage::kUsagePlain)));
  // The destination is handed to the fixture too, so it is destroyed in TearDown before the
  // manager is released.
  images.push_back(destination);
  CPlavexFilterVRXEngine engine;
  Configure(&engine, "ZrCMYK.icm", "ZRsRGB.icm", 16, 8);
  CPlavexFilterVRX vrx(manager);
  ASSERT_FALSE(Failed(vrx.SetVRXEngine(&engine, false)));
  // The filter is not connected to anything here: its source comes in through this array and its
  // output goes to the image passed beside it.
  const IPlavexDataSource* sources[1] = {cmyk16};
  ASSERT_FALSE(Failed(vrx.Process(sources, 1, destination)));
  vrxtest::EngineCall call;
  call.source = vrxtest::ProfilePath("ZrCMYK.icm");
  call.destination = vrxtest::ProfilePath("ZRsRGB.icm");
  // The source pixels have 16 bits per component, as set in the engine above, while the output
  // stays at 8.
  call.inBits = 16;
  EXPECT_EQ(Pixels(destination), Reference(call, cmyk16, plavex::kCsCmyk16, plavex::kCsRgb8));
}

// Each test runs with both tile sizes; as the image grows with the tile, it is cut into two by two
// tiles in either case.
INSTANTIATE_TEST_SUITE_P(TileSizes, VrxFilterTest, testing::Values(16L, 256L));

}  // namespace
