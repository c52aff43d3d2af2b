// The profile reader and model loader on well-formed and malformed profiles.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstring>
#include <string>
#include "EngineTestSupport.h"
#include "color/engine/CZrcmProfile.h"
#include "color/engine/CZrcmProfileModel.h"
#include "color/engine/CZrcmTransform.h"
#include "color/engine/ZrcmColorMath.h"

using zrtest::Bytes;
using zrtest::IccProfileBuilder;
using zrtest::IccSig;

namespace {

// ICC numbers are big-endian, so bytes are placed one by one, whatever the byte order of the
// machine.
void Put32(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 24);
  b[at + 1] = uint8_t(v >> 16);
  b[at + 2] = uint8_t(v >> 8);
  b[at + 3] = uint8_t(v);
}
uint32_t Get32(const Bytes& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
// Offset of the body of a tag (from the tag table).
size_t TagOffset(const Bytes& b, uint32_t sig) {
  // The tag count is at byte 128, after the header, and the table follows at 132 with 12 bytes an
  // entry: signature, offset from the start of the profile, and size. The first match is returned.
  // A result of 0 means no such tag, since offset 0 belongs to the header.
  uint32_t n = Get32(b, 128);
  for (uint32_t i = 0; i < n; ++i)
    if (Get32(b, 132 + 12 * i) == sig) return Get32(b, 132 + 12 * i + 4);
  return 0;
}
// Changes only the size in the tag table and leaves the body and the file length alone, so a test
// can make the two disagree.
void SetTagSize(Bytes& b, uint32_t sig, uint32_t size) {
  uint32_t n = Get32(b, 128);
  for (uint32_t i = 0; i < n; ++i)
    if (Get32(b, 132 + 12 * i) == sig) Put32(b, 132 + 12 * i + 8, size);
}

// Keeps the image beside the parsed profile, so the bytes are still there when a test reads tags
// later. The constructor does not stop on an error; tests look at result, where 0 is success and 9
// a refused profile.
struct Parsed {
  CZrcmBuffer<uint8_t> image;
  CZrcmProfile profile;
  int32_t result;
  explicit Parsed(const Bytes& b) {
    image.SetFrom(b.data(), static_cast<uint32_t>(b.size()));
    result = profile.ParseHeader(image);
  }
};

// Builds a transform between two profile images; the result code.
int32_t BuildPair(const Bytes& src, const Bytes& dst, long intent = 0) {
  // Runs the whole path from two images to a ready transform at 8 bits in and out, with the user
  // curves left as constructed. A refusal of either profile shows up in the one returned code.
  CZrcmBuffer<uint8_t> s, d;
  s.SetFrom(src.data(), static_cast<uint32_t>(src.size()));
  d.SetFrom(dst.data(), static_cast<uint32_t>(dst.size()));
  CZrcmUserCurve in[4], out[4];
  CZrcmTransform t;
  return t.Build(s, d, intent, 0, 8, 8, in, out);
}

Bytes HeaderOnly(uint32_t pcs, uint32_t tagCount, size_t size) {
  IccProfileBuilder p(IccSig("mntr"), IccSig("RGB "), pcs);
  Bytes b = p.Build();
  // The length is forced first and the tag count written afterwards, so the count can claim more
  // entries than the bytes hold.
  b.resize(size, 0);
  Put32(b, 128, tagCount);
  return b;
}

TEST(ZrcmProfile, HeaderAndTagTableChecks) {
  // The smallest profile is 132 bytes, a 128-byte header and the 4-byte tag count, so 131 is
  // refused and 132 with no tags is accepted.
  EXPECT_EQ(Parsed(HeaderOnly(IccSig("XYZ "), 0, 131)).result, 9);
  EXPECT_EQ(Parsed(HeaderOnly(IccSig("XYZ "), 0, 132)).result, 0);
  EXPECT_EQ(Parsed(HeaderOnly(IccSig("Lch "), 0, 132)).result, 0);
  // A connection space has to be one the engine knows; RGB is a device space and is refused in
  // that place.
  EXPECT_EQ(Parsed(HeaderOnly(IccSig("RGB "), 0, 132)).result, 9);
  // A tag count whose table runs past the end.
  EXPECT_EQ(Parsed(HeaderOnly(IccSig("XYZ "), 1, 140)).result, 9);
  // This table would need 0x180000000 bytes, more than 32 bits can hold, so the check has to
  // refuse it without being misled by a wrapped product.
  EXPECT_EQ(Parsed(HeaderOnly(IccSig("XYZ "), 0x20000000, 200)).result, 9);
  Bytes sig = HeaderOnly(IccSig("XYZ "), 0, 132);
  // Byte 36 starts the 'acsp' signature that marks an ICC profile.
  sig[36] = 'x';
  EXPECT_EQ(Parsed(sig).result, 9);
}

TEST(ZrcmProfile, TagPlacementChecks) {
  Bytes good = zrtest::MakeMatrixTrcRgb(563);
  // The unchanged profile must pass first; otherwise the refusals below could come from something
  // other than the single edit each block makes.
  ASSERT_EQ(Parsed(good).result, 0);
  // Shared tag data (gTRC and bTRC share rTRC's) is fine.
  {
    Bytes b = good;
    SetTagSize(b, IccSig("wtpt"), 0x7FFFFFF0);  // beyond the end
    EXPECT_EQ(Parsed(b).result, 9);
  }
  {
    Bytes b = good;
    SetTagSize(b, IccSig("wtpt"), 4);  // shorter than type and reserved word
    EXPECT_EQ(Parsed(b).result, 9);
  }
  {
    // Two entries may point at the same data, but one that starts 8 bytes into another tag's body
    // is refused.
    Bytes b = good;  // wtpt moved onto the middle of desc: partial overlap
    uint32_t n = Get32(b, 128);
    for (uint32_t i = 0; i < n; ++i)
      if (Get32(b, 132 + 12 * i) == IccSig("wtpt"))
        Put32(b, 132 + 12 * i + 4, static_cast<uint32_t>(TagOffset(b, IccSig("desc")) + 8));
    EXPECT_EQ(Parsed(b).result, 9);
  }
  {
    Bytes b = good;  // a tag inside the tag table
    uint32_t n = Get32(b, 128);
    // Offset 132 is the first entry of the tag table itself, so the tag's data would be the table.
    for (uint32_t i = 0; i < n; ++i)
      if (Get32(b, 132 + 12 * i) == IccSig("wtpt")) Put32(b, 132 + 12 * i + 4, 132);
    EXPECT_EQ(Parsed(b).result, 9);
  }
}

TEST(ZrcmProfile, LaterOfTwoEntriesWins) {
  IccProfileBuilder p(IccSig("mntr"), IccSig("RGB "), IccSig("XYZ "));
  // The reader lets the last entry with a signature win, unlike TagOffset above, which returns the
  // first.
  p.AddTag(IccSig("desc"), zrtest::IccDesc("first"));
  p.AddTag(IccSig("desc"), zrtest::IccDesc("second"));
  Parsed parsed(p.Build());
  ASSERT_EQ(parsed.result, 0);
  CZrcmDescTag d;
  ASSERT_EQ(parsed.profile.ReadDescTag(IccSig("desc"), d), 0);
  EXPECT_EQ(d.text, "second");
  // The count includes the closing zero byte: six letters and one more.
  EXPECT_EQ(d.asciiCount, 7u);
}

TEST(ZrcmProfile, Curves) {
  // The expected kind and g are compared only when the result is 0. A single 'curv' entry is gamma
  // in u8.8, so 0x0233 = 563 stands for 563 / 256 = 2.199, and an empty 'curv' is the identity.
  // Parametric types run from 0 to 4, so 5 is refused, and type 4 takes seven parameters where
  // only three are given.
  struct Case {
    Bytes body;
    int32_t result;
    uint32_t kind;
    double g;
  } cases[] = {
      {zrtest::IccCurvGamma(0x0233), 0, CZrcmCurve::kGamma, 563 / 256.0},
      {zrtest::IccCurvTable({}), 0, CZrcmCurve::kIdentity, 1.0},
      {zrtest::IccCurvTable({0, 30000, 65535}), 0, CZrcmCurve::kTable, 1.0},
      {zrtest::IccPara(0, {2.4}), 0, CZrcmCurve::kGamma, 2.4},
      {zrtest::IccPara(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}), 0, CZrcmCurve::kParametric, 2.4},
      {zrtest::IccPara(5, {2.4}), 9, 0, 0},
      {zrtest::IccPara(4, {2.4, 1, 0}), 9, 0, 0},  // parameters past the tag
  };
  for (auto& c : cases) {
    IccProfileBuilder p(IccSig("mntr"), IccSig("GRAY"), IccSig("XYZ "));
    p.AddTag(IccSig("kTRC"), c.body);
    Parsed parsed(p.Build());
    // The header parse accepts the broken curves as well, as it checks where tags lie and not what
    // they hold. The error comes from ReadCurveTag.
    ASSERT_EQ(parsed.result, 0);
    CZrcmCurve curve;
    EXPECT_EQ(parsed.profile.ReadCurveTag(IccSig("kTRC"), curve), c.result);
    if (c.result == 0) {
      EXPECT_EQ(curve.kind, c.kind);
      // Parametric values are stored in steps of 1 / 65536, so 2.4 does not come back exactly.
      EXPECT_NEAR(curve.g, c.g, 1e-4);
    }
  }
  // A 'curv' whose count claims more entries than the tag holds.
  IccProfileBuilder p(IccSig("mntr"), IccSig("GRAY"), IccSig("XYZ "));
  p.AddTag(IccSig("kTRC"), zrtest::IccCurvTable({0, 1000, 2000, 65535}));
  Bytes b = p.Build();
  // The entry count follows the type and the reserved word, at byte 8 of the tag. A count of 1000
  // needs 2000 bytes of samples, and the four real ones fill 8.
  Put32(b, TagOffset(b, IccSig("kTRC")) + 8, 1000);
  Parsed parsed(b);
  CZrcmCurve curve;
  EXPECT_EQ(parsed.profile.ReadCurveTag(IccSig("kTRC"), curve), 9);
}

// The table model returns its input unchanged, so a test only has to break the layout around it or
// compare output with input.
zrtest::IccLutModel Identity3(int points) {
  zrtest::IccLutModel s;
  s.gridPoints = points;
  s.clut = [](const double* in, double* out) {
    for (int i = 0; i < 3; ++i) out[i] = in[i];
  };
  return s;
}

Bytes WithA2B0(const Bytes& body) {
  IccProfileBuilder p(IccSig("scnr"), IccSig("RGB "), IccSig("Lab "));
  p.AddTag(IccSig("A2B0"), body);
  return p.Build();
}

TEST(ZrcmProfile, LutTagStructure) {
  // mft2 with 0 or 1 grid points, table lengths 0 or 1, truncated tables.
  for (int points : {0, 1}) {
    Bytes b = WithA2B0(zrtest::IccMft2(Identity3(2)));
    // Byte 10 of this tag type is the grid point count. At least two points are needed to
    // interpolate between.
    b[TagOffset(b, IccSig("A2B0")) + 10] = static_cast<uint8_t>(points);
    Parsed parsed(b);
    CZrcmLutTag t;
    EXPECT_EQ(parsed.profile.ReadLut16Tag(IccSig("A2B0"), t), 9) << points;
  }
  for (int entries : {0, 1}) {
    Bytes b = WithA2B0(zrtest::IccMft2(Identity3(2)));
    // Bytes 48 and 49 hold the number of input table entries, after the fixed head and the nine
    // matrix values. Both bytes are set because the number is 16 bits wide.
    size_t at = TagOffset(b, IccSig("A2B0")) + 48;
    b[at] = 0;
    b[at + 1] = static_cast<uint8_t>(entries);
    Parsed parsed(b);
    CZrcmLutTag t;
    EXPECT_EQ(parsed.profile.ReadLut16Tag(IccSig("A2B0"), t), 9) << entries;
  }
  {
    Bytes b = WithA2B0(zrtest::IccMft2(Identity3(3)));
    // The CLUT alone takes 27 * 3 * 2 = 162 bytes and the head 52, so 200 bytes are too few even
    // before the curves are counted.
    SetTagSize(b, IccSig("A2B0"), 200);  // the tables do not fit
    Parsed parsed(b);
    CZrcmLutTag t;
    EXPECT_EQ(parsed.profile.ReadLut16Tag(IccSig("A2B0"), t), 9);
  }
  {
    Bytes b = WithA2B0(zrtest::IccMft1(Identity3(3)));
    // 48 bytes of head and six tables of 256 bytes fit exactly, three for input and three for
    // output, which leaves nothing for the 81-byte CLUT.
    SetTagSize(b, IccSig("A2B0"), 48 + 256 * 6);  // no room for the CLUT
    Parsed parsed(b);
    CZrcmLut8Tag t;
    EXPECT_EQ(parsed.profile.ReadLut8Tag(IccSig("A2B0"), t), 9);
    b[TagOffset(b, IccSig("A2B0")) + 10] = 1;
    // The temporary lives until the end of the full expression, so its image is still valid during
    // the read.
    EXPECT_EQ(Parsed(b).profile.ReadLut8Tag(IccSig("A2B0"), t), 9);
  }
  {
    // A tag of one type read as another.
    Parsed parsed(WithA2B0(zrtest::IccMft1(Identity3(3))));
    CZrcmLutTag t;
    EXPECT_EQ(parsed.profile.ReadLut16Tag(IccSig("A2B0"), t), 9);
    // A missing tag gives 10, while a tag that is present but of another type gives 9. Callers can
    // thus tell an absent table from a broken one.
    EXPECT_EQ(parsed.profile.ReadLut16Tag(IccSig("A2B1"), t), 10);
  }
}

TEST(ZrcmProfile, LutABStructure) {
  zrtest::IccLutModel s = Identity3(3);
  {
    Parsed parsed(WithA2B0(zrtest::IccLutAB(s, true, false, false)));  // B curves only
    CZrcmLutABTag t;
    EXPECT_EQ(parsed.profile.ReadLutAtoBTag(IccSig("A2B0"), t), 0);
    EXPECT_FALSE(t.hasClut);
    EXPECT_FALSE(t.hasMatrix);
  }
  {
    Bytes b = WithA2B0(zrtest::IccLutAB(s, true, true, true));
    // The five element offsets start at byte 12 in the order B curves, matrix, M curves, CLUT, A
    // curves, and 0 marks an absent element. Clearing the one at 20 leaves a matrix without the M
    // curves it has to come with.
    Put32(b, TagOffset(b, IccSig("A2B0")) + 20, 0);  // matrix without M curves
    CZrcmLutABTag t;
    EXPECT_EQ(Parsed(b).profile.ReadLutAtoBTag(IccSig("A2B0"), t), 9);
  }
  {
    Bytes b = WithA2B0(zrtest::IccLutAB(s, true, false, true));
    size_t tag = TagOffset(b, IccSig("A2B0"));
    // Element offsets count from the start of the tag, not of the file, so both are added to reach
    // the CLUT. It opens with one point count per input axis, and clut + 1 is the second axis.
    uint32_t clut = Get32(b, tag + 24);
    b[tag + clut + 1] = 1;  // one grid point on an axis
    CZrcmLutABTag t;
    EXPECT_EQ(Parsed(b).profile.ReadLutAtoBTag(IccSig("A2B0"), t), 9);
    b[tag + clut + 1] = 0;
    EXPECT_EQ(Parsed(b).profile.ReadLutAtoBTag(IccSig("A2B0"), t), 9);
  }
  {
    Bytes b = WithA2B0(zrtest::IccLutAB(s, true, false, true));
    size_t tag = TagOffset(b, IccSig("A2B0"));
    Put32(b, tag + 12, 0x00FFFFFF);  // B curves beyond the tag
    CZrcmLutABTag t;
    EXPECT_EQ(Parsed(b).profile.ReadLutAtoBTag(IccSig("A2B0"), t), 9);
  }
  {
    Bytes b = WithA2B0(zrtest::IccLutAB(s, true, false, true));
    // The head takes 32 bytes, so 8 are left, fewer than the 12 that a curve's type, reserved word
    // and count need.
    SetTagSize(b, IccSig("A2B0"), 40);  // curve group cut short
    CZrcmLutABTag t;
    EXPECT_EQ(Parsed(b).profile.ReadLutAtoBTag(IccSig("A2B0"), t), 9);
  }
}

TEST(ZrcmProfileModel, IntentsAndFallbacks) {
  // Both outcomes of a missing table are covered. With A2B0 alone at intent 4, a display profile
  // loads that table but a printer profile is refused with 10. A2B2 alone does not serve intent 0
  // even in a display profile, and the matrix model tried next finds no tags. The kind is compared
  // only on success.
  struct Case {
    const char* tags[3];
    const char* deviceClass;
    const char* space;
    long intent;
    int32_t result;
    uint32_t kind;
  } cases[] = {
      {{"A2B1", nullptr, nullptr}, "mntr", "RGB ", 2, 0, CZrcmProfileModel::kLut},
      {{"A2B0", nullptr, nullptr}, "mntr", "RGB ", 4, 0, CZrcmProfileModel::kLut},
      {{"A2B0", nullptr, nullptr}, "prtr", "RGB ", 4, 10, 0},
      {{"A2B2", nullptr, nullptr}, "mntr", "RGB ", 0, 10, 0},  // falls back to matrix/TRC, which is absent
      // A printer profile without the intent's table: the matrix/TRC model it
      // falls back to lacks its tags (a four-channel space could not use it
      // either).
      {{"A2B0", "A2B1", nullptr}, "prtr", "CMYK", 3, 10, 0},
      {{"A2B0", nullptr, nullptr}, "prtr", "CMYK", 4, 10, 0},
  };
  for (auto& c : cases) {
    // IccSig takes a reference to five characters, four and the closing zero, and a const char*
    // has lost that length. The cast restores it and is valid only while each string in the table
    // has exactly four characters, so "RGB " needs its trailing space.
    IccProfileBuilder p(IccSig(reinterpret_cast<const char(&)[5]>(*c.deviceClass)),
                        IccSig(reinterpret_cast<const char(&)[5]>(*c.space)), IccSig("Lab "));
    for (const char* t : c.tags)
      if (t) p.AddTag(IccSig(reinterpret_cast<const char(&)[5]>(*t)), zrtest::IccMft2(Identity3(2)));
    Parsed parsed(p.Build());
    ASSERT_EQ(parsed.result, 0);
    CZrcmProfileModel m;
    // The last argument picks the direction: true loads the profile as a source, false as a
    // destination.
    EXPECT_EQ(m.Load(parsed.profile, c.intent, true), c.result) << c.tags[0] << " " << c.intent;
    if (c.result == 0) {
      EXPECT_EQ(m.kind, c.kind);
    }
  }
}

TEST(ZrcmProfileModel, ChadWhiteAndChannelChecks) {
  auto withChad = [](uint32_t version, const Bytes& chad) {
    IccProfileBuilder p(IccSig("mntr"), IccSig("GRAY"), IccSig("XYZ "), version);
    p.AddTag(IccSig("kTRC"), zrtest::IccCurvGamma(256));
    p.AddTag(IccSig("chad"), chad);
    return p.Build();
  };
  CZrcmProfileModel a, b, c;
  // The 'chad' tag here has the wrong type on purpose. A version 2 profile loads in spite of it,
  // while in version 4 the tag is read and refused.
  Parsed v2(withChad(0x02100000, zrtest::IccXYZ(1, 1, 1)));
  EXPECT_EQ(a.Load(v2.profile, 0, true), 0);
  Parsed v4(withChad(0x04200000, zrtest::IccXYZ(1, 1, 1)));
  EXPECT_EQ(b.Load(v4.profile, 0, true), 9);
  // Five numbers where the 3 x 3 matrix needs nine.
  Parsed v4short(withChad(0x04200000, zrtest::IccSf32({1, 0, 0, 0, 1})));
  EXPECT_EQ(c.Load(v4short.profile, 0, true), 9);
  // A white point of the wrong size.
  Bytes w = zrtest::MakeMatrixTrcRgb(563);
  // One XYZ value needs 20 bytes: type, reserved word and three 4-byte numbers.
  SetTagSize(w, IccSig("wtpt"), 12);
  CZrcmProfileModel d;
  Parsed wp(w);
  EXPECT_EQ(d.Load(wp.profile, 0, true), 9);
  // An RGB profile whose table has four inputs would read past RGB rows.
  zrtest::IccLutModel four = Identity3(2);
  four.inputs = 4;
  // The builder now passes four inputs, and this function uses the first three, so the table is
  // well formed and only its channel count conflicts with the RGB header.
  four.clut = [](const double* in, double* out) {
    for (int i = 0; i < 3; ++i) out[i] = in[i];
  };
  CZrcmProfileModel e;
  Parsed fp(WithA2B0(zrtest::IccMft2(four)));
  EXPECT_EQ(e.Load(fp.profile, 0, true), 9);
}

TEST(ZrcmProfileModel, MatrixTrcDestinationKeepsGammaAndInvertsColorants) {
  Parsed parsed(zrtest::MakeMatrixTrcRgb(563));
  CZrcmProfileModel m;
  ASSERT_EQ(m.Load(parsed.profile, 0, false), 0);
  EXPECT_EQ(m.kind, CZrcmProfileModel::kMatrixTrc);
  for (int k = 0; k < 3; ++k) {
    // A pure gamma stays a single u8.8 entry, 563, and is not expanded or inverted into a full
    // table when loaded as a destination.
    ASSERT_EQ(m.toneCurves[k].Count(), 1u);
    EXPECT_EQ(m.toneCurves[k].Data()[0], 563);
  }
  CZrcmProfileModel f;
  ASSERT_EQ(f.Load(parsed.profile, 0, true), 0);
  double p[9];
  // The destination side holds the inverse of the colorant matrix and the source side the matrix
  // itself, so their product must be the identity. In row order the diagonal is at 0, 4 and 8,
  // hence i % 4 == 0.
  zrcm::Matrix3x3Product(p, m.matrix, f.matrix);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(p[i], i % 4 == 0 ? 1.0 : 0.0, 1e-9);
  EXPECT_EQ(m.description, "Test RGB gamma");
}

TEST(ZrcmProfileModel, LutABWithoutClutGetsIdentityGrid) {
  zrtest::IccLutModel s3 = Identity3(2);
  Parsed rgb(WithA2B0(zrtest::IccLutAB(s3, true, false, false)));
  CZrcmProfileModel m;
  ASSERT_EQ(m.Load(rgb.profile, 0, true), 0);
  EXPECT_EQ(m.kind, CZrcmProfileModel::kLutAB);
  // Two points an axis are enough, as linear interpolation between the corners reproduces the
  // identity everywhere.
  EXPECT_EQ(m.grid.AxisPoints(0), 2u);
  // A corner of the cube lies exactly on a node, so the results can be compared without a
  // tolerance.
  double in[3] = {65535, 0, 65535}, out[3];
  m.grid.Evaluate(in, out);
  EXPECT_EQ(out[0], 65535);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 65535);
}

TEST(ZrcmCurveTable, InversionAndExpansion) {
  CZrcmCurve dec;
  dec.kind = CZrcmCurve::kTable;
  // A falling curve that does not reach either end of the range. Its inverse falls too: values at
  // or below 5000 give 65535 and those at or above 60000 give 0. On the curve 20000 lies 1.4 steps
  // in and 40000 about 0.67, so the first must give the larger result.
  const uint16_t t[3] = {60000, 30000, 5000};
  dec.table.SetFrom(t, 3);
  CZrcmBuffer<uint16_t> r;
  ASSERT_EQ(BuildCurveTable(dec, r, false, false), 0);
  ASSERT_EQ(r.Count(), 65536u);
  EXPECT_EQ(r.Data()[0], 65535);
  EXPECT_EQ(r.Data()[5000], 65535);
  EXPECT_EQ(r.Data()[60000], 0);
  EXPECT_EQ(r.Data()[65535], 0);
  EXPECT_GT(r.Data()[20000], r.Data()[40000]);
  // A flat run does not divide by zero.
  CZrcmCurve flat;
  flat.kind = CZrcmCurve::kTable;
  // Samples 1 and 2 are equal, so the inverse has a stretch with no rise to divide by. The success
  // code is all that is checked.
  const uint16_t f[4] = {0, 30000, 30000, 65535};
  flat.table.SetFrom(f, 4);
  ASSERT_EQ(BuildCurveTable(flat, r, false, false), 0);
  CZrcmCurve g;
  g.kind = CZrcmCurve::kGamma;
  g.g = 2.0;
  ASSERT_EQ(BuildCurveTable(g, r, true, true), 0);
  // With both flags set the gamma is applied forwards and expanded to a full table, rounded by
  // adding 0.5 and cutting off: 32768 gives 16384.25 and is stored as 16384.
  EXPECT_EQ(r.Data()[32768], static_cast<uint16_t>(std::trunc(std::pow(32768 / 65535.0, 2.0) * 65535 + 0.5)));
  // With both flags clear the same gamma is kept as one u8.8 entry, 2.0 * 256 = 512. Users of the
  // table must therefore look at its count before indexing it by sample.
  ASSERT_EQ(BuildCurveTable(g, r, false, false), 0);
  EXPECT_EQ(r.Count(), 1u);
  EXPECT_EQ(r.Data()[0], 512);
}

TEST(ZrcmProfile, DebianProfilesParseAndTruncationsAreRefused) {
  std::vector<std::string> files;
  for (const char* dir : {"/usr/share/color/icc/", "/usr/share/color/icc/colord/"}) {
    DIR* d = opendir(dir);
    // Either folder may be missing, but the check after the loop still demands at least one
    // profile, so on a machine with none this test fails and is not skipped.
    if (!d) continue;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // The length test comes first, because n.size() - 4 would wrap for a shorter name and make
      // substr throw.
      if (n.size() > 4 && (n.substr(n.size() - 4) == ".icc" || n.substr(n.size() - 4) == ".ICM"))
        files.push_back(std::string(dir) + n);
    }
    closedir(d);
  }
  ASSERT_FALSE(files.empty());
  const Bytes srgb = zrtest::MakeMatrixTrcRgb(0);
  for (const std::string& f : files) {
    Bytes b = enginetest::ReadFileBytes(f);
    EXPECT_EQ(Parsed(b).result, 0) << f;
    // Every cut of the file is refused or converted, never read past.
    for (size_t cut = 0; cut < b.size(); cut += 1 + b.size() / 97) {
      Bytes c(b.begin(), b.begin() + cut);
      // Only the source is cut; the destination stays whole, so a refusal comes from the truncated
      // profile.
      int32_t r = BuildPair(c, srgb);
      EXPECT_TRUE(r == 0 || r == 9 || r == 10) << f << " cut " << cut << " result " << r;
    }
  }
}
}  // namespace
