// The development-settings container: version 2 written and read, version 1
// read, part masks, and records that lie about their lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "DevelopTestBytes.h"
#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrFisheye.h"
#include "develop/CZrHueChannel.h"
#include "develop/CZrImageProcSet.h"
#include "develop/CZrLEGeneral.h"
#include "develop/CZrLumevo.h"
#include "develop/CZrLutGroup.h"
#include "develop/CZrNoiseReduction.h"
#include "develop/CZrRedEyeReduction.h"
#include "develop/CZrSizeRes.h"
#include "develop/CZrUSMList.h"
#include "develop/CZrVignette.h"
#include "develop/CZrWBAdjustment.h"
#include "plavex/PlavexError.h"
#include "support/develop/AllRecords.h"

namespace {

const char* kContainer = "{7A86A940-E91B-11D2-A90A-00AA00B1C1B7}";
const char* kFlip = "{76A43206-17A2-11D4-A90A-00AA00B1C1B7}";
const char* kRotation = "{76A43207-17A2-11D4-A90A-00AA00B1C1B7}";
const char* kHLumevo = "{7E085351-CB4F-4C4F-A041-8034553C57E5}";
const char* kHGeometry = "{770DD345-6EA3-4E1E-A4BE-CFC18EB5B747}";
const char* kHDust = "45 3a 44 fe 92 a7 4c 83 8a 27 f7 d7 6a e2 9e 0b";
const char* kHExposure = "{76A43203-17A2-11D4-A90A-00AA00B1C1B7}";
const char* kHWB = "{76A43204-17A2-11D4-A90A-00AA00B1C1B7}";
const char* kHNoise = "{753DCBC0-6D37-11D4-A90A-00AA00B1C1B7}";
const char* kHFisheye = "f5 16 dd f6 47 43 4c 99 86 61 bd 9b 50 a7 e7 77";
const char* kHVignette = "{76A43205-17A2-11D4-A90A-00AA00B1C1B7}";
const char* kHRedEye = "4f a4 28 fe d4 3d 4c 62 90 c9 d0 55 8a e1 b9 5d";
const char* kOptions = "{743D8F01-B984-11D4-BFF7-000103208145}";
const char* kText = "40 29 46 24 1e e7 d4 11 bf f7 00 01 03 20 81 45";
const char* kByteBlock = "{9EF5F6E0-158D-11D6-BFF7-00D0B7924146}";

bool IsGuid(const char* id) { return id[0] == '{'; }
TestBytes& Id(TestBytes& b, const char* id) { return IsGuid(id) ? b.guid(id) : b.hex(id); }
TestBytes& Header(TestBytes& b, const char* id, uint8_t flag) { return Id(b, id).u16(1).u32(5).u8(flag); }

using devtest::Development;

TestBytes EmptyRecord() {
  TestBytes g;
  g.guid(kContainer).u16(2).u32(308);
  g.guid(kFlip).u16(1).u32(5).u8(0);
  g.guid(kRotation).u16(1).u32(6).i16(0);
  Header(g, kHLumevo, 0);
  Header(g, kHGeometry, 1);
  Header(g, kHDust, 0);
  Header(g, kHExposure, 0);
  Header(g, kHWB, 0);
  Header(g, kHNoise, 0);
  Header(g, kHFisheye, 0);
  Header(g, kHVignette, 0);
  Header(g, kHRedEye, 0);
  g.guid(kOptions).u16(1).u32(32).u32(0).u32(0).u32(0).u32(1).u32(0).u32(0).u32(0);
  return g;
}

}  // namespace

TEST(ImageProcSet, EmptyRecordGolden) {
  CZrImageProcSet s;
  EXPECT_EQ(s.Write(nullptr, 0), 326);
  std::vector<uint8_t> bytes = WriteAll(s);
  EXPECT_EQ(bytes, EmptyRecord().b);
  EXPECT_EQ(s.m_recordsDone, 0x8u | 0x10 | 0x10000);
}

TEST(ImageProcSet, WholeDevelopmentRoundTripsInVersionTwo) {
  Development a;
  a.Fill();
  std::vector<uint8_t> bytes = WriteAll(a.set);
  ASSERT_EQ((int32_t)bytes.size(), a.set.Write(nullptr, 0));

  Development b;
  b.set.m_geometryFlag = 0;
  b.geometry.SetRotation(0, 90, 0);  // the image as it now stands
  EXPECT_EQ(b.ReadTwoPasses(bytes), (int32_t)bytes.size());
  EXPECT_EQ(b.set.m_rotation, 90);
  EXPECT_EQ(b.set.m_flip, 1);
  EXPECT_EQ(b.set.m_exposureFlag, 1);
  EXPECT_EQ(b.set.m_geometryFlag, 1);
  EXPECT_EQ(b.set.m_curvesConverted, 0);
  EXPECT_EQ(b.curves1.GetChannelCount(), 4);
  EXPECT_EQ(b.wb.m_red, 2.0);
  EXPECT_EQ(b.dust.payload, a.dust.payload);
  EXPECT_EQ(b.set.m_byteBlock, a.set.m_byteBlock);
  EXPECT_EQ(b.set.m_outputOptions[6], 106u);
  EXPECT_EQ(b.set.m_outputOptionsVersion, 1);
  // Everything read back writes the same bytes again.
  EXPECT_EQ(WriteAll(b.set), bytes);
}

TEST(ImageProcSet, ChunksInAnotherOrderReadTheSame) {
  Development a;
  a.Fill();
  std::vector<uint8_t> bytes = WriteAll(a.set);
  // Split into chunks and reverse them.
  std::vector<std::vector<uint8_t>> chunks;
  for (size_t at = 22; at < bytes.size();) {
    uint32_t len = bytes[at + 18] | (bytes[at + 19] << 8) | (bytes[at + 20] << 16) | ((uint32_t)bytes[at + 21] << 24);
    chunks.emplace_back(bytes.begin() + at, bytes.begin() + at + 18 + len);
    at += 18 + len;
  }
  TestBytes reordered;
  reordered.raw(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 22));
  for (auto it = chunks.rbegin(); it != chunks.rend(); ++it) reordered.raw(*it);
  Development b;
  b.geometry.SetRotation(0, 90, 0);
  EXPECT_EQ(b.ReadTwoPasses(reordered.b), (int32_t)bytes.size());
  EXPECT_EQ(WriteAll(b.set), bytes);
}

TEST(ImageProcSet, MasksSelectParts) {
  Development a;
  a.Fill();
  std::vector<uint8_t> bytes = WriteAll(a.set);
  Development b;
  b.set.m_recordMask = 0xC0;  // exposure and white balance only
  b.set.m_headerMask = 0x40;
  b.set.ReadSettings(bytes.data(), (int32_t)bytes.size(), 1000, 750);
  EXPECT_EQ(b.set.m_recordsDone, 0xC0u);
  EXPECT_EQ(b.set.m_headersDone, 0x40u);
  EXPECT_EQ(b.exposure.m_colourMode, 2u);
  EXPECT_EQ(b.set.m_exposureFlag, 1);
  EXPECT_EQ(b.set.m_whiteBalanceFlag, 0);
  EXPECT_EQ(b.set.m_rotation, 0);
  EXPECT_EQ(b.noise.m_level, 0u);
  EXPECT_EQ(b.set.m_readMarker, 1u);

  // Writing with a record mask leaves the other records out.
  Development c;
  c.Fill();
  c.set.m_recordMask = 0x40;
  std::vector<uint8_t> some = WriteAll(c.set);
  EXPECT_EQ(c.set.m_recordsDone, 0x40u);
  EXPECT_EQ(some.size(), 22u + 23 * 12 + 48);  // all flag headers, the exposure record
}

TEST(ImageProcSet, CurveGroupsByIndexAndConversion) {
  CZrLutGroup third;
  third.SetGroupIndex(3);
  std::vector<uint8_t> group = WriteAll(third);
  TestBytes rec;
  rec.guid(kContainer).u16(2).u32(0).raw(group);
  rec.put32(18, (uint32_t)(rec.size() - 18));
  CZrLutGroup g1, g3;
  CZrImageProcSet s;
  s.m_curves1 = &g1;
  s.m_curves3 = &g3;
  g3.CreateChannel(1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  s.ReadSettings(rec.data(), (int32_t)rec.size(), 0, 0);
  EXPECT_EQ(s.m_recordsDone & 0x400, 0x400u);
  EXPECT_EQ(g3.GetChannelCount(), 1);
  // Curve group 1 was not stored: it is converted to four channels, flag clear.
  EXPECT_EQ(g1.GetChannelCount(), 4);
  EXPECT_EQ(s.m_curvesConverted, 0);
  EXPECT_EQ(static_cast<CZrLutChannel*>(g1.GetChannel(1))->m_curveColour.r, 255u);

  // A stored group 1 with one channel comes back with four, flag set.
  CZrLutGroup one;
  std::vector<uint8_t> oneBytes = WriteAll(one);
  TestBytes r2;
  r2.guid(kContainer).u16(2).u32(0).raw(oneBytes);
  r2.put32(18, (uint32_t)(r2.size() - 18));
  CZrLutGroup target;
  CZrImageProcSet t;
  t.m_curves1 = &target;
  t.ReadSettings(r2.data(), (int32_t)r2.size(), 0, 0);
  EXPECT_EQ(target.GetChannelCount(), 4);
  EXPECT_EQ(t.m_curvesConverted, 1);
}

// Found by fuzzing: a stored group 1 without any channel was converted to
// three colour channels and no master, and the next read made that red,
// red, green and blue.
TEST(ImageProcSet, CurveGroupWithoutChannelsGetsItsMasterBack) {
  TestBytes empty;
  empty.raw(std::vector<uint8_t>(CZrLutGroup::StateId(), CZrLutGroup::StateId() + 16)).u8(0xFF).u8(3);
  empty.u32(15).u8(1).u8(0).u8(0).f64(0.0);  // length, group index, no channel, current, contrast
  TestBytes rec;
  rec.guid(kContainer).u16(2).u32(0).raw(empty.b);
  rec.put32(18, (uint32_t)(rec.size() - 18));
  std::vector<uint8_t> bytes = rec.b;
  for (int generation = 0; generation < 2; ++generation) {
    CZrLutGroup g1;
    CZrImageProcSet s;
    s.m_curves1 = &g1;
    s.ReadSettings(bytes.data(), (int32_t)bytes.size(), 0, 0);
    ASSERT_EQ(g1.GetChannelCount(), 4) << generation;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(g1.GetChannel(i)->GetChannelId(), (uint32_t)i) << generation;
      EXPECT_FALSE(g1.GetChannel(i)->IsHueChannel());
    }
    bytes = WriteAll(s);
  }
}

TEST(ImageProcSet, ZeroMultiplierResetsWhiteBalance) {
  CZrWBAdjustment wb;
  wb.m_red = 0.0;
  wb.m_blue = 1.5;
  wb.m_mode = 5;
  TestBytes rec;
  rec.guid(kContainer).u16(2).u32(0).raw(WriteAll(wb));
  rec.put32(18, (uint32_t)(rec.size() - 18));
  CZrWBAdjustment target;
  CZrImageProcSet s;
  s.m_whiteBalance = &target;
  s.ReadSettings(rec.data(), (int32_t)rec.size(), 0, 0);
  EXPECT_EQ(target.m_mode, 2u);
  EXPECT_EQ(target.m_red, 1.0);
  EXPECT_EQ(target.m_blue, 1.0);
}

TEST(ImageProcSet, UnknownChunksAndTextAreSkippedOrBounded) {
  TestBytes rec;
  rec.guid(kContainer).u16(2).u32(0);
  rec.guid("{01234567-89AB-CDEF-0123-456789ABCDEF}").u16(7).u32(4 + 5).zeros(5);
  Id(rec, kText).u16(1).u32(4 + 6).hex("41 42 43 44 45 46");  // no NUL
  rec.guid(kFlip).u16(1).u32(5).u8(1);
  rec.guid(kByteBlock).u16(1).u32(4 + 2).u8(0xAB).u8(0xCD);
  rec.put32(18, (uint32_t)(rec.size() - 18));
  CZrImageProcSet s;
  EXPECT_EQ(s.ReadSettings(rec.data(), (int32_t)rec.size(), 0, 0), (int32_t)rec.size());
  EXPECT_EQ(s.m_text, "ABCDEF");
  EXPECT_EQ(s.m_flip, 1);
  EXPECT_EQ(s.m_byteBlock, (std::vector<uint8_t>{0xAB, 0xCD}));
  EXPECT_EQ(s.m_recordsDone, 0x8u | 0x20000 | 0x80000);
}

// Records cut short at every chunk boundary read the chunks that are there.
TEST(ImageProcSet, TruncatedRecordsReadWhatIsThere) {
  Development a;
  a.Fill();
  std::vector<uint8_t> bytes = WriteAll(a.set);
  for (size_t n = 0; n <= bytes.size(); ++n) {
    Development b;
    int32_t r = b.set.ReadSettings(bytes.data(), (int32_t)n, 1000, 750);
    if (n < 16) {
      ASSERT_EQ(r, 0);
      continue;
    }
    ASSERT_LE(r, std::max<int32_t>((int32_t)n, 22)) << n;  // at least the header is reported
  }
  // Cut right after the flip and rotation values: they are read, the rest not.
  size_t cut = 22 + 23 * 3 + a.usm.GetSize() + a.curves1.GetSize() + a.curves2.GetSize() + 23 + 24;
  Development c;
  c.set.ReadSettings(bytes.data(), (int32_t)cut, 1000, 750);
  EXPECT_EQ(c.set.m_rotation, 90);
  EXPECT_EQ(c.set.m_flip, 1);
  EXPECT_EQ(c.set.m_lumevoFlag, 0);
  EXPECT_EQ(c.exposure.m_colourMode, 0u);
}

TEST(ImageProcSet, LyingLengthsAreRefused) {
  Development a;
  a.Fill();
  std::vector<uint8_t> good = WriteAll(a.set);
  const size_t first = 22;  // the sharpening header
  struct Lie {
    const char* what;
    size_t at;
    uint32_t value;
  };
  const Lie lies[] = {
      {"chunk length below its own field", first + 18, 3},
      {"chunk wider than 16 bits", first + 18, 0x10000},
      {"chunk past the record's length", first + 18, (uint32_t)good.size()},
      {"container length below its own field", 18, 2},
  };
  for (const Lie& l : lies) {
    SCOPED_TRACE(l.what);
    std::vector<uint8_t> bad = good;
    for (int i = 0; i < 4; ++i) bad[l.at + i] = (uint8_t)(l.value >> (8 * i));
    Development b;
    b.noise.m_level = 3;
    EXPECT_EQ(b.set.ReadSettings(bad.data(), (int32_t)bad.size(), 1000, 750), 0);
    EXPECT_EQ(b.noise.m_level, 3u);
    EXPECT_EQ(b.set.m_recordsDone, 0u);
    int32_t consumed = -1;
    IPlavexError* e = b.set.Load(bad.data(), (int32_t)bad.size(), 1000, 750, &consumed);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetCode(), 1014);
    EXPECT_EQ(consumed, 0);
    e->Release();
  }
  CZrImageProcSet s;
  EXPECT_EQ(s.ReadSettings(nullptr, 326, 0, 0), 0);
  EXPECT_EQ(s.m_readMarker, 0u);
  IPlavexError* ok = a.set.Load(good.data(), (int32_t)good.size(), 1000, 750, nullptr);
  EXPECT_EQ(ok, nullptr);
}

// A record too large for a chunk is left out, and the parts after it survive.
TEST(ImageProcSet, WriterLeavesOutARecordTooLargeForAChunk) {
  Development a;
  a.Fill();
  for (int i = 0; i < 6000; ++i) a.redEye.Add({1, 1, 1});
  ASSERT_GT(a.redEye.GetSize(), 0xFFFF);
  std::vector<uint8_t> out;
  IPlavexError* e = a.set.Save(&out);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetCode(), 1014);
  e->Release();
  EXPECT_EQ(a.set.m_recordsDone & 0x400000, 0u);
  Development b;
  b.geometry.SetRotation(0, 90, 0);
  EXPECT_EQ(b.ReadTwoPasses(out), (int32_t)out.size());
  EXPECT_EQ(b.set.m_outputOptions[6], 106u);
  EXPECT_EQ(b.vignette.m_amount, -30);
  EXPECT_EQ(b.redEye.m_entries.size(), 0u);
}

TEST(ImageProcSet, OtherVersionsGiveTheHeaderSize) {
  TestBytes r;
  r.guid(kContainer).u16(3).u32(4);
  CZrImageProcSet s;
  EXPECT_EQ(s.ReadSettings(r.data(), (int32_t)r.size(), 0, 0), 22);
  EXPECT_EQ(s.m_geometryFlag, 0);
  r.b[0] ^= 1;
  EXPECT_EQ(s.ReadSettings(r.data(), (int32_t)r.size(), 0, 0), 0);
}

// Records cut inside their header are read as what they hold: the count
// never passes the bytes given, and loading them succeeds with that count.
TEST(ImageProcSet, CountOfARecordCutInsideItsHeader) {
  const struct {
    uint16_t version;
    int32_t size;
  } cases[] = {{0, 16}, {0, 17}, {1, 18}, {2, 18}, {2, 20}, {2, 21}, {3, 18}, {3, 21}, {0, 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", " << c.size << " bytes");
    TestBytes r;
    r.guid(kContainer).u16(c.version).u32(0x20);
    Development d;
    EXPECT_EQ(d.set.ReadSettings(r.data(), c.size, 0, 0), c.size);
    int32_t consumed = -1;
    IPlavexError* e = d.set.Load(r.data(), c.size, 0, 0, &consumed);
    EXPECT_EQ(e, nullptr);
    if (e) e->Release();
    EXPECT_EQ(consumed, c.size);
  }
}

// A version 2 record that ends inside its length field holds no chunks and
// counts its bytes, yet the checks after the chunks still run.
TEST(ImageProcSet, VersionTwoWithoutItsLengthStillRunsTheChecks) {
  TestBytes r;
  r.guid(kContainer).u16(2).u16(0x1234);  // 20 bytes: half a length field
  for (int32_t n : {18, 20}) {
    SCOPED_TRACE(n);
    Development d;
    d.curves1.SetGroupIndex(1);
    static_cast<CZrLutChannel*>(d.curves1.GetChannel(0))->SetBrightness(1.0);
    d.wb.m_red = 0.0;
    d.wb.m_blue = 2.0;
    d.wb.m_mode = 1;
    EXPECT_EQ(d.set.ReadSettings(r.data(), n, 0, 0), n);
    EXPECT_EQ(d.set.m_recordsDone, 0u);
    // Curve group 1 is reset and brought to master plus red, green and blue.
    EXPECT_EQ(d.curves1.GetChannelCount(), 4);
    EXPECT_EQ(d.curves1.GetModifiedFlags(0xFFFFFFFFu), 0u);
    EXPECT_EQ(d.set.m_curvesConverted, 0);
    // A zero multiplier falls back to the camera's white balance.
    EXPECT_EQ(d.wb.m_mode, 2u);
    EXPECT_EQ(d.wb.m_red, 1.0);
    EXPECT_EQ(d.wb.m_blue, 1.0);
  }
}

TEST(ImageProcSet, ReadsVersionOne) {
  Development a;
  a.Fill();
  std::vector<uint8_t> usm = WriteAll(a.usm), c1 = WriteAll(a.curves1), c2 = WriteAll(a.curves2);
  CZrSizeRes unrotated(1000, 750, nullptr, 300.0);
  std::vector<uint8_t> geo = WriteAll(unrotated);
  TestBytes v1;
  v1.guid(kContainer).u16(1);
  v1.u8(1).u32((uint32_t)usm.size()).raw(usm);
  v1.u8(1).u32((uint32_t)c1.size()).raw(c1);
  v1.u8(0).u32((uint32_t)c2.size()).raw(c2);
  v1.u32((uint32_t)geo.size()).raw(geo);
  v1.u8(1).i16(180).f64(0).f64(0);

  Development b;
  EXPECT_EQ(b.set.ReadSettings(v1.data(), (int32_t)v1.size(), 1000, 750), (int32_t)v1.size());
  EXPECT_EQ(b.set.m_sharpeningFlag, 1);
  EXPECT_EQ(b.set.m_curves1Flag, 1);
  EXPECT_EQ(b.set.m_curves2Flag, 0);
  EXPECT_EQ(b.set.m_flip, 1);
  EXPECT_EQ(b.set.m_rotation, 180);
  EXPECT_EQ(b.usm.GetCount(), 1);
  EXPECT_EQ(WriteAll(b.curves1), c1);
  EXPECT_EQ(b.geometry.GetOutputWidth(), 1000);
  EXPECT_EQ(b.wb.m_mode, 2u);
  EXPECT_EQ(b.wb.m_red, 1.0);
  EXPECT_EQ(b.set.m_recordsDone, 0x1u | 0x2 | 0x4 | 0x8 | 0x10 | 0x20);

  // Legacy factors turn the stored doubles into multipliers.
  TestBytes v1wb = v1;
  v1wb.b.resize(v1wb.size() - 16);
  v1wb.f64(1.5).f64(2.0);
  Development c;
  c.set.m_legacyWB[0] = 2.0;
  c.set.m_legacyWB[1] = 0.5;
  c.set.ReadSettings(v1wb.data(), (int32_t)v1wb.size(), 1000, 750);
  EXPECT_EQ(c.wb.m_red, 3.0);
  EXPECT_EQ(c.wb.m_blue, 1.0);
  EXPECT_EQ(c.wb.m_mode, 1u);
  EXPECT_EQ(c.set.m_whiteBalanceFlag, 1);

  // A part size no chunk could hold is refused.
  TestBytes lie = v1;
  lie.put32(19, 0x00100000u);
  Development d;
  EXPECT_EQ(d.set.ReadSettings(lie.data(), (int32_t)lie.size(), 1000, 750), 0);
}

// The whole development in version 1: what version 1 carries comes back as
// written in version 2.
TEST(ImageProcSet, WholeDevelopmentInVersionOne) {
  Development a;
  a.Fill();
  a.geometry = CZrSizeRes(1000, 750, nullptr, 300.0);
  a.set.m_rotation = 0;
  std::vector<uint8_t> usm = WriteAll(a.usm), c1 = WriteAll(a.curves1), c2 = WriteAll(a.curves2),
                       geo = WriteAll(a.geometry);
  TestBytes v1;
  v1.guid(kContainer).u16(1);
  v1.u8(1).u32((uint32_t)usm.size()).raw(usm);
  v1.u8(1).u32((uint32_t)c1.size()).raw(c1);
  v1.u8(1).u32((uint32_t)c2.size()).raw(c2);
  v1.u32((uint32_t)geo.size()).raw(geo);
  v1.u8(1).i16(0).f64(0).f64(0);
  Development b;
  b.set.ReadSettings(v1.data(), (int32_t)v1.size(), 1000, 750);
  EXPECT_EQ(WriteAll(b.usm), usm);
  EXPECT_EQ(WriteAll(b.curves1), c1);
  EXPECT_EQ(WriteAll(b.curves2), c2);
  EXPECT_EQ(WriteAll(b.geometry), geo);
  EXPECT_EQ(b.set.m_flip, 1);
}

// Every byte of a whole development set to 0x00 and to 0xFF in turn: each
// such record is read within its bytes (the sanitizer build checks the
// reads), and whatever it holds, reading it again gives the same result.
TEST(ImageProcSet, EveryByteSpoiltReadsWithinTheRecord) {
  Development a;
  a.Fill();
  TestBytes v1;  // the same development in the fixed layout of version 1
  v1.guid(kContainer).u16(1);
  v1.u8(1).u32((uint32_t)a.usm.GetSize()).raw(WriteAll(a.usm));
  v1.u8(1).u32((uint32_t)a.curves1.GetSize()).raw(WriteAll(a.curves1));
  v1.u8(1).u32((uint32_t)a.curves2.GetSize()).raw(WriteAll(a.curves2));
  v1.u32((uint32_t)a.geometry.GetSize()).raw(WriteAll(a.geometry));
  v1.u8(1).i16(90).f64(1.5).f64(0.5);
  for (const std::vector<uint8_t>& good : {WriteAll(a.set), v1.b}) {
    for (size_t i = 0; i < good.size(); ++i) {
      for (uint8_t v : {0x00, 0xFF}) {
        std::vector<uint8_t> bad = good;
        if (bad[i] == v) continue;
        bad[i] = v;
        // An exactly sized heap copy, so that any read past it is seen.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bad.size()]);
        std::memcpy(exact.get(), bad.data(), bad.size());
        Development b;
        const int32_t r = b.set.ReadSettings(exact.get(), (int32_t)bad.size(), 1000, 750);
        ASSERT_GE(r, 0) << i;
        ASSERT_LE(r, (int32_t)bad.size()) << i;
        Development c;
        ASSERT_EQ(c.set.ReadSettings(exact.get(), (int32_t)bad.size(), 1000, 750), r) << i;
      }
    }
  }
}
