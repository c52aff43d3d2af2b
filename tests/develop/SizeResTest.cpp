// The output geometry record: construction from an image, orientation, policy
// switches, and every stored version.
#include <gtest/gtest.h>

#include <functional>

#include "DevelopTestBytes.h"
#include "develop/CHLockCrop.h"
#include "develop/CZrSizeRes.h"

namespace {

const char* kGeometryId = "e0 33 42 37 b8 cc d2 11 0a a9 b7 c1 b1 00 aa 00";
const char* kPolicyId = "89 2a 64 f4 63 ac d1 11 a7 77 00 aa 00 b1 c1 b7";
// A new CZrSizeRes starts with kCrop. The tests hand either code to SetHeuristic, and a geometry
// record stores it ahead of the policy record.
const uint32_t kCrop = 0x43726F70, kSize = 0x53697A65;

// Policy record of image 2000 x 1500 with a crop, in the table's field order.
TestBytes PolicyRecord(uint16_t version, double smin, double smax) {
  TestBytes p;
  p.hex(kPolicyId).u16(version);
  // The length counts from its own first byte: 4 for itself, 25 doubles of 8 and the closing flag
  // byte, 205 in all. With the 18 bytes before it the record has 223 bytes; versions 1 and 2 have
  // no length and take 219.
  if (version >= 3) p.u32(205);
  p.f64(100).f64(200).f64(600).f64(500);  // crop
  p.f64(0).f64(0).f64(0).f64(0);          // previous crop
  p.f64(0).f64(0).f64(2000).f64(1500);    // bounds
  p.f64(2000).f64(1500);                  // W, H
  // The numbers must agree with each other. Image pixels lie at Smax, 600 per inch, so a 500 pixel
  // crop prints 500/600 inch wide, and at R = 300 that gives 250 output pixels.
  p.f64(500.0 / 600).f64(300.0 / 600);    // pw, ph
  p.f64(300).f64(smin).f64(smax).f64(300);  // S, Smin, Smax, R
  p.f64(1.0);                             // K
  p.f64(250).f64(150).f64(250 * 150).f64(500.0 / 300);  // ow, oh, N, A
  p.u8(0);
  return p;
}

// Builds the record by hand, without the class's own writer, so that reader and writer are tested
// against an independent layout. Offsets from version 3 on: version 16, length 18, policy code 22,
// policy length 26, policy record 30. With a 223 byte policy, the mirror byte is at 253, the
// rotation at 254 and, in version 5, the option at 258.
TestBytes GeometryRecord(uint16_t version, uint32_t code, uint8_t mirror, int32_t rotation, uint8_t option) {
  // Policy records have their own numbering that ends at 3, so geometry versions 4 and 5 also hold
  // a version 3 policy.
  TestBytes policy = PolicyRecord(version >= 3 ? 3 : version, 1, 600);
  TestBytes g;
  g.hex(kGeometryId).u16(version);
  if (version >= 3) g.u32(0);
  g.u32(code).u32((uint32_t)policy.size()).raw(policy.b);
  if (version >= 2) g.u8(mirror).i32(rotation);
  if (version >= 5) g.u8(option);
  // The length is known only once the rest is appended, so the zero put in earlier is overwritten
  // here. It counts from offset 18 and includes itself: 259 - 18 = 241 for version 5.
  if (version >= 3) g.put32(18, (uint32_t)(g.size() - 18));
  return g;
}

// Compares the crop in the record's present orientation, in image pixels. GetCropPixelRect is the
// call that maps it back to the stored image.
void ExpectCrop(const CZrSizeRes& s, double l, double t, double r, double b) {
  ZrDoubleRect c;
  s.GetCropRect(&c);
  EXPECT_NEAR(c.left, l, 1e-9);
  EXPECT_NEAR(c.top, t, 1e-9);
  EXPECT_NEAR(c.right, r, 1e-9);
  EXPECT_NEAR(c.bottom, b, 1e-9);
}

}  // namespace

TEST(SizeRes, FromAnImage) {
  CZrSizeRes s(1000, 750, nullptr, 300.0);
  // The constructor takes the output size at scale 1, and the image is twice that in each
  // direction: 1000 x 750 at 300 per inch stands for 2000 x 1500 at the 600 of the maximum
  // sampling.
  EXPECT_EQ(s.GetImageWidth(), 2000);
  EXPECT_EQ(s.GetImageHeight(), 1500);
  ExpectCrop(s, 0, 0, 2000, 1500);
  ZrMeasure pw, ph;
  EXPECT_NEAR(s.GetPrintWidth(&pw)->value, 10.0 / 3, 1e-12);
  EXPECT_NEAR(s.GetPrintHeight(&ph)->value, 2.5, 1e-12);
  EXPECT_EQ(s.GetResolution()->value, 300);
  EXPECT_EQ(s.GetSampling()->value, 300);
  EXPECT_EQ(s.GetMinSampling()->value, 1);
  EXPECT_EQ(s.GetMaxSampling()->value, 600);
  EXPECT_EQ(s.GetOutputWidth(), 1000);
  EXPECT_EQ(s.GetOutputHeight(), 750);
  EXPECT_EQ(s.GetScale(), 1.0);
  EXPECT_EQ(s.GetHeuristic(), kCrop);
  EXPECT_EQ(s.GetOutputScale(), 1.0);
  EXPECT_EQ(s.GetPolicy()->Validate(0), 0);

  // CZrRect takes top, left, bottom, right, in the units of the 1000 x 750 size. Left 20 and top
  // 10 therefore become 40 and 20 in image pixels, and GetScaledCropRect halves them again.
  CZrRect crop(10, 20, 110, 220);
  CZrSizeRes c(1000, 750, &crop, 300.0);
  ExpectCrop(c, 40, 20, 440, 220);
  EXPECT_EQ(c.GetOutputWidth(), 200);
  CZrRect scaled;
  c.GetScaledCropRect(&scaled, 1);
  EXPECT_EQ(scaled.GetLeft(), 20);
  EXPECT_EQ(scaled.GetTop(), 10);
  EXPECT_EQ(scaled.GetRight(), 220);
  EXPECT_EQ(scaled.GetBottom(), 110);
}

TEST(SizeRes, OutputPixelsAreWholeAndAtLeastOne) {
  CZrSizeRes s(1000, 750, nullptr, 300.0);
  // The policy fields are set directly, so m_N still holds 1000 * 750.
  s.GetPolicy()->m_ow = 0.4;
  s.GetPolicy()->m_oh = 1234.9;
  EXPECT_EQ(s.GetOutputWidth(), 1.0);
  EXPECT_EQ(s.GetOutputHeight(), 1234.0);
  // The count comes from the two sides and not from m_N: the width 0.4 is raised to 1, but the
  // height keeps its fraction, giving 1 * 1234.9. Whole pixels are formed only in the width and
  // height getters.
  EXPECT_DOUBLE_EQ(s.GetOutputPixelCount(), 1234.9);
}

// Lengths are held in inches (kind 0) and resolutions per inch (kind 1). The two have separate
// unit codes: for lengths 2 is centimetres, 3 millimetres and 5 points, while for resolutions 1 is
// per centimetre.
TEST(SizeRes, UnitConversions) {
  CZrSizeRes s;
  EXPECT_DOUBLE_EQ(s.LengthToUnit(ZrMeasure(2, 0), 2), 5.08);
  EXPECT_DOUBLE_EQ(s.LengthToUnit(ZrMeasure(2, 0), 5), 144.0);
  // An unknown unit gives 0 on the way out, but on the way in the number is taken unchanged, as 7
  // with unit 42 shows below.
  EXPECT_EQ(s.LengthToUnit(ZrMeasure(2, 0), 9), 0.0);
  EXPECT_DOUBLE_EQ(s.ResolutionToUnit(ZrMeasure(254, 1), 1), 254 * 0.39370078740157477);
  ZrMeasure m;
  s.LengthFromUnit(&m, 25.4, 3);
  EXPECT_NEAR(m.value, 1.0, 1e-15);
  EXPECT_EQ(m.kind, 0u);
  s.LengthFromUnit(&m, 7, 42);
  EXPECT_EQ(m.value, 7.0);
  s.ResolutionFromUnit(&m, 100, 1);
  EXPECT_DOUBLE_EQ(m.value, 254.0);
  EXPECT_EQ(m.kind, 1u);
}

TEST(SizeRes, WriteIntoOneByteLess) {
  CZrSizeRes s(1000, 750, nullptr, 300.0);
  EXPECT_EQ(s.GetSize(), 259);
  std::vector<uint8_t> buf(259, 0xEE);
  // Write returns the size needed even when the buffer is smaller, and stays within the given
  // capacity. The length field then counts what was written, 258 - 18 = 240, where a whole record
  // has 241.
  EXPECT_EQ(s.Write(buf.data(), 258), 259);
  EXPECT_EQ(buf[258], 0xEE);
  EXPECT_EQ(buf[18] | (buf[19] << 8), 240);
}

TEST(SizeRes, MirrorAndRotateRoundTrips) {
  CZrRect crop(10, 20, 110, 220);
  CZrSizeRes s(1000, 750, &crop, 300.0);
  std::vector<uint8_t> before = WriteAll(s);
  s.MirrorHorizontal();
  EXPECT_EQ(s.GetMirror(), 1u);
  s.MirrorHorizontal();
  // Comparing the written bytes demands bit-exact doubles, so the mirror and the quarter turns
  // must not leave rounding errors in any stored field.
  EXPECT_EQ(WriteAll(s), before);
  for (int i = 0; i < 4; ++i) s.RotateClockwise();
  EXPECT_EQ(WriteAll(s), before);

  // The last argument decides whether the geometry moves along. With 1 the crop is mirrored and
  // turned and the image sides swap; with 0, as for t below, only the orientation is recorded and
  // the crop stays.
  s.SetRotation(1, 90, 1);
  EXPECT_EQ(s.GetMirror(), 1u);
  EXPECT_EQ(s.GetRotation(), 90);
  EXPECT_EQ(s.GetImageWidth(), 1500);
  // Mirror about x = 1000, then a quarter turn about (750, 750).
  ExpectCrop(s, 1500 - 220, 2000 - 440, 1500 - 20, 2000 - 40);

  CZrSizeRes t(1000, 750, &crop, 300.0);
  t.SetRotation(0, -90, 0);
  EXPECT_EQ(t.GetRotation(), 270);
  ExpectCrop(t, 40, 20, 440, 220);
}

// Invariant of every policy in all eight orientations: the crop, mapped back
// into the stored image, is the same rectangle, the policy stays consistent,
// and the output keeps its pixel count.
TEST(SizeRes, EightOrientationsKeepTheSourceCrop) {
  for (uint32_t code : {kCrop, kSize}) {
    for (uint32_t mirror = 0; mirror < 2; ++mirror) {
      for (int32_t rotation = 0; rotation < 360; rotation += 90) {
        SCOPED_TRACE(testing::Message() << std::hex << code << std::dec << " " << mirror << " " << rotation);
        CZrRect crop(10, 20, 110, 220);
        CZrSizeRes s(1000, 750, &crop, 300.0);
        ASSERT_EQ(s.SetHeuristic(code), 0);
        ZrDoubleRect source0;
        s.GetCropPixelRect(&source0, 0);
        const double pixels = s.GetOutputPixelCount();
        // A quarter turn exchanges print width and height, so their product is compared instead of
        // each side.
        const double printArea = s.GetPolicy()->m_pw.value * s.GetPolicy()->m_ph.value;
        s.SetRotation(mirror, rotation, 1);
        EXPECT_EQ(s.GetMirror(), mirror);
        EXPECT_EQ(s.GetRotation(), rotation);
        ZrDoubleRect source;
        s.GetCropPixelRect(&source, 0);
        EXPECT_EQ(source.left, source0.left);
        EXPECT_EQ(source.top, source0.top);
        EXPECT_EQ(source.right, source0.right);
        EXPECT_EQ(source.bottom, source0.bottom);
        EXPECT_EQ(s.GetPolicy()->Validate(0), 0);
        EXPECT_NEAR(s.GetOutputPixelCount(), pixels, 1e-6);
        if (code == kSize) {
          EXPECT_NEAR(s.GetPolicy()->m_pw.value * s.GetPolicy()->m_ph.value, printArea, 1e-12);
        }
        // Back to the stored orientation restores the oriented crop too.
        s.SetRotation(0, 0, 1);
        ExpectCrop(s, 40, 20, 440, 220);
      }
    }
  }
}

TEST(SizeRes, PolicySwitches) {
  CZrSizeRes s(1000, 750, nullptr, 300.0);
  EXPECT_EQ(s.SetHeuristic(kSize), 0);
  EXPECT_EQ(s.GetHeuristic(), kSize);
  EXPECT_TRUE(s.GetPolicy()->OutputInPixels());
  // The switch to kSize has set this flag. Clearing it makes a second run of the switch visible,
  // since that would set it again.
  s.GetPolicy()->SetOutputInPixels(0);
  EXPECT_EQ(s.SetHeuristic(kSize), 0);  // no change, no notification
  EXPECT_FALSE(s.GetPolicy()->OutputInPixels());
  const CHeuristic* before = s.GetPolicy();
  // 0x4E6F6E65 is the code CHeuristic itself reports, yet it cannot be selected here. A refused
  // code returns 1, sets the error and leaves the same policy object in place; the next accepted
  // switch resets the error to 0.
  for (uint32_t code : {0x44536574u, 0x4E6F6E65u, 0u}) {
    EXPECT_EQ(s.SetHeuristic(code), 1);
    EXPECT_EQ(s.GetLastError(), 31001);
    EXPECT_EQ(s.GetPolicy(), before);
  }
  EXPECT_EQ(s.SetHeuristic(kCrop), 0);
  EXPECT_EQ(s.GetLastError(), 0);
}

TEST(SizeRes, ResolutionKeepingPixels) {
  CZrSizeRes s(1000, 750, nullptr, 300.0);
  ZrMeasure r150(150, 1);
  // With 1 the pixels are held and the print grows to 1000 / 150 inches. With 0, as for t, the
  // print stays at 10/3 inches and the output falls to 10/3 * 150 = 500.
  s.SetResolution(&r150, 1);
  EXPECT_EQ(s.GetOutputWidth(), 1000);
  ZrMeasure pw;
  EXPECT_NEAR(s.GetPrintWidth(&pw)->value, 1000.0 / 150, 1e-12);
  EXPECT_FALSE(s.GetPolicy()->OutputInPixels());
  CZrSizeRes t(1000, 750, nullptr, 300.0);
  t.SetResolution(&r150, 0);
  EXPECT_EQ(t.GetOutputWidth(), 500);
  EXPECT_TRUE(t.ResolutionChanged());
  EXPECT_TRUE(t.OutputChanged());
  t.ClearChanges();
  EXPECT_FALSE(t.OutputChanged());
  EXPECT_TRUE(t.LimitsChanged());  // the scale limits' bit is kept
}

TEST(SizeRes, WriteAndReadBackByteExact) {
  CZrRect crop(10, 20, 110, 220);
  CZrSizeRes s(1000, 750, &crop, 300.0);
  s.SetHeuristic(kSize);
  s.SetRotation(1, 270, 1);
  s.m_option = 1;
  std::vector<uint8_t> bytes = WriteAll(s);
  CZrSizeRes r;
  // ReadSettings carries the crop from the stored orientation into the reader's own. Setting the
  // same orientation first makes that a null step, which the byte comparison at the end needs.
  r.SetRotation(1, 270, 0);  // the image's present orientation
  EXPECT_EQ(r.ReadSettings(bytes.data(), (int32_t)bytes.size(), 0, 0), 259);
  EXPECT_EQ(r.GetReadVersion(), 5);
  EXPECT_EQ(r.GetHeuristic(), kSize);
  EXPECT_EQ(r.m_option, 1);
  EXPECT_EQ(WriteAll(r), bytes);
}

TEST(SizeRes, ReadsEveryStoredVersion) {
  struct Row {
    uint16_t version;
    int32_t size;
    uint32_t mirror;
    int32_t rotation;
    uint8_t option;
  };
  // Sizes add up as 26 header bytes + 219 policy bytes = 245 for version 1, plus 5 for mirror and
  // rotation in version 2. Version 3 adds a length field to both records (8), and version 5 the
  // option byte. Fields a version lacks read as 0.
  const Row rows[] = {{1, 245, 0, 0, 0}, {2, 250, 1, 180, 0}, {3, 258, 1, 180, 0}, {4, 258, 1, 180, 0}, {5, 259, 1, 180, 7}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    TestBytes g = GeometryRecord(row.version, kSize, 1, 180, 7);
    ASSERT_EQ((int32_t)g.size(), row.size);
    CZrSizeRes r;
    r.SetRotation(row.mirror, row.rotation, 0);
    EXPECT_EQ(r.ReadSettings(g.data(), (int32_t)g.size(), 0, 0), row.size);
    EXPECT_EQ(r.GetReadVersion(), row.version);
    EXPECT_EQ(r.GetHeuristic(), kSize);
    EXPECT_EQ(r.GetMirror(), row.mirror);
    EXPECT_EQ(r.GetRotation(), row.rotation);
    EXPECT_EQ(r.m_option, row.option);
    ExpectCrop(r, 100, 200, 600, 500);
    EXPECT_EQ(r.GetOutputWidth(), 250);
  }
}

TEST(SizeRes, ReadCarriesTheCropIntoTheImagesOrientation) {
  TestBytes g = GeometryRecord(5, kCrop, 0, 0, 0);
  CZrSizeRes r;
  r.SetRotation(0, 90, 0);
  EXPECT_EQ(r.ReadSettings(g.data(), (int32_t)g.size(), 0, 0), 259);
  EXPECT_EQ(r.GetRotation(), 90);
  // Rotated clockwise about (750, 750).
  ExpectCrop(r, 1000, 100, 1300, 600);
  EXPECT_EQ(r.GetImageWidth(), 1500);
}

TEST(SizeRes, ReadRescalesToTheImage) {
  TestBytes g = GeometryRecord(5, kCrop, 0, 0, 0);
  CZrSizeRes r;
  // The last two arguments are the size at scale 1, so the image becomes 1000 x 750, half the
  // stored one. Crop and output are halved with it: left 100 to 50, output width 250 to 125.
  // Passing 0, 0 keeps the stored size.
  EXPECT_EQ(r.ReadSettings(g.data(), (int32_t)g.size(), 500, 375), 259);
  EXPECT_EQ(r.GetImageWidth(), 1000);
  ExpectCrop(r, 50, 100, 300, 250);
  EXPECT_EQ(r.GetOutputWidth(), 125);
}

TEST(SizeRes, UnitSamplingLimitsGiveTheImageDefaults) {
  // Smin and Smax both at 1 make the reader drop the stored geometry, crop included, and build it
  // from the given 800 x 600 as the constructor would.
  TestBytes policy = PolicyRecord(1, 1.0, 1.0);
  TestBytes g;
  g.hex(kGeometryId).u16(1).u32(kCrop).u32((uint32_t)policy.size()).raw(policy.b);
  CZrSizeRes r;
  EXPECT_EQ(r.ReadSettings(g.data(), (int32_t)g.size(), 800, 600), (int32_t)g.size());
  EXPECT_EQ(r.GetImageWidth(), 1600);
  ExpectCrop(r, 0, 0, 1600, 1200);
  EXPECT_EQ(r.GetOutputWidth(), 800);
  EXPECT_EQ(r.GetResolution()->value, 300);
  EXPECT_EQ(r.GetReadVersion(), 1);
}

TEST(SizeRes, TruncatedAndLyingRecords) {
  TestBytes g = GeometryRecord(5, kSize, 0, 0, 0);
  CZrSizeRes base(1000, 750, nullptr, 300.0);
  std::vector<uint8_t> before = WriteAll(base);
  // Too short or foreign: nothing changes.
  EXPECT_EQ(base.ReadSettings(g.data(), 15, 0, 0), 0);
  TestBytes foreign = g;
  foreign.b[3] ^= 0x40;
  EXPECT_EQ(base.ReadSettings(foreign.data(), (int32_t)foreign.size(), 0, 0), 0);
  EXPECT_EQ(base.ReadSettings(nullptr, 259, 0, 0), 0);
  // A policy length no record can have is refused.
  TestBytes lying = g;
  // Offset 26 holds the policy length, after 16 id bytes, the version, the record length and the
  // policy code.
  lying.put32(26, 0x7FFFFFF0u);
  EXPECT_EQ(base.ReadSettings(lying.data(), (int32_t)lying.size(), 0, 0), 0);
  EXPECT_EQ(WriteAll(base), before);
  // Cut inside the policy record: the policy is not read, the defaults stay.
  CZrSizeRes cut;
  // The return value is the size the whole record needs, not the bytes consumed, so a result above
  // the length passed in tells the caller that the data was cut.
  EXPECT_EQ(cut.ReadSettings(g.data(), 100, 0, 0), 259);
  ExpectCrop(cut, 0, 0, 1, 1);
  EXPECT_EQ(cut.GetHeuristic(), kCrop);
}

// A sequence of changes per policy, with the geometry after each change:
// crop, print size, resolution and output pixels.
TEST(SizeRes, ChangeSequencePerPolicy) {
  struct Row {
    const char* change;
    std::function<int32_t(CZrSizeRes&)> apply;
    int32_t result;
    double l, t, r, b, pw, ph, R, ow, oh;
  };
  const ZrMeasure in10(10, 0), in2(2, 0), in15(1.5, 0), ppi150(150, 1);
  // The rows build on each other, so their order matters. Ten inches at 300 would need 3000 pixels
  // from a 2000 pixel crop, so the resolution drops to 200; at two inches it returns to 300. The
  // last row asks for 5000 pixels and is held to the crop's 1000, with result 1.
  const Row crop[] = {
      {"print width 10 in", [&](CZrSizeRes& s) { return s.SetPrintWidth(&in10); }, 0, 0, 0, 2000, 1500, 10, 7.5, 200, 2000, 1500},
      {"print width 2 in", [&](CZrSizeRes& s) { return s.SetPrintWidth(&in2); }, 0, 0, 0, 2000, 1500, 2, 1.5, 300, 600, 450},
      {"resolution 150", [&](CZrSizeRes& s) { return s.SetResolution(&ppi150, 0); }, 0, 0, 0, 2000, 1500, 2, 1.5, 150, 300, 225},
      {"output width 400", [&](CZrSizeRes& s) { return s.SetOutputWidth(400); }, 0, 0, 0, 2000, 1500, 400.0 / 150, 2, 150, 400, 300},
      {"crop 1000 x 750", [&](CZrSizeRes& s) { return s.SetCropRect(500, 300, 1500, 1050, 0); }, 0, 500, 300, 1500, 1050, 200.0 / 150, 1, 150, 200, 150},
      {"output width 5000", [&](CZrSizeRes& s) { return s.SetOutputWidth(5000); }, 1, 500, 300, 1500, 1050, 1000.0 / 150, 5, 150, 1000, 750},
  };
  // Here the crop gives way instead: 2 inches * 600 = 1200 pixels of width. In the last row the
  // 800 x 900 crop can grow only until its height reaches 1500, which makes it 4000/3 wide. That
  // is a sampling of 400 * 600 / (4000/3) = 180, and 180 / 150 = 1.2 is the lowest scale.
  const Row size[] = {
      {"print width 2 in", [&](CZrSizeRes& s) { return s.SetPrintWidth(&in2); }, 0, 0, 0, 1200, 1500, 2, 2.5, 300, 600, 750},
      {"print height 1.5 in", [&](CZrSizeRes& s) { return s.SetPrintHeight(&in15); }, 0, 0, 0, 1200, 900, 2, 1.5, 300, 600, 450},
      // The size policy gives its output in pixels: a new resolution keeps them.
      {"resolution 150", [&](CZrSizeRes& s) { return s.SetResolution(&ppi150, 0); }, 0, 0, 0, 1200, 900, 4, 3, 150, 600, 450},
      {"output width 400", [&](CZrSizeRes& s) { return s.SetOutputWidth(400); }, 0, 0, 0, 800, 900, 400.0 / 150, 3, 150, 400, 450},
      {"scale 1.0 (below 1.2)", [&](CZrSizeRes& s) { return s.SetScale(1.0); }, 1, 0, 0, 4000.0 / 3, 1500, 400.0 / 150, 3, 150, 400, 450},
  };
  struct Policy {
    uint32_t code;
    const Row* rows;
    size_t count;
  };
  for (const Policy& p : {Policy{kCrop, crop, sizeof crop / sizeof crop[0]}, Policy{kSize, size, sizeof size / sizeof size[0]}}) {
    // One object lives through all rows of a policy, so each row starts from the geometry the
    // previous one left.
    CZrSizeRes s(1000, 750, nullptr, 300.0);
    ASSERT_EQ(s.SetHeuristic(p.code), 0);
    for (size_t i = 0; i < p.count; ++i) {
      const Row& row = p.rows[i];
      SCOPED_TRACE(row.change);
      EXPECT_EQ(row.apply(s), row.result);
      ExpectCrop(s, row.l, row.t, row.r, row.b);
      ZrMeasure pw, ph;
      EXPECT_NEAR(s.GetPrintWidth(&pw)->value, row.pw, 1e-9);
      EXPECT_NEAR(s.GetPrintHeight(&ph)->value, row.ph, 1e-9);
      EXPECT_NEAR(s.GetResolution()->value, row.R, 1e-9);
      EXPECT_NEAR(s.GetPolicy()->m_ow, row.ow, 1e-9);
      EXPECT_NEAR(s.GetPolicy()->m_oh, row.oh, 1e-9);
      // The tolerance is wider because the product reaches 3,000,000 and multiplies the small
      // errors of both sides.
      EXPECT_NEAR(s.GetPolicy()->m_N, row.ow * row.oh, 1e-5);
    }
  }
}

TEST(SizeRes, PolicyRecordEndingBeforeTheLimitsGivesTheImageDefaults) {
  TestBytes policy;
  policy.hex(kPolicyId).u16(1).f64(100).f64(200).f64(600).f64(500);  // the crop only
  TestBytes g;
  g.hex(kGeometryId).u16(1).u32(kCrop).u32((uint32_t)policy.size()).raw(policy.b);
  CZrSizeRes r;
  // The record ends before the sampling limits, and without them the stored crop is not used
  // either: the image is built from 400 x 300, uncropped.
  EXPECT_EQ(r.ReadSettings(g.data(), (int32_t)g.size(), 400, 300), (int32_t)g.size());
  ExpectCrop(r, 0, 0, 800, 600);
  EXPECT_EQ(r.GetOutputWidth(), 400);
}

TEST(SizeRes, GoldenRecordRoundTrips) {
  TestBytes g = GeometryRecord(5, kCrop, 0, 0, 0);
  CZrSizeRes r;
  ASSERT_EQ(r.ReadSettings(g.data(), (int32_t)g.size(), 0, 0), 259);
  // Reading and writing back alone could hide an error shared by both; here the writer must
  // reproduce the bytes of the hand-built record.
  EXPECT_EQ(Hex(WriteAll(r)), Hex(g.b));
}

// A record cut at every byte reads into a fresh record: what the data holds
// whole is taken and everything else keeps its default; the stored policy
// code is taken, and the geometry carried into the record's orientation,
// only once the whole record is there.
TEST(SizeRes, EveryCutKeepsTheDefaultsOfTheMissingFields) {
  const TestBytes g = GeometryRecord(5, kSize, 1, 180, 7);
  ASSERT_EQ(g.size(), 259u);
  // Starts at 22, just after the length field. Below 30 the policy length is not complete and
  // counts as 0, which gives 30 + 6 bytes of mirror, rotation and option = 36; from 30 on the sum
  // is 30 + 223 + 6 = 259.
  for (int32_t n = 22; n <= 259; ++n) {
    SCOPED_TRACE(n);
    // The object starts with a 2000 x 1500 crop, yet cuts below 253 expect (0, 0, 1, 1): an
    // accepted read first resets the geometry to the defaults, whereas refused data leaves it as
    // it was.
    CZrSizeRes r(1000, 750, nullptr, 300.0);
    // The policy length is needed to know where the record ends.
    EXPECT_EQ(r.ReadSettings(g.data(), n, 0, 0), n >= 30 ? 259 : 36);
    EXPECT_EQ(r.GetReadVersion(), 5);
    if (n == 259) {
      // Whole: carried from mirrored and turned by 180 degrees to the record's
      // own unrotated orientation, a mirror about y = 750.
      ExpectCrop(r, 100, 1000, 600, 1300);
      EXPECT_EQ(r.GetMirror(), 0u);
      EXPECT_EQ(r.GetRotation(), 0);
    } else {
      // Cut: the stored geometry stays in the orientation stored with it.
      if (n >= 253)
        ExpectCrop(r, 100, 200, 600, 500);
      else
        ExpectCrop(r, 0, 0, 1, 1);
      EXPECT_EQ(r.GetMirror(), n >= 254 ? 1u : 0u);
      EXPECT_EQ(r.GetRotation(), n >= 258 ? 180 : 0);
    }
    // The stored code lies at bytes 22 to 25 and is there long before the end, but it is adopted
    // only at 259.
    EXPECT_EQ(r.GetHeuristic(), n == 259 ? kSize : kCrop);
    EXPECT_EQ(r.m_option, n >= 259 ? 7 : 0);
    EXPECT_EQ(r.GetLastError(), 0);
  }
}

// A stored rotation outside [0, 360) is read as its angle: it turns the crop
// as the plain angle does, and values at the ends of the 32-bit range neither
// wrap nor disturb the read.
TEST(SizeRes, ReadNormalizesAStoredRotation) {
  auto readCrop = [](int32_t stored, ZrDoubleRect* crop) {
    TestBytes g = GeometryRecord(5, kCrop, 0, stored, 0);
    CZrSizeRes r;
    // With the reader at 0 degrees a whole record is turned from its stored angle to 0, so the
    // crop, more than the returned rotation, shows how the angle was read.
    r.SetRotation(0, 0, 0);
    EXPECT_EQ(r.ReadSettings(g.data(), (int32_t)g.size(), 0, 0), 259);
    r.GetCropRect(crop);
    return r.GetRotation();
  };
  const struct {
    // The remainder of a negative number is negative in C++, hence the added 360: INT32_MIN % 360
    // is -128, which becomes 232. Both ends of the range give angles that are no quarter turns, so
    // the test asks only that they act like their reduced value.
    int32_t stored, same;
  } rows[] = {{450, 90}, {-270, 90}, {-90, 270}, {720, 0}, {INT32_MAX, INT32_MAX % 360}, {INT32_MIN, INT32_MIN % 360 + 360}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored);
    ZrDoubleRect got, want;
    EXPECT_EQ(readCrop(row.stored, &got), readCrop(row.same, &want));
    EXPECT_NEAR(got.left, want.left, 1e-9);
    EXPECT_NEAR(got.top, want.top, 1e-9);
    EXPECT_NEAR(got.right, want.right, 1e-9);
    EXPECT_NEAR(got.bottom, want.bottom, 1e-9);
  }
}
