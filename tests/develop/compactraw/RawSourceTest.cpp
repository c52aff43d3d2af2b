// The compact cameras' raw source: binding and refusals, the processing
// record's white balance, parameters and notifications, progress, the
// conversion through the signal-processing module and its loading.
#include <gtest/gtest.h>

#include <memory>

#include "develop/compactraw/CProcessRawVendor1.h"
#include "develop/compactraw/CZrSigProcModule.h"
#include "develop/compactraw/ZrWidenSamples.h"
#include "support/framework/NotifyRecorder.h"
#include "tests/develop/compactraw/CompactSourceFixture.h"

using namespace compacttest;
using zrtest::ErrorCode;
using zrtest::Failed;

namespace {

// Creates the manager with the holder and releases it with it, so a test that stops at a failed
// ASSERT still gives it up. The null check covers a MakeManager that returned nothing.
struct ManagerHolder {
  IPlavexManager* manager = zrtest::MakeManager(64);
  ~ManagerHolder() {
    if (manager) manager->Release();
  }
};

// Takes over the caller's reference and releases it at scope end. MakeStore returns null when the
// store cannot be created, hence the check.
struct StoreHolder {
  CZrImageInfo* store;
  explicit StoreHolder(CZrImageInfo* s) : store(s) {}
  ~StoreHolder() {
    if (store) store->Release();
  }
};

// Ends a source through its own Destroy instead of delete, so SourcePtr can hold it.
struct SourceDeleter {
  void operator()(CProcessRawVendor1* s) const { s->Destroy(); }
};
using SourcePtr = std::unique_ptr<CProcessRawVendor1, SourceDeleter>;

// A flat field with a few patches and ramps, every sum within 12 bits.
std::array<uint16_t, 3> Patches(long x, long y) {
  // Three vertical bands: flat up to column 23, a red ramp with green falling by row up to column
  // 47, then blue rising by row. At x = 47, y = 0 the colours are 1040, 2000 and 700; even all
  // three together make 3740, below the 12-bit limit of 4095.
  if (x < 24) return {300, 900, 1500};
  if (x < 48) return {static_cast<uint16_t>(100 + 20 * x), static_cast<uint16_t>(2000 - 10 * y), 700};
  return {1800, 200, static_cast<uint16_t>(50 + 15 * y)};
}

// Binds sources to synthetic mosaics and keeps what is needed to work out the expected picture
// separately. Sources are locals of the test body, so they are gone before the fixture's store,
// file and manager are torn down.
class RawSource : public ::testing::Test {
 protected:
  // A source bound to a mosaic of width x height from field.
  SourcePtr Bound(long width, long height, const RgbField& field = Patches,
                  const std::vector<uint8_t>& record = ProcessingRecord()) {
    // The samples stay in the fixture because Reference converts them again. A second call to
    // Bound replaces both samples and store, so Reference then follows the newer mosaic.
    samples = MosaicFromField(width, height, field);
    store.reset(MakeStore(ComplementaryPattern(), record));
    SourcePtr source(new CProcessRawVendor1(m.manager));
    IPlavexImage* mosaic = MakeMosaic(m.manager, width, height, samples);
    EXPECT_NE(mosaic, nullptr);
    // The mosaic is handed over here and not destroyed by the fixture. A test that wants to
    // destroy its mosaic itself calls SetOwnsMosaic(false) first.
    EXPECT_EQ(0, ErrorCode(source->SetSource(&file, store.get(), mosaic)));
    return source;
  }
  // Sets all six parameters and asks for a notification. The list must hold exactly six values,
  // because they are copied into p, which has room for six and no initial values. Index 2 is the
  // sharpening code, 3 the tone code, 4 the exposure and 5 the saturation.
  static void SetParameters(CProcessRawVendor1* s, std::initializer_list<unsigned long> values) {
    unsigned long p[6];
    std::copy(values.begin(), values.end(), p);
    EXPECT_EQ(0, ErrorCode(s->SetParameters(p, true)));
  }
  // Builds the expected output without the raw source: the module is run directly on the fixture's
  // samples and its 12-bit result is widened. It matches a source only if p and record equal what
  // that source currently holds.
  std::vector<uint16_t> Reference(long width, long height, const uint32_t p[6], const std::vector<uint8_t>& record) {
    return Widened(ConvertWithModule(samples, width, height, p, record));
  }

  struct StoreRelease {
    void operator()(CZrImageInfo* s) const { s->Release(); }
  };
  // Declared first so that it is destroyed last: members go in reverse order, and the store is
  // released while the manager still exists.
  ManagerHolder m;
  FakeFile file;
  std::unique_ptr<CZrImageInfo, StoreRelease> store;
  std::vector<uint16_t> samples;
};

TEST_F(RawSource, ReportsTheMosaicLessItsMarginsAsSixteenBitRgb) {
  SourcePtr s = Bound(2048, 1536, [](long, long) { return std::array<uint16_t, 3>{1, 2, 3}; });
  long w = 0, h = 0, cs = 0;
  ASSERT_FALSE(Failed(s->GetSize(&w, &h)));
  // Conversion takes 16 columns and 4 rows off the mosaic: 2048 - 16 = 2032 and 1536 - 4 = 1532.
  EXPECT_EQ(2032, w);
  EXPECT_EQ(1532, h);
  ASSERT_FALSE(Failed(s->GetColorSpace(&cs)));
  EXPECT_EQ(static_cast<long>(plavex::kCsRgb16), cs);
  EXPECT_EQ(0, ErrorCode(s->GetOutputSize(&w, &h)));
  EXPECT_EQ(2032, w);
  // Binding parses the file once, and the size and colour space queries above add no further
  // parse.
  EXPECT_EQ(1, file.parses);
}

TEST_F(RawSource, ConvertsWhatTheModuleGivesForTheSameMosaic) {
  const long w = 70, h = 40;
  SourcePtr s = Bound(w, h);
  SetParameters(s.get(), {128, 128, 0, 1, 300, 200});
  // The same six values as above, repeated because the module takes 32-bit values while the source
  // takes unsigned long. Change both together.
  const uint32_t p[6] = {128, 128, 0, 1, 300, 200};
  long ow = 0, oh = 0;
  EXPECT_EQ(Reference(w, h, p, ProcessingRecord()), ReadRgb16(s.get(), &ow, &oh));
  EXPECT_EQ(w - 16, ow);
  EXPECT_FALSE(s->IsDirty());
}

// With the linear tone and no sharpening the module gives the field back.
TEST_F(RawSource, LinearConversionReturnsTheFieldAwayFromTheEdges) {
  const struct {
    const char* name;
    RgbField field;
  } kFields[] = {
      {"flat", [](long, long) { return std::array<uint16_t, 3>{400, 1200, 2000}; }},
      {"ramps",
       [](long x, long y) {
         return std::array<uint16_t, 3>{static_cast<uint16_t>(10 * x), static_cast<uint16_t>(2000 - 7 * y),
                                        static_cast<uint16_t>(5 * x + 9 * y)};
       }},
  };
  for (const auto& f : kFields) {
    SCOPED_TRACE(f.name);
    const long w = 96, h = 60;
    // Exposure is in units of 1/256, so 256 keeps the field and 512 doubles it. The fields stay at
    // or below 2000 to leave room for this: doubled they reach 4000, still under 4095, so nothing
    // is clipped.
    for (unsigned long exposure : {256ul, 512ul}) {
      SourcePtr s = Bound(w, h, f.field);
      SetParameters(s.get(), {128, 128, kSigProcSharpNone, kSigProcToneLinear, exposure, 256});
      const std::vector<uint16_t> out = ReadRgb16(s.get());
      ASSERT_EQ(static_cast<size_t>((w - 16) * (h - 4) * 3), out.size());
      int worst = 0;
      for (long y = 0; y < h - 4; ++y) {
        for (long x = 0; x < w - 16; ++x) {
          // Output pixel (0, 0) lies at mosaic position (8, 2), half of the 16 columns and 4 rows
          // lost, so the field is sampled with that offset.
          const std::array<uint16_t, 3> c = f.field(x + 8, y + 2);
          for (int k = 0; k < 3; ++k) {
            const int want = c[k] * static_cast<int>(exposure / 256);
            // Shifting right by 4 undoes the widening, since v * 16 + (v >> 8) adds at most 15 to
            // v * 16. For example 2048 is widened to 32776, and 32776 >> 4 is 2048 again.
            const int got = out[(static_cast<size_t>(y) * (w - 16) + x) * 3 + k] >> 4;
            worst = std::max(worst, std::abs(got - want));
          }
        }
      }
      // One 12-bit step of rounding is allowed. Keeping the largest difference gives one failure
      // message per exposure instead of one per sample.
      EXPECT_LE(worst, 1) << "exposure " << exposure;
    }
  }
}

TEST_F(RawSource, EveryOtherCodeChangesTheOutput) {
  const long w = 64, h = 40;
  SourcePtr s = Bound(w, h);
  SetParameters(s.get(), {128, 128, kSigProcSharpNone, kSigProcToneLinear, 256, 256});
  const std::vector<uint16_t> plain = ReadRgb16(s.get());
  // The first four rows hold tone at 0 and vary sharpening, the last three hold sharpening at 1
  // and vary tone. Each result is compared with the plain picture, not with the other rows.
  // Sharpening 5 and tone 4 are left out because the module refuses them.
  const struct {
    uint32_t sharpening, tone;
  } kCodes[] = {{0, 0}, {2, 0}, {3, 0}, {4, 0}, {1, 1}, {1, 2}, {1, 3}};
  for (const auto& c : kCodes) {
    SetParameters(s.get(), {128, 128, c.sharpening, c.tone, 256, 256});
    EXPECT_NE(plain, ReadRgb16(s.get())) << "sharpening " << c.sharpening << ", tone " << c.tone;
  }
  SetParameters(s.get(), {128, 128, kSigProcSharpNone, kSigProcToneLinear, 256, 320});
  EXPECT_NE(plain, ReadRgb16(s.get())) << "saturation";
}

// What the module refuses comes back in its own domain; the conversion
// stays stale.
TEST_F(RawSource, RefusedCodesAreTheModulesError) {
  SourcePtr s = Bound(32, 8);
  for (std::initializer_list<unsigned long> p : {std::initializer_list<unsigned long>{128, 128, 5, 0, 256, 256},
                                                 std::initializer_list<unsigned long>{128, 128, 0, 4, 256, 256}}) {
    // Setting an unknown code succeeds. The source does not check it here; the refusal appears
    // when Process runs the module.
    SetParameters(s.get(), p);
    IPlavexError* err = s->Process();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(CProcessRawVendor1::kErrorDomain, err->GetDomain());
    EXPECT_EQ(2000, err->GetCode());
    // The error is released by hand because the test reads both its domain and its code.
    err->Release();
    EXPECT_TRUE(s->IsDirty());
  }
}

TEST(SignalProcessingModule, RefusesWhatItCannotConvert) {
  const uint32_t good[6] = {128, 128, 1, 0, 256, 256};
  const std::vector<uint8_t> record = ProcessingRecord();
  const std::vector<uint16_t> mosaic(40 * 12, 100);
  int32_t result = -1;
  EXPECT_FALSE(ConvertWithModule(mosaic, 40, 12, good, record, &result).empty());
  EXPECT_EQ(kSigProcDone, result);
  // The first two sizes leave no output: 16 columns less 16, and 4 rows less 4. The last two keep
  // the good size but use a sharpening code of 5 and a tone code of 4, each one past the highest
  // accepted.
  const struct {
    long width, height;
    uint32_t sharpening, tone;
  } kBad[] = {{16, 12, 1, 0}, {40, 4, 1, 0}, {40, 12, 5, 0}, {40, 12, 1, 4}};
  for (const auto& b : kBad) {
    const uint32_t p[6] = {128, 128, b.sharpening, b.tone, 256, 256};
    // Reset for each row, so the check below cannot pass on the result left by the row before.
    result = -1;
    std::vector<uint16_t> m(static_cast<size_t>(b.width) * b.height, 100);
    EXPECT_TRUE(ConvertWithModule(m, b.width, b.height, p, record, &result).empty());
    EXPECT_EQ(kSigProcBadArguments, result) << b.width << " x " << b.height;
  }
}

TEST(WidenSamples, TwelveBitsFillSixteen) {
  const uint16_t in[11] = {0, 1, 255, 256, 2048, 4094, 4095, 4096, 40000, 65535, 2048};
  uint16_t out[11];
  ZrWidenSamples(in, out, 11);
  // The top four bits are repeated at the bottom so that 4095 reaches full scale: 4095 * 16 + 15 =
  // 65535. Below 256 nothing is added (255 gives 4080), while 256 gives 4096 + 1 = 4097. Inputs
  // above 4095 are clamped first, so 4096 and 40000 also give 65535.
  const uint16_t want[11] = {0, 16, 4080, 4097, 32776, 65519, 65535, 65535, 65535, 65535, 32776};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(want[i], out[i]) << in[i];
  // The vector loop and the tail agree.
  std::vector<uint16_t> many(37);
  // The largest value is 36 * 1777 = 63972, which fits in 16 bits without wrapping. From i = 3
  // (5331) on, the inputs exceed 4095 and test the clamp.
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint16_t>(i * 1777);
  std::vector<uint16_t> wide(many.size());
  ZrWidenSamples(many.data(), wide.data(), many.size());
  for (size_t i = 0; i < many.size(); ++i) {
    const uint32_t v = many[i] > 4095 ? 4095 : many[i];
    EXPECT_EQ(v * 16 + (v >> 8), wide[i]);
  }
}

TEST_F(RawSource, WhiteBalanceModesWriteTheRecordsEntries) {
  SourcePtr s = Bound(32, 8);
  const std::vector<uint8_t> original(s->GetRecord(), s->GetRecord() + s->GetRecordSize());
  // Reads a 16-bit entry, low byte first. It fetches the record again on each call, so it sees
  // what the last SetWhiteBalance wrote.
  auto entry = [&](uint32_t offset) { return s->GetRecord()[offset] | (s->GetRecord()[offset + 1] << 8); };
  bool changed = false;
  ASSERT_EQ(0, ErrorCode(s->SetWhiteBalance(300, 200, 2, &changed)));
  EXPECT_TRUE(changed);
  // Mode 2 writes eight pairs, blue before red, each holding the gain less one: blue 200 is stored
  // as 199 and red 300 as 299. The first pair is at 296 and 298; the other seven start at 332 and
  // are 4 bytes apart, the last at 356 and 358.
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(199, entry(i == 0 ? 296 : 332 + 4 * (i - 1)));
    EXPECT_EQ(299, entry(i == 0 ? 298 : 334 + 4 * (i - 1)));
  }
  ASSERT_EQ(0, ErrorCode(s->SetWhiteBalance(300, 200, 1, &changed)));
  EXPECT_TRUE(changed);
  // Mode 1 stores the gains themselves in the pair at 332, not less one. The pair at 296 and the
  // last red entry at 358 still read one less than the gain.
  EXPECT_EQ(200, entry(332));
  EXPECT_EQ(300, entry(334));
  EXPECT_EQ(199, entry(296));
  EXPECT_EQ(299, entry(358));
  ASSERT_EQ(0, ErrorCode(s->SetWhiteBalance(300, 200, 1, &changed)));
  EXPECT_FALSE(changed);
  ASSERT_EQ(0, ErrorCode(s->SetWhiteBalance(300, 200, 0, &changed)));
  // Mode 0 must bring back the whole record, byte for byte, after both other modes have written to
  // it.
  EXPECT_EQ(original, std::vector<uint8_t>(s->GetRecord(), s->GetRecord() + s->GetRecordSize()));
}

TEST_F(RawSource, WhiteBalanceRefusesGainsOutsideTheEntries) {
  SourcePtr s = Bound(32, 8);
  // The accepted gains run from 1 to 65535, in either position, to suit 16-bit entries. Mode 2
  // stores the gain less one, so a gain of 0 would have no entry.
  const struct {
    long red, blue;
  } kBad[] = {{0, 100}, {100, 0}, {-5, 100}, {65536, 100}, {100, 70000}};
  for (const auto& b : kBad) EXPECT_EQ(1014, ErrorCode(s->SetWhiteBalance(b.red, b.blue, 2, nullptr))) << b.red;
  EXPECT_EQ(0, ErrorCode(s->SetWhiteBalance(65535, 1, 2, nullptr)));
  // Without a record there is nothing to write into.
  CProcessRawVendor1 unbound(m.manager);
  // The gains are valid here, so the refusal comes from the missing record alone. It has a
  // different code, 1007, from the 1014 for a bad gain.
  EXPECT_EQ(1007, ErrorCode(unbound.SetWhiteBalance(100, 100, 2, nullptr)));
}

// Each mode gives its own picture: the module takes its gains from the
// record.
TEST_F(RawSource, WhiteBalanceChangesThePictureWithEqualParameters) {
  SourcePtr s = Bound(40, 12);
  zrtest::NotifyRecorder recorder;
  ASSERT_EQ(0, ErrorCode(PlavexDataConnect(s.get(), &recorder)));
  // Reading converts the image, so the IsDirty check after the next call shows that the white
  // balance itself made it stale.
  const std::vector<uint16_t> camera = ReadRgb16(s.get());
  ASSERT_EQ(0, ErrorCode(s->SetWhiteBalance(160, 256, 2, nullptr)));
  EXPECT_TRUE(s->IsDirty());
  ASSERT_EQ(1u, recorder.entries.size());
  EXPECT_EQ(IPlavexDataDestination::kNotifyAll, recorder.entries[0].code);
  const std::vector<uint16_t> two = ReadRgb16(s.get());
  EXPECT_NE(camera, two);
  ASSERT_EQ(0, ErrorCode(s->SetWhiteBalance(160, 256, 1, nullptr)));
  const std::vector<uint16_t> one = ReadRgb16(s.get());
  EXPECT_NE(two, one);
  // The same entries again: nothing changes, nothing is told.
  ASSERT_EQ(0, ErrorCode(s->SetWhiteBalance(160, 256, 1, nullptr)));
  EXPECT_FALSE(s->IsDirty());
  // Still two entries, one for each of the two calls that changed the record.
  EXPECT_EQ(2u, recorder.entries.size());
  ASSERT_EQ(0, ErrorCode(s->SetWhiteBalance(160, 256, 0, nullptr)));
  EXPECT_EQ(camera, ReadRgb16(s.get()));
  // The recorder is declared after the source and is destroyed first, so it has to be disconnected
  // before the scope ends.
  PlavexDataDisconnect(s.get(), &recorder);
}

TEST_F(RawSource, EqualParametersSendNoNotification) {
  SourcePtr s = Bound(32, 8);
  zrtest::NotifyRecorder recorder, relayed;
  IPlavexImage* front = zrtest::MakeImage(m.manager, 4, 4, static_cast<long>(plavex::kCsGrey8), nullptr);
  ASSERT_EQ(0, ErrorCode(PlavexDataConnect(s.get(), &recorder)));
  ASSERT_EQ(0, ErrorCode(PlavexDataConnect(front, &relayed)));
  s->SetNotificationRelay(front);
  // Converting first makes the image current, so the IsDirty checks below show the effect of
  // SetParameters alone.
  ASSERT_FALSE(Failed(s->Process()));
  unsigned long p[6];
  s->GetParameters(p);
  EXPECT_EQ(0, ErrorCode(s->SetParameters(p, true)));
  EXPECT_TRUE(recorder.entries.empty());
  EXPECT_FALSE(s->IsDirty());
  p[4] = 512;
  // With false as the second argument the change still makes the image stale, but no destination
  // is told.
  EXPECT_EQ(0, ErrorCode(s->SetParameters(p, false)));
  EXPECT_TRUE(recorder.entries.empty());
  EXPECT_TRUE(s->IsDirty());
  // Another value must change here. The exposure of 512 is already held, so sending the same set
  // again would count as equal and notify nobody.
  p[5] = 300;
  EXPECT_EQ(0, ErrorCode(s->SetParameters(p, true)));
  ASSERT_EQ(1u, recorder.entries.size());
  EXPECT_EQ(IPlavexDataDestination::kNotifyAll, recorder.entries[0].code);
  // The image standing for the source tells its own destinations too.
  ASSERT_EQ(1u, relayed.entries.size());
  // The relayed notification names the front image as its source, not the raw source behind it.
  EXPECT_EQ(front, relayed.entries[0].source);
  PlavexDataDisconnect(s.get(), &recorder);
  PlavexDataDisconnect(front, &relayed);
  front->Destroy();
}

TEST_F(RawSource, SetSourceRefusesWhatCannotBeConverted) {
  const std::vector<uint8_t> good = ComplementaryPattern(), record = ProcessingRecord();
  // Each row breaks one condition or one size limit and keeps the rest valid; 32 x 8 is a size
  // that converts. The 359-byte record is one byte short, as the last white balance entry occupies
  // bytes 358 and 359. An empty pattern or record is not declared in the store at all.
  const struct {
    const char* name;
    std::vector<uint8_t> pattern, record;
    long width, height, colorSpace;
  } kCases[] = {
      {"bayer pattern", {0, 2, 0, 2, 0, 1, 1, 2}, record, 32, 8, plavex::kCsCompactMosaic},
      {"no CFA pattern", {}, record, 32, 8, plavex::kCsCompactMosaic},
      {"pattern of 4 bytes", {5, 3, 1, 4}, record, 32, 8, plavex::kCsCompactMosaic},
      {"no processing record", good, {}, 32, 8, plavex::kCsCompactMosaic},
      {"359-byte record", good, ProcessingRecord(359), 32, 8, plavex::kCsCompactMosaic},
      {"16 x 4 mosaic", good, record, 16, 4, plavex::kCsCompactMosaic},
      {"16 columns", good, record, 16, 8, plavex::kCsCompactMosaic},
      {"4 rows", good, record, 32, 4, plavex::kCsCompactMosaic},
      {"8-bit source", good, record, 32, 8, plavex::kCsGrey8},
      {"RGB source", good, record, 32, 8, plavex::kCsRgb16},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    StoreHolder s(MakeStore(c.pattern, c.record));
    CProcessRawVendor1 source(m.manager);
    IPlavexImage* mosaic = MakeMosaic(m.manager, c.width, c.height, {}, c.colorSpace);
    ASSERT_NE(mosaic, nullptr);
    // The test keeps ownership, so it can destroy the mosaic itself at the end of the row whether
    // or not the source took it.
    source.SetOwnsMosaic(false);
    EXPECT_EQ(1007, ErrorCode(source.SetSource(&file, s.store, mosaic)));
    long w = 0;
    // After a refusal the source is left unbound: it has no width to report.
    EXPECT_EQ(1007, ErrorCode(source.GetWidth(&w)));
    mosaic->Destroy();
  }
  CProcessRawVendor1 source(m.manager);
  StoreHolder s(MakeStore(good, record));
  EXPECT_EQ(1007, ErrorCode(source.SetSource(nullptr, s.store, nullptr)));
  EXPECT_EQ(1007, ErrorCode(source.SetSource(&file, nullptr, nullptr)));
  // The reader's error is passed on.
  file.parseCode = 1072;
  // The mosaic is null here too, yet the reader's 1072 comes back and not 1007, so a parse error
  // takes precedence over the missing mosaic.
  EXPECT_EQ(1072, ErrorCode(source.SetSource(&file, s.store, nullptr)));
  // Larger than a 32-bit process can hold: refused before any buffer is made.
  EXPECT_FALSE(CProcessRawVendor1::ConvertedSize(40000, 30000, nullptr, nullptr));
  // The output would be a single row of 1048577 pixels, about 6 MB, so this is refused for its
  // width and not for its total size.
  EXPECT_FALSE(CProcessRawVendor1::ConvertedSize(17 + (1 << 20), 5, nullptr, nullptr));
  long ow = 0, oh = 0;
  // The smallest mosaic that converts: 17 - 16 = 1 column and 5 - 4 = 1 row.
  EXPECT_TRUE(CProcessRawVendor1::ConvertedSize(17, 5, &ow, &oh));
  EXPECT_EQ(1, ow);
  EXPECT_EQ(1, oh);
}

TEST_F(RawSource, AConvertedImageCannotBeChanged) {
  SourcePtr s = Bound(32, 8);
  const PlavexRect r = {0, 0, 1, 1};
  const uint16_t px[3] = {1, 2, 3};
  PlavexPixel pixel = {};
  EXPECT_EQ(1007, ErrorCode(s->SetUsage(1)));
  EXPECT_EQ(1007, ErrorCode(s->SetSize(10, 10)));
  EXPECT_EQ(1007, ErrorCode(s->SetColorSpace(static_cast<long>(plavex::kCsRgb8))));
  EXPECT_EQ(1007, ErrorCode(s->SetTransform(true, 90.0, false)));
  EXPECT_EQ(1007, ErrorCode(s->SetPalette(nullptr)));
  EXPECT_EQ(1007, ErrorCode(s->SetPixel(0, 0, pixel)));
  EXPECT_EQ(1007, ErrorCode(s->SetData(px, 6, r)));
  EXPECT_EQ(1007, ErrorCode(s->SetData(px, 6, false, 0.0, r)));
  // Resolution is the exception among the setters: it is accepted and read back.
  EXPECT_EQ(0, ErrorCode(s->SetResolution(72.0)));
  double res = 0;
  EXPECT_EQ(0, ErrorCode(s->GetResolution(&res)));
  EXPECT_EQ(72.0, res);
  EXPECT_EQ(IPlavexImage::kUsagePlain, s->GetUsage());
  EXPECT_EQ(m.manager, s->GetManager());
  // The ID is 0 because nothing has been converted yet; it becomes non-zero once a conversion has
  // run.
  EXPECT_EQ(0, s->GetID());
}

// The data slots convert first, like the tile slots.
TEST_F(RawSource, DataRequestsConvertAStaleImage) {
  SourcePtr s = Bound(40, 12);
  // The whole converted area of a 40 x 12 mosaic: 40 - 16 = 24 by 12 - 4 = 8.
  const PlavexRect whole = {0, 0, 24, 8};
  long rowBytes = 0, size = 0;
  ASSERT_EQ(0, ErrorCode(s->GetDataSize(whole, &rowBytes, &size)));
  // Six bytes a pixel, three 16-bit samples: 24 * 8 * 6 = 1152 bytes, hence size / 2 elements in
  // the buffers below.
  EXPECT_EQ(24 * 8 * 6, size);
  EXPECT_FALSE(s->IsDirty());
  EXPECT_NE(0, s->GetID());
  std::vector<uint16_t> first(size / 2);
  ASSERT_EQ(0, ErrorCode(s->GetData(first.data(), rowBytes, whole)));
  ASSERT_EQ(0, ErrorCode(s->SetWhiteBalance(200, 150, 2, nullptr)));
  std::vector<uint16_t> second(size / 2);
  // No Process call is needed after the white balance change: GetData finds the image stale and
  // converts it again before copying.
  ASSERT_EQ(0, ErrorCode(s->GetData(second.data(), rowBytes, whole)));
  EXPECT_NE(first, second);
  EXPECT_FALSE(s->IsDirty());
  // The tiles held are the converted image's, walked without converting.
  long visited = 0;
  // The lambda captures nothing, so it can serve as a plain function pointer; the counter travels
  // through the void pointer. Returning null lets the walk go on.
  auto count = [](IPlavexTile*, void* n) -> IPlavexError* {
    ++*static_cast<long*>(n);
    return nullptr;
  };
  ASSERT_EQ(0, ErrorCode(s->ForEachTile(nullptr, count, &visited)));
  EXPECT_GT(visited, 0);
  // Without a source there is nothing to give.
  CProcessRawVendor1 empty(m.manager);
  // An unbound source answers in two ways: GetDataSize and ForEachTile succeed with nothing to
  // show, while GetData and GetTileSize fail with 1007.
  EXPECT_EQ(0, ErrorCode(empty.GetDataSize(whole, &rowBytes, &size)));
  EXPECT_EQ(0, size);
  EXPECT_EQ(1007, ErrorCode(empty.GetData(first.data(), rowBytes, whole)));
  long tile = 0;
  EXPECT_EQ(1007, ErrorCode(empty.GetTileSize(&tile)));
  visited = 0;
  EXPECT_EQ(0, ErrorCode(empty.ForEachTile(nullptr, count, &visited)));
  EXPECT_EQ(0, visited);
}

// Records each report and can ask for a stop by returning 0. Negative values of done mark events,
// not rows, and are answered with 1. A stopAt of -1 lets the conversion run to its end.
class ProgressLog : public CProcessRawVendor1::IProgress {
 public:
  long Report(long done, long total) override {
    calls.push_back({done, total});
    return done >= 0 && stopAt >= 0 && done >= stopAt ? 0 : 1;
  }
  std::vector<std::pair<long, long>> calls;
  long stopAt = -1;
};

TEST_F(RawSource, ReportsProgressAndStopsWhenAsked) {
  // The height leaves two full bands and a short one of 10 rows after the 4 margin rows are taken
  // off, so the last report is for a partial band.
  SourcePtr s = Bound(40, 4 + 2 * kSigProcBandRows + 10);
  ProgressLog log;
  s->SetProgress(&log);
  ASSERT_EQ(1u, log.calls.size());
  // Attaching a listener is reported at once, as -3 with the source's address in place of the
  // total.
  EXPECT_EQ(std::make_pair(-3L, reinterpret_cast<long>(s.get())), log.calls[0]);
  ASSERT_EQ(0, ErrorCode(s->Process()));
  const long total = 2 * kSigProcBandRows + 10;
  // After the attach report, -1 opens the conversion and -2 closes it. In between, each band
  // reports the converted rows done so far, not the rows of that band.
  const std::vector<std::pair<long, long>> want = {{-3, reinterpret_cast<long>(s.get())},
                                                   {-1, 0},
                                                   {kSigProcBandRows, total},
                                                   {2 * kSigProcBandRows, total},
                                                   {total, total},
                                                   {-2, 0}};
  EXPECT_EQ(want, log.calls);

  log.calls.clear();
  log.stopAt = kSigProcBandRows;
  // New parameters are needed to make the image stale, so that Process has something to convert
  // and report.
  SetParameters(s.get(), {128, 128, 2, 1, 256, 256});
  IPlavexError* err = s->Process();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(CProcessRawVendor1::kErrorDomain, err->GetDomain());
  EXPECT_EQ(2001, err->GetCode());
  err->Release();
  EXPECT_TRUE(s->IsDirty());
  EXPECT_EQ(std::make_pair(-1L, 0L), log.calls.front());
  // The band report that asked for the stop is the last call: a stopped conversion does not send
  // the closing -2.
  EXPECT_EQ(std::make_pair(static_cast<long>(kSigProcBandRows), total), log.calls.back());
  // The next request tries again.
  log.stopAt = -1;
  long tile = 0;
  EXPECT_EQ(0, ErrorCode(s->GetTileSize(&tile)));
  EXPECT_FALSE(s->IsDirty());

  ProgressLog other;
  log.calls.clear();
  s->SetProgress(&other);
  // Replacing the listener tells the old one -4 and the new one -3, both with the source's
  // address.
  EXPECT_EQ(std::make_pair(-4L, reinterpret_cast<long>(s.get())), log.calls.at(0));
  EXPECT_EQ(std::make_pair(-3L, reinterpret_cast<long>(s.get())), other.calls.at(0));
  // The source is ended by hand because other is declared later and would be destroyed before it,
  // yet must still receive the -4. After Destroy, raw is used just as an address to compare.
  CProcessRawVendor1* raw = s.release();
  raw->Destroy();
  EXPECT_EQ(std::make_pair(-4L, reinterpret_cast<long>(raw)), other.calls.back());
}

TEST_F(RawSource, TheAlternateSourceIsTheFilesEmbeddedMosaic) {
  const long w = 48, h = 20;
  const std::vector<uint16_t> other =
      MosaicFromField(w + 4, h, [](long x, long) { return std::array<uint16_t, 3>{static_cast<uint16_t>(30 * x), 500, 900}; });
  // The first embedded image is RGB, so the source has to look past it to find the mosaic in
  // second place. Both are added before Bound, since binding is when the source looks at the file.
  file.embedded.push_back({static_cast<int32_t>(plavex::kCsRgb8), 8, 8, {}});
  file.embedded.push_back({static_cast<int32_t>(plavex::kCsCompactMosaic), w + 4, h, other});
  SourcePtr s = Bound(w, h);
  ASSERT_TRUE(s->HasAlternateSource());
  const std::vector<uint16_t> fromMosaic = ReadRgb16(s.get());
  ASSERT_EQ(0, ErrorCode(s->UseAlternateSource(true, true)));
  EXPECT_TRUE(s->IsDirty());
  long width = 0, height = 0;
  EXPECT_EQ(0, ErrorCode(s->GetWidth(&width)));
  // The alternate mosaic is 4 columns wider, so the width changes from 32 to 52 - 16 = 36, while
  // GetOutputSize below still gives 32.
  EXPECT_EQ(w + 4 - 16, width);
  // The converted size from the mosaic path.
  EXPECT_EQ(0, ErrorCode(s->GetOutputSize(&width, &height)));
  EXPECT_EQ(w - 16, width);
  EXPECT_TRUE(s->IsUsingAlternateSource());
  const std::vector<uint16_t> fromAlternate = ReadRgb16(s.get());
  // This test sets no parameters, so the source converts with its initial ones, and these values
  // must match them.
  const uint32_t defaults[6] = {128, 128, 0, 0, 256, 256};
  EXPECT_EQ(Widened(ConvertWithModule(other, w + 4, h, defaults, ProcessingRecord())), fromAlternate);
  EXPECT_NE(fromMosaic, fromAlternate);

  // An embedded mosaic too small to convert is not kept.
  FakeFile small;
  small.embedded.push_back({static_cast<int32_t>(plavex::kCsCompactMosaic), 16, 4, {}});
  IPlavexImage* mosaic = MakeMosaic(m.manager, w, h, samples);
  // The mosaic passed in has a size that converts, but the 16 x 4 embedded one leaves no output
  // and the whole binding is refused. The switch to the alternate source is cleared as well.
  EXPECT_EQ(1007, ErrorCode(s->SetSource(&small, store.get(), mosaic)));
  EXPECT_FALSE(s->HasAlternateSource());
  EXPECT_FALSE(s->IsUsingAlternateSource());
}

TEST_F(RawSource, TheLastSourceUnloadsTheModule) {
  // The count is shared by all sources in the process, so a source left over from an earlier test
  // would upset the checks below.
  ASSERT_EQ(0, CZrSigProcModule::GetUserCount());
  {
    SourcePtr a = Bound(32, 8);
    SourcePtr b = Bound(32, 8);
    // Binding does not load the module; the first conversion does.
    EXPECT_FALSE(CZrSigProcModule::IsLoaded());
    ASSERT_EQ(0, ErrorCode(a->Process()));
    EXPECT_TRUE(CZrSigProcModule::IsLoaded());
    EXPECT_TRUE(ModuleMapped());
    a.reset();
    // Source b has not converted anything, yet its existence keeps the module loaded after a is
    // gone.
    EXPECT_TRUE(CZrSigProcModule::IsLoaded());
  }
  EXPECT_FALSE(CZrSigProcModule::IsLoaded());
  EXPECT_FALSE(ModuleMapped());
  // A source made after the unload must be able to load the module again.
  SourcePtr c = Bound(32, 8);
  ASSERT_EQ(0, ErrorCode(c->Process()));
  EXPECT_TRUE(ModuleMapped());
  c.reset();
  EXPECT_FALSE(ModuleMapped());
}

TEST_F(RawSource, ANewRecordReplacesTheSavedCameraEntries) {
  SourcePtr s = Bound(32, 8);
  // Changes the entries of the first record, so the source now has camera entries of its own to
  // restore. Binding the second record must replace them.
  ASSERT_EQ(0, ErrorCode(s->SetWhiteBalance(300, 200, 2, nullptr)));
  // Another file's record: mode 0 restores its entries, not the first one's.
  const std::vector<uint8_t> second = ProcessingRecord(364, 90, 170);
  StoreHolder other(MakeStore(ComplementaryPattern(), second));
  IPlavexImage* mosaic = MakeMosaic(m.manager, 32, 8, samples);
  ASSERT_EQ(0, ErrorCode(s->SetSource(&file, other.store, mosaic)));
  // The second record has to be changed before mode 0 is asked for, otherwise the comparison below
  // would hold without any restoring.
  ASSERT_EQ(0, ErrorCode(s->SetWhiteBalance(300, 200, 2, nullptr)));
  ASSERT_EQ(0, ErrorCode(s->SetWhiteBalance(300, 200, 0, nullptr)));
  EXPECT_EQ(second, std::vector<uint8_t>(s->GetRecord(), s->GetRecord() + s->GetRecordSize()));
}

}  // namespace
