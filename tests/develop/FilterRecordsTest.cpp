/*
 * Checks the stored form of the sharpening, noise, lens and red-eye records against hand-built
 * bytes, and how their readers treat other versions and short data. A length field, where present,
 * sits at offset 18 and counts itself plus the rest of the record. Golden tests write a filled
 * object and compare; the version tests patch byte 16, the low byte of the version, and read
 * again. Readers differ in what they do with a version they do not take: some return 0 and keep
 * the object, others return the 22 header bytes and set defaults.
 */
#include <gtest/gtest.h>

#include "DevelopTestBytes.h"
#include "develop/CZrFisheye.h"
#include "develop/CZrLEGeneral.h"
#include "develop/CZrLumevo.h"
#include "develop/CZrNoiseReduction.h"
#include "develop/CZrRedEyeReduction.h"
#include "develop/CZrUSMList.h"
#include "develop/CZrVignette.h"

namespace {
const char* kUsmId = "{E42B5160-5DDF-11D2-A90A-00AA00B1C1B7}";
const char* kUsmListId = "{E42B5161-5DDF-11D2-A90A-00AA00B1C1B7}";

// One pass takes 27 bytes: identifier 16, version 2, four 16-bit fields and the threshold byte.
// Amount comes before radius in the bytes.
TestBytes Pass(uint16_t colour, uint16_t second, uint16_t amount, uint16_t radius, uint8_t threshold) {
  TestBytes b;
  b.guid(kUsmId).u16(1).u16(colour).u16(second).u16(amount).u16(radius).u8(threshold);
  return b;
}
}  // namespace

TEST(UnsharpMaskRecords, ListOfThreePassesGolden) {
  CZrUSMList list;
  for (int i = 0; i < 3; ++i) {
    CZrUSM p;
    p.m_colour = (uint32_t)i;
    p.m_second = 10u + i;
    p.m_radius = (uint16_t)(3 + i);
    p.m_amount = (uint16_t)(100 + i);
    p.m_threshold = (uint8_t)(7 + i);
    list.Add(p);
  }
  TestBytes g;
  // The length 86 is its own 4 bytes, the count byte and three passes of 27.
  g.guid(kUsmListId).u16(2).u32(86).u8(3);
  for (int i = 0; i < 3; ++i)
    g.raw(Pass((uint16_t)i, (uint16_t)(10 + i), (uint16_t)(100 + i), (uint16_t)(3 + i), (uint8_t)(7 + i)).b);
  ASSERT_EQ(g.size(), 104u);
  EXPECT_EQ(WriteAll(list), g.b);

  CZrUSMList back;
  EXPECT_EQ(back.Read(g.data(), (int32_t)g.size()), 104);
  ASSERT_EQ(back.GetCount(), 3);
  EXPECT_EQ(back.Get(2).m_radius, 5);
  EXPECT_EQ(back.Get(2).m_amount, 102);
  // Only 60 bytes: one whole pass fits.
  EXPECT_EQ(back.Read(g.data(), 60), 104);
  EXPECT_EQ(back.GetCount(), 1);
}

TEST(UnsharpMaskRecords, VersionOneListAndRejectedPasses) {
  TestBytes v1;
  // A version 1 list has no length field, so its passes begin at offset 19 and not 23.
  v1.guid(kUsmListId).u16(1).u8(2).raw(Pass(1, 0, 50, 9, 2).b).raw(Pass(2, 0, 60, 8, 3).b);
  CZrUSMList list;
  EXPECT_EQ(list.Read(v1.data(), (int32_t)v1.size()), 19 + 54);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.Get(1).m_amount, 60);

  TestBytes v3 = v1;
  v3.b[16] = 3;
  EXPECT_EQ(list.Read(v3.data(), (int32_t)v3.size()), 0);
  // The refused read leaves the two passes from the read before.
  EXPECT_EQ(list.GetCount(), 2);

  // A pass of the wrong version ends the list.
  TestBytes bad = v1;
  // Offset 62 is the version of the second pass. The result still counts both passes although just
  // the first is kept.
  bad.b[19 + 27 + 16] = 2;
  EXPECT_EQ(list.Read(bad.data(), (int32_t)bad.size()), 19 + 54);
  EXPECT_EQ(list.GetCount(), 1);
}

TEST(UnsharpMaskRecords, ListHoldsAtMost255Passes) {
  CZrUSMList list;
  CZrUSM p;
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(list.Add(p));
  // The count is stored in a single byte, so a 256th pass could not be recorded.
  EXPECT_FALSE(list.Add(p));
  EXPECT_EQ(list.GetSize(), 23 + 27 * 255);
}

TEST(NoiseRecord, GoldenAndVersionOneCodes) {
  CZrNoiseReduction n;
  n.m_level = 6;
  n.m_fineEdge = 3;
  TestBytes g;
  // The fine-edge value 3 is stored as 1; the version 1 read below likewise turns 9 into 1.
  g.guid("{926F13E0-AC19-11D4-BFF7-000103208145}").u16(2).u32(9).u32(6).u8(1);
  EXPECT_EQ(WriteAll(n), g.b);

  // Version 1 holds a 16-bit code that is mapped to a level: 1 gives 4, 2 gives 5, 3 gives 8, and
  // the unlisted 7 gives 0.
  const uint16_t codes[] = {0, 1, 2, 3, 7};
  const uint32_t levels[] = {0, 4, 5, 8, 0};
  for (int i = 0; i < 5; ++i) {
    TestBytes v1;
    v1.guid("{926F13E0-AC19-11D4-BFF7-000103208145}").u16(1).u32(7).u16(codes[i]).u8(9);
    CZrNoiseReduction r;
    EXPECT_EQ(r.Read(v1.data(), (int32_t)v1.size()), 25);
    EXPECT_EQ(r.m_level, levels[i]) << codes[i];
    EXPECT_EQ(r.m_fineEdge, 1);
  }
  g.b[16] = 3;
  EXPECT_EQ(n.Read(g.data(), (int32_t)g.size()), 0);
}

TEST(SmallRecords, GoldenBytes) {
  CZrLEGeneral le;
  le.m_values[0] = 1;
  le.m_values[1] = 2;
  le.m_values[2] = 3;
  le.m_values[3] = 0x1FFFF;  // only the low 16 bits are stored
  TestBytes g;
  g.guid("{E55C1D00-261B-11D6-BFF7-00D0B7924146}").u16(2).u32(12).u16(1).u16(2).u16(3).u16(0xFFFF);
  EXPECT_EQ(WriteAll(le), g.b);

  CZrVignette v;
  v.m_amount = -25;
  TestBytes gv;
  gv.guid("{AC6BD5C0-8CF6-11D6-B137-00D0B7924146}").u16(1).u32(6).i16(-25);
  EXPECT_EQ(WriteAll(v), gv.b);

  CZrLumevo l;
  l.m_a = 10;
  l.m_c = 20;
  l.m_b = 30;
  TestBytes gl;
  // The stored order is m_a, m_c, m_b, which the values 10, 20, 30 make visible.
  gl.guid("{AF62868E-B5DC-4D09-961C-699DD054FA0A}").u16(1).u32(10).u16(10).u16(20).u16(30);
  EXPECT_EQ(WriteAll(l), gl.b);

  CZrFisheye f;
  f.m_alternateProjection = true;
  f.m_mode = 7;
  TestBytes gf;
  gf.hex("2d 93 7d 23 69 bb 4f 9b 88 7c 87 ce 3a cc d6 ea").u16(1).u32(9).hex("01 07 00 00 00");
  EXPECT_EQ(WriteAll(f), gf.b);

  CZrRedEyeReduction re;
  re.m_value = 77;
  re.Add({1, 2, 3});
  TestBytes gr;
  // The length 22 is 4 for itself, 4 for the value, 2 for the count and 12 for one entry.
  gr.hex("c6 73 fc 3c 1f 18 49 7c 85 a7 07 15 fc d2 c7 e3").u16(1).u32(22).u32(77).u16(1).u32(1).u32(2).u32(3);
  EXPECT_EQ(WriteAll(re), gr.b);
}

TEST(SmallRecords, VersionRules) {
  TestBytes le;
  le.guid("{E55C1D00-261B-11D6-BFF7-00D0B7924146}").u16(1).u32(12).u16(5).u16(6).u16(7).u16(8);
  CZrLEGeneral l;
  l.m_values[2] = 99;
  // Version 1 carries two of the four values (22 + 4 = 26), so the stored 7 is ignored and the
  // earlier 99 is cleared.
  EXPECT_EQ(l.Read(le.data(), (int32_t)le.size()), 26);
  EXPECT_EQ(l.m_values[1], 6u);
  EXPECT_EQ(l.m_values[2], 0u);
  le.b[16] = 0;
  EXPECT_EQ(l.Read(le.data(), (int32_t)le.size()), 22);
  EXPECT_EQ(l.m_values[0], 0u);

  TestBytes v;
  v.guid("{AC6BD5C0-8CF6-11D6-B137-00D0B7924146}").u16(0).u32(6).i16(5);
  CZrVignette vg;
  vg.m_amount = 3;
  EXPECT_EQ(vg.Read(v.data(), (int32_t)v.size()), 22);
  // Neither the stored 5 nor the earlier 3 remains: version 0 gives the default 80.
  EXPECT_EQ(vg.m_amount, 80);

  TestBytes lm;
  lm.guid("{AF62868E-B5DC-4D09-961C-699DD054FA0A}").u16(2).u32(10).u16(0).u16(0).u16(0);
  CZrLumevo lu;
  EXPECT_EQ(lu.Read(lm.data(), (int32_t)lm.size()), 0);
  EXPECT_EQ(lu.m_a, 51);
  EXPECT_FALSE(lu.IsOff());
  lm.b[16] = 1;
  EXPECT_EQ(lu.Read(lm.data(), (int32_t)lm.size()), 28);
  EXPECT_TRUE(lu.IsOff());

  TestBytes fe;
  fe.hex("2d 93 7d 23 69 bb 4f 9b 88 7c 87 ce 3a cc d6 ea").u16(1).u32(9).u8(0x80);
  CZrFisheye f;
  EXPECT_EQ(f.Read(fe.data(), (int32_t)fe.size()), 27);
  // Any bit set in the flag byte counts as true, here 0x80.
  EXPECT_TRUE(f.m_alternateProjection);
  EXPECT_EQ(f.m_mode, 3u);  // not present: default
}

TEST(SmallRecords, RedEyeCountBeyondTheData) {
  TestBytes g;
  g.hex("c6 73 fc 3c 1f 18 49 7c 85 a7 07 15 fc d2 c7 e3").u16(1).u32(34).u32(5).u16(2).u32(1).u32(2).u32(3);
  CZrRedEyeReduction r;
  // The count promises two entries, but the 40 bytes end after the first, so the second is filled
  // with zeros. The result is 18 + 34 = 52.
  EXPECT_EQ(r.Read(g.data(), 40), 52);
  ASSERT_EQ(r.m_entries.size(), 2u);
  EXPECT_EQ(r.m_entries[0], (CZrRedEyeReduction::Entry{1, 2, 3}));
  EXPECT_EQ(r.m_entries[1], (CZrRedEyeReduction::Entry{0, 0, 0}));

  g.b[16] = 0;
  r.m_value = 9;
  EXPECT_EQ(r.Read(g.data(), (int32_t)g.size()), 22);
  EXPECT_EQ(r.m_value, 0u);
  // Version 0 resets the value but leaves the entries of the previous read in place.
  EXPECT_EQ(r.m_entries.size(), 2u);
}
