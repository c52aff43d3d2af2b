// The pipeline's pure mappings and camera functions, and the pipeline
// object's interface checks, with the values their rules fix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "color/CPlavexFilterVRX.h"
#include "develop/CZrUSM.h"
#include "develop/pipeline/CZrPipelineState.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/PipelineFixture.h"
#include "develop/pipeline/ZrCameraFunctions.h"
#include "develop/pipeline/ZrCameraSharpening.h"
#include "develop/pipeline/ZrCameraToneCurves.h"
#include "develop/pipeline/ZrDeBayerSetup.h"
#include "develop/pipeline/ZrOutputProfileSetup.h"
#include "develop/pipeline/ZrToneTables.h"
#include "develop/pipeline/ZrnChainMappings.h"
#include "devfilters/debayer/CDeBayerBase.h"
#include "support/develop/SettingsRecord.h"
#include "support/filelib/DotlessILocale.h"

namespace {

using pipetest::Ok;

// The two arrays pair up by index, so a new result needs its code at the same place. Results 4 and
// 5 share 11000, and 1, 11 and 12, which have no code of their own, all come out as 1007.
TEST(PipelineMappings, ChainResultsBecomeErrorCodes) {
  const int32_t results[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 11, 12};
  const long codes[] = {0, 1014, 1005, 11000, 11000, 1004, 11004, 11005, 11003, 11006, 1007, 1007, 1007};
  for (size_t i = 0; i < sizeof results / sizeof results[0]; ++i)
    EXPECT_EQ(zrtest::ErrorCode(ChainResultToError(results[i], 1)), codes[i]) << results[i];
}

TEST(PipelineMappings, OrientationCodesRotationsAndIntents) {
  // Both tables are indexed by the orientation code. Codes 0 and 9 lie outside the range 1 to 8
  // and are expected to behave like code 1: no rotation and no flip.
  const int32_t rotations[] = {0, 0, 0, 180, 180, 270, 270, 90, 90, 0};
  const bool flips[] = {false, false, true, false, true, true, false, true, false, false};
  for (uint32_t code = 0; code <= 9; ++code) {
    // The start values differ from the results for code 0, so an output that the call leaves
    // unwritten shows up at once.
    int32_t rotation = -1;
    bool flip = true;
    RotationFromOrientation(code, &rotation, &flip);
    EXPECT_EQ(rotation, rotations[code]) << code;
    EXPECT_EQ(flip, flips[code]) << code;
    // The way back exists for 1 to 8 only: 0 and 9 give the same pair as code 1, so they could not
    // return as themselves.
    if (code >= 1 && code <= 8) {
      EXPECT_EQ(OrientationFromRotation(rotation, flip), code);
    }
  }
  // An angle that is no quarter turn falls back to orientation 1.
  EXPECT_EQ(OrientationFromRotation(45, false), 1u);
  // The tested intents 1, 2 and 4 each become one less; 5 is past the end and falls back to 0.
  EXPECT_EQ(MapRenderingIntent(1), 0);
  EXPECT_EQ(MapRenderingIntent(2), 1);
  EXPECT_EQ(MapRenderingIntent(4), 3);
  EXPECT_EQ(MapRenderingIntent(5), 0);
}

TEST(PipelineMappings, SameProfileFileComparesFromBeforeTheLastSeparator) {
  // The comparison starts one character before the last backslash. Here both paths leave
  // "b\ZRsRGB.icm", although drive and folder differ; in the next case "b\" stands against "c\".
  EXPECT_TRUE(SameProfileFile("C:\\a\\b\\ZRsRGB.icm", "D:\\x\\yb\\ZRsRGB.icm"));
  EXPECT_FALSE(SameProfileFile("C:\\a\\b\\ZRsRGB.icm", "D:\\x\\yc\\ZRsRGB.icm"));
  // Without a separator there is nothing to start from, so even two equal names do not count as
  // the same file.
  EXPECT_FALSE(SameProfileFile("ZRsRGB.icm", "ZRsRGB.icm"));
  EXPECT_FALSE(SameProfileFile("C:\\b\\ZRsRGB.icm", "C:\\b\\ZRAdobe.icm"));
}

TEST(PipelineMappings, StoredOutputFormats) {
  // Codes and colour spaces pair up by index. The last two codes, 1 and 41, are not known formats
  // and must give 0.
  const uint32_t codes[] = {2, 3, 32, 33, 34, 35, 36, 37, 38, 39, 40, 64, 65, 1, 41};
  const uint32_t spaces[] = {0x08020001, 0x10020001, 0x08060201, 0x10060201, 0x08080202, 0x10060203, 0x10060204, 0x10060205,
                             0x08060206, 0x08060203, 0x08060204, 0x10020401, 0x10020402, 0,          0};
  for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) EXPECT_EQ(ColorSpaceFromFormatCode(codes[i]), spaces[i]);
}

// Fixture for the functions that read the camera's entries from the store. The tests write a
// model, sensitivity or sharpening entry first and then call the function on the store or on a
// snapshot of it.
class CameraFunctions : public pipetest::PipelineFixture {
 protected:
  void SetUp() override { SetUpSource(16, 16); }
  // The store has to be assigned before ReadCameraProperties, which reads from it. The snapshot
  // keeps hold of the store, and the hue and sharpening tests rely on this: they change entries
  // after taking it and expect the new values to count.
  ImageProperties Snapshot() {
    ImageProperties p;
    p.m_info = store;
    p.m_source = source;
    p.m_cameraRaw = 1;
    p.ReadCameraProperties();
    return p;
  }
};

namespace {
// One model text and the family code expected for it; 0 means that no family matches.
struct FamilyCase {
  const char* model;
  uint16_t family;
};
// Trailing spaces are part of the prefixes: "ZERIN R7" gives 0 but "ZERIN R7 " gives 0x101, and
// "ZERIN T26" needs two spaces after it. Lower case and words after the prefix make no difference,
// as the first row shows.
const FamilyCase kFamilyCases[] = {
    {"zerin r7s with more words", 0x102}, {"ZERIN R7", 0},          {"ZERIN R7 ", 0x101},
    {"ZERIN R7Q", 0x103},                 {"ZERIN R500 X", 0x401},  {"P8410", 0x202},
    {"P9", 0x200},                        {"PV", 0},                {"PV 1", 0x200},
    {"ZERIN T26  ", 0x104},               {"zerin t26  ", 0x104},   {"ZERIN T26 ", 0},
    {"", 0}};
}  // namespace

TEST_F(CameraFunctions, ModelFamiliesArePrefixesOfTheUpperCasedModel) {
  for (const FamilyCase& c : kFamilyCases) {
    SetText(kZrKeyModel, c.model);
    EXPECT_EQ(GetCameraModelFamily(store), c.family) << c.model;
  }
}

// A host locale that folds 'i' up to a dotted capital changes no family.
TEST_F(CameraFunctions, ModelFamiliesUnderAHostLocaleThatFoldsIApart) {
  // The object stays in scope for the whole loop, so each lookup runs under this locale. The
  // lower-case rows are the ones it could upset, since only they hold an 'i' that has to be
  // folded.
  zrtest::DotlessILocale locale;
  if (!locale.Active()) GTEST_SKIP() << locale.Problem();
  for (const FamilyCase& c : kFamilyCases) {
    SetText(kZrKeyModel, c.model);
    EXPECT_EQ(GetCameraModelFamily(store), c.family) << c.model;
  }
}

TEST_F(CameraFunctions, ToneCurvesStartAndEndWhereTheirFormsSay) {
  // A 12-bit curve has 2^12 = 4096 entries, so t[4095] is its last one.
  std::vector<uint16_t> t(4096);
  MakeNormalToneCurve(t.data(), 12, false);
  EXPECT_EQ(t[0], 168);
  EXPECT_EQ(t[4095], 65535);
  MakeNormalToneCurve(t.data(), 12, true);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[4095], 65535);
  // The table is filled with 7 beforehand, so a call for 10 bits that wrote its first entry would
  // be noticed. This depth is expected to leave the table alone.
  std::vector<uint16_t> untouched(1024, 7);
  MakeNormalToneCurve(untouched.data(), 10, false);
  EXPECT_EQ(untouched[0], 7);
  for (bool high : {false, true}) {
    MakeContrastToneCurve(t.data(), 12, high);
    // Neither contrast form may ever fall. The assertion ends the test at the first drop instead
    // of reporting thousands of entries.
    for (size_t i = 1; i < t.size(); ++i) ASSERT_GE(t[i], t[i - 1]) << high << " " << i;
  }
}

TEST_F(CameraFunctions, CustomCurvesOutsideTheirLimitsFallBack) {
  std::vector<uint8_t> block(4160, 0);
  block[0] = 'I';
  block[1] = '_';
  block[3] = 255;
  block[5] = 255;
  block[6] = 1;   // gamma 1.0
  block[8] = 21;  // one point too many
  CZrLutGroup group;
  EXPECT_FALSE(ParseCustomToneCurve(&group, block.data()));
  // With two points and the end bytes set, the same block is accepted. The later change of the
  // gamma byte to 30 is then the sole reason for the second refusal.
  block[8] = 2;
  block[11] = 255;
  block[12] = 255;
  EXPECT_TRUE(ParseCustomToneCurve(&group, block.data()));
  block[6] = 30;  // gamma 30
  EXPECT_FALSE(ParseCustomToneCurve(&group, block.data()));
}

TEST_F(CameraFunctions, FixedToneTablesAndWarmToning) {
  // The scope is opened before the first table is requested and lasts to the end of the test, so
  // the pointers are both fetched and read inside it.
  CZrPipelineState::CScope state;
  const uint16_t* square = GetSquareToneTable();
  const uint16_t* root = GetSquareRootToneTable();
  ASSERT_NE(square, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(square[4095], 65535);
  // The 12-bit index is stretched to the 16-bit curve: 2048 x 65535 / 4095 = 32775.5, which rounds
  // to 32776.
  EXPECT_EQ(square[2048], CDeBayerBase::GetSquareCurve()[32776]);
  EXPECT_EQ(square[1], 0);
  EXPECT_EQ(root[0], 0);
  EXPECT_EQ(root[4095], 65535);
  // A second request returns the same pointer, so the table is kept and not built anew.
  EXPECT_EQ(GetSquareToneTable(), square);
  const uint16_t* const* warm = GetWarmToneTables();
  // Middle grey splits into 169, 133 and 101: the first table lifts it strongly, the second a
  // little, and the third lowers it.
  EXPECT_EQ(warm[0][128], 169);
  EXPECT_EQ(warm[1][128], 133);
  EXPECT_EQ(warm[2][128], 101);
  for (int i = 1; i < 256; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_GE(warm[c][i], warm[c][i - 1]);
  // The strict order of the three tables is required from 19 to 251 only. Nearer to black and
  // white the test asks no more than that each table does not fall.
  for (int i = 19; i <= 251; ++i) {
    EXPECT_GT(warm[0][i], warm[1][i]) << i;
    EXPECT_GT(warm[1][i], warm[2][i]) << i;
  }
}

TEST_F(CameraFunctions, HueStepsTurnTheHueTable) {
  CZrPipelineState::CScope state;
  ImageProperties p = Snapshot();
  CZrExposureAdjustment exposure;
  exposure.m_hueSet = 1;
  // A step is three degrees, counted from the neutral step 3, so step 2 means (2 - 3) x 3 = -3
  // degrees. On a hue circle of 65536 values that is 65536 x 3 / 360 = 546, and entry 0 wraps
  // round to 65536 - 546 = 64990.
  exposure.m_hueStep = 2;
  p.m_exposurePresent = 1;
  p.m_exposure = &exposure;
  CPlavexFilterVRX lch(manager);
  EXPECT_TRUE(ApplyHueShift(&p, &lch));
  std::vector<unsigned short> a(65536), b(65536), c(65536);
  unsigned short* tables[3] = {a.data(), b.data(), c.data()};
  ASSERT_TRUE(Ok(lch.GetLUT(true, tables, 16, 16, 3)));
  EXPECT_EQ(c[0], 64990);  // -546: three degrees back
  EXPECT_EQ(a[100], 100);
  // Step 3 is the neutral one. The call reports that nothing was applied and must also remove the
  // table left by step 2, which the count below proves.
  exposure.m_hueStep = 3;
  EXPECT_FALSE(ApplyHueShift(&p, &lch));
  // Starting at 1 makes sure that the 0 expected afterwards was written by the call.
  long count = 1;
  ASSERT_TRUE(Ok(lch.GetLUTInfo(true, nullptr, nullptr, nullptr, &count)));
  EXPECT_EQ(count, 0);
  // From the camera: -3 degrees is step 2, -1 degree no change.
  p.m_exposurePresent = 0;
  // The entry is an unsigned word, so the cast stores the negative number of degrees as its bit
  // pattern. With the exposure settings marked absent, the camera's value is the one that counts.
  SetInt(0x80092, static_cast<uint32_t>(-3));
  uint32_t step = 0;
  EXPECT_TRUE(GetHueStep(&p, &step));
  EXPECT_EQ(step, 2u);
  SetInt(0x80092, static_cast<uint32_t>(-1));
  EXPECT_FALSE(GetHueStep(&p, &step));
}

TEST_F(CameraFunctions, CameraSharpeningLevels) {
  ImageProperties p = Snapshot();
  // Code 0 stands for no sharpening: the call returns false, amount and threshold are 0, and the
  // radius is left unchecked. For code 2 a rise from ISO 200 to 6400 lowers the amount from 30 to
  // 6 but widens the radius from 3 to 5.
  const struct {
    uint32_t code;
    uint16_t iso;
    uint16_t amount;
    uint8_t threshold;
    uint16_t radius;
  } cases[] = {{2, 200, 30, 13, 3}, {2, 6400, 6, 9, 5}, {0, 200, 0, 0, 0}, {3, 200, 47, 15, 2}};
  for (const auto& c : cases) {
    // The entry holds two 16-bit words, of which the second is the sensitivity here. The pair is
    // passed on as its four raw bytes.
    const uint16_t iso[2] = {0, c.iso};
    SetBytes(0x80002, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(iso), reinterpret_cast<const uint8_t*>(iso) + 4),
             260);
    SetInt(0x80006, c.code);
    // A fresh pass for each case keeps the values of the one before from being mistaken for a
    // result.
    CZrUSM pass;
    EXPECT_EQ(GetCameraSharpening(&p, &pass), c.amount != 0) << c.code << " " << c.iso;
    EXPECT_EQ(pass.m_amount, c.amount);
    EXPECT_EQ(pass.m_threshold, c.threshold);
    if (c.amount) {
      EXPECT_EQ(pass.m_radius, c.radius);
    }
  }
  // An exposure compensation of +1 counts ISO 200 as 400.
  CZrExposureAdjustment exposure;
  exposure.m_exposureCompensation = 1.0;
  exposure.m_sharpening = 3;
  p.m_exposurePresent = 1;
  p.m_exposure = &exposure;
  const uint16_t iso[2] = {0, 200};
  SetBytes(0x80002, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(iso), reinterpret_cast<const uint8_t*>(iso) + 4), 260);
  CZrUSM pass;
  ASSERT_TRUE(GetCameraSharpening(&p, &pass));
  EXPECT_EQ(pass.m_amount, 29);  // level 28 of the second band
  // A compensation that would wrap the sensitivity to 0 (level 29) saturates
  // it instead: level 5 of the band of 6400 and above.
  exposure.m_exposureCompensation = 20.0;
  // Here 200 x 2^20 = 209715200, which is exactly 3200 x 65536, so its lower 16 bits are all 0.
  // Held at the upper limit it yields the amount 6, as ISO 6400 does in the table above.
  ASSERT_TRUE(GetCameraSharpening(&p, &pass));
  EXPECT_EQ(pass.m_amount, 6);
}

TEST_F(CameraFunctions, DeBayerSensitivityKeys) {
  // With a first word of 0 the key is the sensitivity itself, as in 200. With a first word of 1 it
  // is -1 or -2 for the two high settings, which depend on the model: 3200 is -1 on the R7S but -2
  // on the R7Q. Other values, such as 800, give 0.
  const struct {
    const char* model;
    uint16_t first, second;
    int32_t key;
  } cases[] = {{"ZERIN R7S", 1, 3200, -1}, {"ZERIN R7S", 1, 6400, -2}, {"ZERIN R7Q", 1, 1600, -1},
               {"ZERIN R7Q", 1, 3200, -2}, {"ZERIN R7S", 0, 200, 200},  {"ZERIN R7S", 1, 800, 0}};
  for (const auto& c : cases) {
    SetText(kZrKeyModel, c.model);
    const uint16_t iso[2] = {c.first, c.second};
    SetBytes(0x80002, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(iso), reinterpret_cast<const uint8_t*>(iso) + 4),
             260);
    EXPECT_EQ(GetIsoForDeBayer(store), c.key) << c.model << " " << c.second;
  }
}

// The source is 40 by 30, so that exchanged sides are visible when the output is turned.
class PipelineObject : public pipetest::PipelineFixture {
 protected:
  void SetUp() override { SetUpSource(40, 30); }
};

TEST_F(PipelineObject, InitChecksAndDefaults) {
  IZrnFilterChain* made = nullptr;
  EXPECT_EQ(zrtest::ErrorCode(CreateFilterChain(nullptr)), 1014);
  ASSERT_TRUE(Ok(CreateFilterChain(&made)));
  chain = static_cast<CZrnFilterChain*>(made);
  // A refused Init must leave the object uninitialised: GetInfo still answers 11000 after these
  // two calls, and the complete Init further down succeeds.
  EXPECT_EQ(zrtest::ErrorCode(chain->Init(nullptr, source, store)), 1014);
  EXPECT_EQ(zrtest::ErrorCode(chain->Init(manager, source, nullptr)), 1014);
  ZrnOutputOptions options = {ZrnOutputOptions::kSize};
  EXPECT_EQ(zrtest::ErrorCode(chain->GetInfo(&options)), 11000);
  ASSERT_TRUE(Ok(chain->Init(manager, source, store)));
  // Init works once; a second call is refused with the same 11000 that GetInfo gave before the
  // first.
  EXPECT_EQ(zrtest::ErrorCode(chain->Init(manager, source, store)), 11000);
  ASSERT_TRUE(Ok(chain->GetInfo(&options)));
  EXPECT_EQ(options.pipelineKind, 2u);
  EXPECT_EQ(options.scaleQuality, 1u);
  EXPECT_EQ(options.cachingOff, 0u);
  EXPECT_EQ(options.pixelOrder, 1u);
  // A pipeline kind of 4 is out of range. The GetInfo after it shows that the refused options did
  // not replace the kind in use.
  const ZrnOutputOptions badKind = {ZrnOutputOptions::kSize, 4, 0, 0, 0};
  EXPECT_EQ(zrtest::ErrorCode(chain->SetOutputOptions(&badKind)), 1014);
  ASSERT_TRUE(Ok(chain->GetInfo(&options)));
  EXPECT_EQ(options.pipelineKind, 2u);
}

TEST_F(PipelineObject, ParametersAndAdjustments) {
  MakeChain();
  // A request without a buffer is a query: the call fills in the type and size of the value, here
  // type 2 with 8 bytes.
  ZrnParameterRequest request = {ZrnParameterRequest::kSize, 3, 0, 0, nullptr};
  ASSERT_TRUE(Ok(chain->GetParameter(&request)));
  EXPECT_EQ(request.valueType, 2u);
  EXPECT_EQ(request.valueSize, 8u);
  // The pattern reveals any write to the buffer. A request whose size does not fit the parameter
  // must fail before it touches the caller's memory.
  uint32_t word = 0xAAAAAAAA;
  ZrnParameterRequest wrongSize = {ZrnParameterRequest::kSize, 1, 1, 2, &word};
  EXPECT_EQ(zrtest::ErrorCode(chain->GetParameter(&wrongSize)), 1014);
  EXPECT_EQ(word, 0xAAAAAAAAu);
  // The first word is the size of the block itself, 3 x 4 = 12 bytes, and the block for reading
  // back must carry it too.
  uint32_t wb[3] = {12, 0x203, 4000};
  const ZrnAdjustmentRequest kindOne = {ZrnAdjustmentRequest::kSize, 1, wb};
  EXPECT_EQ(zrtest::ErrorCode(chain->SetAdjustment(&kindOne)), 1013);
  const ZrnAdjustmentRequest set = {ZrnAdjustmentRequest::kSize, 2, wb};
  ASSERT_TRUE(Ok(chain->SetAdjustment(&set)));
  EXPECT_EQ(chain->m_whiteBalanceOverride.m_preset, 0u);
  uint32_t back[3] = {12, 0, 0};
  ZrnAdjustmentRequest get = {ZrnAdjustmentRequest::kSize, 2, back};
  ASSERT_TRUE(Ok(chain->GetAdjustment(&get)));
  EXPECT_EQ(back[1], 0x203u);
  EXPECT_EQ(back[2], 4000u);
}

TEST_F(PipelineObject, OutputDescriptionExchange) {
  MakeChain();
  ASSERT_TRUE(Ok(Settings(0, 0, 9)));  // not a code: 0 degrees, not flipped
  ZrnOutputInfo info = {ZrnOutputInfo::kSize};
  ASSERT_TRUE(Ok(chain->GetOutputInfo(&info)));
  EXPECT_EQ(info.orientation, 1u);
  EXPECT_EQ(info.width, 40u);
  // Orientation 8 is a turn by 90 degrees without a flip, so the 40 by 30 output is reported as 30
  // by 40.
  ASSERT_TRUE(Ok(Settings(0, 30, 8)));  // a width of 0 leaves the size
  ASSERT_TRUE(Ok(chain->GetOutputInfo(&info)));
  EXPECT_EQ(info.width, 30u);
  EXPECT_EQ(info.height, 40u);
  EXPECT_EQ(info.orientation, 8u);
  // The default output profile named by another folder of the same name
  // is no custom profile.
  ZrnOutputProfile profile = {ZrnOutputProfile::kSize, 2, 0, {}};
  std::string same = chain->GetDefaultOutputProfile();
  // The tail is taken from one character before the last backslash, the part SameProfileFile
  // compares. A default path ending in "\b\ZRsRGB.icm" would become "X:\otherb\ZRsRGB.icm".
  same = "X:\\other" + same.substr(same.rfind('\\') - 1);
  // The extra byte copies the terminating zero.
  std::memcpy(profile.path, same.c_str(), same.size() + 1);
  ASSERT_TRUE(Ok(Settings(0, 0, 1, 0, &profile)));
  EXPECT_EQ(chain->m_customOutputProfile, 0);
  // The rendering intent is taken over even though the profile itself is not treated as custom.
  EXPECT_EQ(chain->m_intentSet, 1);
  EXPECT_EQ(chain->m_renderingIntent, 1);
  IPlavexDataSource* first = Output();
  EXPECT_EQ(Output(), first);  // built once
}

TEST_F(PipelineObject, GeometryStateCodes) {
  // No record: 0. A record that changes nothing: 3. Curves: 1 (size part
  // of version 5).
  MakeChain();
  EXPECT_EQ(chain->GetGeometryStateCode(), 0u);
  devtest::SettingsRecord plain(40, 30);
  DevelopRecord(plain.Bytes());
  EXPECT_EQ(chain->GetGeometryStateCode(), 3u);
  devtest::SettingsRecord curves(40, 30);
  curves.withCurves1 = true;
  DevelopRecord(curves.Bytes());
  EXPECT_EQ(chain->GetGeometryStateCode(), 1u);
  // Without the geometry part there is no size to judge, and the exposure part alone leads to 10,
  // distinct from the 0 of no record at all.
  devtest::SettingsRecord noSize(40, 30);
  noSize.withGeometry = false;
  noSize.withExposure = true;
  DevelopRecord(noSize.Bytes());
  EXPECT_EQ(chain->GetGeometryStateCode(), 10u);
}

TEST_F(PipelineObject, TheHalfHeightSensorDevelopsAtItsDefaultScale) {
  // The model and the stored size are entered before MakeChain, so that the chain finds them when
  // it is set up.
  SetText(kZrKeyModel, "ZERIN R7Q");
  SetInt(kZrKeyWidth, 4028);
  SetInt(kZrKeyHeight, 1324);
  MakeChain();
  // The factor is 1960 / 2616, and 2616 is twice 1308, the stored height less 16. Applied to 4016,
  // the stored width less 12, it gives 3008.9, which is cut to the 3008 expected below.
  EXPECT_DOUBLE_EQ(chain->m_sizeRes.GetOutputScale(), 0.7492354740061162);
  ZrnOutputInfo info = {ZrnOutputInfo::kSize};
  ASSERT_TRUE(Ok(chain->GetOutputInfo(&info)));
  EXPECT_EQ(info.width, 3008u);
  EXPECT_EQ(info.height, 1960u);
}

}  // namespace
