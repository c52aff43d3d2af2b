// The size policies: numeric cases of the base, the transit policy and the
// crop- and size-locking policies.
#include <gtest/gtest.h>

#include <memory>

#include "DevelopTestBytes.h"
#include "develop/CHDevSetup.h"
#include "develop/CHLockCrop.h"
#include "develop/CHLockSize.h"

namespace {

const ZrMeasure kS300(300, 1), kS1(1, 1), kS600(600, 1);

CHDevSetup Image2000x1500() { return CHDevSetup(2000, 1500, &kS300, &kS1, &kS600); }

void ExpectRect(const ZrDoubleRect& r, double l, double t, double rr, double b) {
  EXPECT_NEAR(r.left, l, 1e-9);
  EXPECT_NEAR(r.top, t, 1e-9);
  EXPECT_NEAR(r.right, rr, 1e-9);
  EXPECT_NEAR(r.bottom, b, 1e-9);
}

struct Expect {
  double pw, ph, S, R, K, ow, oh;
};
void ExpectValues(const CHeuristic& h, const Expect& e) {
  EXPECT_NEAR(h.m_pw.value, e.pw, 1e-9);
  EXPECT_NEAR(h.m_ph.value, e.ph, 1e-9);
  EXPECT_NEAR(h.m_S.value, e.S, 1e-9);
  EXPECT_NEAR(h.m_R.value, e.R, 1e-9);
  EXPECT_NEAR(h.m_K, e.K, 1e-9);
  EXPECT_NEAR(h.m_ow, e.ow, 1e-9);
  EXPECT_NEAR(h.m_oh, e.oh, 1e-9);
  EXPECT_NEAR(h.m_N, e.ow * e.oh, 1e-6);
}

}  // namespace

TEST(SizePolicyBase, DefaultValidates) {
  CHeuristic h;
  EXPECT_EQ(h.GetCode(), 0x4E6F6E65u);
  EXPECT_EQ(h.Validate(0), 0);
  EXPECT_EQ(h.CanEditLimits(), 0);
  EXPECT_EQ(h.CanEditCrop(), 1);
}

TEST(SizePolicyBase, DevSetupFromAnImage) {
  CHDevSetup d = Image2000x1500();
  ExpectRect(d.m_crop, 0, 0, 2000, 1500);
  ExpectValues(d, {2000.0 / 600, 2.5, 300, 300, 1.0, 1000, 750});
  EXPECT_NEAR(d.m_A, 4.0 / 3, 1e-12);
  EXPECT_EQ(d.Validate(0), 0);
  EXPECT_EQ(d.SetScale(2.0), 1);
  EXPECT_EQ(d.m_K, 1.0);
  EXPECT_EQ(d.m_flags & 0xFFF, 0u);
  EXPECT_EQ(d.CanEditCrop(), 0);
  EXPECT_EQ(d.CanEditOutputSize(), 0);
}

TEST(SizePolicyBase, RotationCarriesTheGeometry) {
  CHDevSetup d = Image2000x1500();
  ZrDoubleRect crop = ZrDoubleRect::LTRB(100, 200, 600, 500);
  // The transit policy refuses crops; set it as the base class would.
  d.CHeuristic::SetCropRect(&crop, 0);
  d.RotateClockwise();
  EXPECT_EQ(d.m_W, 1500);
  EXPECT_EQ(d.m_H, 2000);
  ExpectRect(d.m_crop, 1000, 100, 1300, 600);
  EXPECT_NEAR(d.m_ow, 750, 1e-9);
  d.RotateCounterClockwise();
  ExpectRect(d.m_crop, 100, 200, 600, 500);
}

TEST(SizePolicyBase, ValidateReportsTheFirstFailure) {
  CHDevSetup d = Image2000x1500();
  d.m_A = 1.5;  // no longer the crop's aspect
  EXPECT_EQ(d.Validate(0), 203);
  CHDevSetup e = Image2000x1500();
  e.m_crop.right = 1900;
  EXPECT_EQ(e.Validate(0), 205);
  e.m_S.value = 700;
  EXPECT_EQ(e.Validate(0), 100);
}

TEST(SizePolicyBase, NearlyEqual) {
  EXPECT_TRUE(NearlyEqual(1.0, 1.0 + 1e-11));
  EXPECT_FALSE(NearlyEqual(1.0, 1.0 + 1e-9));
  EXPECT_FALSE(NearlyEqual(0.0, 1e-300));
  EXPECT_TRUE(NearlyEqual(1.0, 1.0 - 1e-11));  // exponents differ by one
}

TEST(SizePolicyRecord, WriteIntoA100ByteBuffer) {
  CHDevSetup d = Image2000x1500();
  std::vector<uint8_t> buf(223, 0xEE);
  uint32_t cap = 100;
  EXPECT_EQ(d.WriteState(buf.data(), &cap), 0);
  EXPECT_EQ(cap, 223u);
  TestBytes g;
  g.hex("89 2a 64 f4 63 ac d1 11 a7 77 00 aa 00 b1 c1 b7").u16(3).u32(76);
  g.f64(0).f64(0).f64(2000).f64(1500).f64(0).f64(0).f64(0).f64(0).f64(0);
  EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 94), g.b);
  EXPECT_EQ(buf[94], 0xEE);
  uint32_t none = 0;
  EXPECT_EQ(d.WriteState(nullptr, &none), 0);
  EXPECT_EQ(none, 223u);
}

TEST(SizePolicyRecord, ReadsVersionsOneToThree) {
  auto body = [](TestBytes& b) {
    for (int i = 1; i <= 25; ++i) b.f64(i * 10.0);
    b.u8(1);
  };
  TestBytes v1;
  v1.hex("89 2a 64 f4 63 ac d1 11 a7 77 00 aa 00 b1 c1 b7").u16(1);
  body(v1);
  ASSERT_EQ(v1.size(), 219u);
  CHeuristic h;
  EXPECT_EQ(h.ReadState(v1.data(), 219), 1);
  EXPECT_EQ(h.m_crop.left, 10.0);
  EXPECT_EQ(h.m_A, 250.0);
  EXPECT_EQ(h.m_R.kind, 1u);
  EXPECT_TRUE(h.OutputInPixels());
  EXPECT_EQ(h.m_flags & 0xFFF, 0u);  // reading detects no change

  TestBytes v3;
  v3.hex("89 2a 64 f4 63 ac d1 11 a7 77 00 aa 00 b1 c1 b7").u16(3).u32(205);
  body(v3);
  CHeuristic k;
  EXPECT_EQ(k.ReadState(v3.data(), 223), 1);
  EXPECT_EQ(k.m_Smax.value, 190.0);
  // Cut short: the fields present are taken, the rest keep their values.
  CHeuristic c;
  EXPECT_EQ(c.ReadState(v3.data(), 60), 0);
  EXPECT_EQ(c.m_crop.bottom, 40.0);
  EXPECT_EQ(c.m_previousCrop.left, 0.0);
  EXPECT_EQ(c.m_bounds.right, 1.0);

  TestBytes v4 = v1;
  v4.b[16] = 4;
  CHeuristic n;
  EXPECT_EQ(n.ReadState(v4.data(), 219), 1);
  EXPECT_EQ(n.m_crop.right, 1.0);
  v4.b[0] ^= 1;
  EXPECT_EQ(n.ReadState(v4.data(), 219), 0);
}

TEST(LockCropPolicy, NumericCases) {
  CHDevSetup d = Image2000x1500();
  CHLockCrop c(d);
  EXPECT_EQ(c.m_R0.value, 300.0);
  ZrMeasure ten(10, 0), two(2, 0);
  EXPECT_EQ(c.SetPrintWidth(&ten), 0);
  ExpectValues(c, {10, 7.5, 600, 200, 3, 2000, 1500});
  EXPECT_EQ(c.SetPrintWidth(&two), 0);
  ExpectValues(c, {2, 1.5, 180, 300, 0.6, 600, 450});
  EXPECT_EQ(c.Validate(0), 0);

  CHLockCrop o(d);
  EXPECT_EQ(o.SetOutputWidth(5000), 1);
  EXPECT_NEAR(o.m_ow, 2000, 1e-9);
  EXPECT_NEAR(o.m_oh, 1500, 1e-9);
  EXPECT_EQ(o.SetOutputWidth(1), 1);
  EXPECT_NEAR(o.m_ow, 2000.0 / 600, 1e-12);
  EXPECT_TRUE(o.OutputInPixels());
  EXPECT_EQ(o.Validate(0), 0);

  // A crop beyond the right edge is pushed back; its left edge stays.
  CHLockCrop r(d);
  ZrDoubleRect wide = ZrDoubleRect::LTRB(1500, 100, 2300, 700);
  EXPECT_EQ(r.SetCropRect(&wide, 0), 1);
  ExpectRect(r.m_crop, 1500, 100, 2000, 700);
  ExpectValues(r, {500.0 / 600, 1.0, 300, 300, 1, 250, 300});
  EXPECT_EQ(r.Validate(0), 0);
  EXPECT_NE(r.m_flags & CHeuristic::kChangeCropWidth, 0u);

  // Resolution: the output follows unless it was given in pixels.
  CHLockCrop s(d);
  ZrMeasure r150(150, 1);
  EXPECT_EQ(s.SetResolution(&r150), 0);
  ExpectValues(s, {2000.0 / 600, 2.5, 150, 150, 1, 500, 375});
  EXPECT_EQ(s.SetScale(2.0), 0);
  ExpectValues(s, {2000.0 / 300, 5, 300, 150, 2, 1000, 750});
  EXPECT_EQ(s.SetScale(100.0), 1);  // above Smax / R
  EXPECT_NEAR(s.m_K, 4.0, 1e-12);
  EXPECT_EQ(s.SetOutputPixelCount(1e9), 1);
  EXPECT_NEAR(s.m_N, 2000.0 * 1500, 1e-3);
}

TEST(LockSizePolicy, CropSizeClamps) {
  CHDevSetup d = Image2000x1500();
  CHLockSize s(d);
  ZrMeasure two(2, 0), oneHalf(1.5, 0);
  s.SetPrintWidth(&two);
  s.SetPrintHeight(&oneHalf);  // 600 x 450 output at 300 ppi
  EXPECT_NEAR(s.m_ow, 600, 1e-9);
  EXPECT_NEAR(s.m_oh, 450, 1e-9);
  EXPECT_NEAR(s.m_A, 4.0 / 3, 1e-12);
  double w = 800, h = 800;
  EXPECT_EQ(s.ClampCropSize(&w, &h, 0), 0);
  EXPECT_NEAR(w, 800, 1e-9);
  EXPECT_NEAR(h, 600, 1e-9);
  w = 300;
  h = 300;
  EXPECT_EQ(s.ClampCropSize(&w, &h, 1), 1);
  EXPECT_NEAR(w, 600, 1e-9);
  EXPECT_NEAR(h, 450, 1e-9);
  EXPECT_EQ(s.Validate(0), 0);
}

TEST(LockSizePolicy, NumericCases) {
  CHDevSetup d = Image2000x1500();
  CHLockSize s(d);
  ZrMeasure two(2, 0), oneHalf(1.5, 0);
  // Each print length is held on its own: the width alone changes the aspect.
  EXPECT_EQ(s.SetPrintWidth(&two), 0);
  ExpectValues(s, {2, 2.5, 300, 300, 1, 600, 750});
  ExpectRect(s.m_crop, 0, 0, 1200, 1500);
  EXPECT_NEAR(s.m_A, 0.8, 1e-12);
  EXPECT_EQ(s.SetPrintHeight(&oneHalf), 0);
  ExpectValues(s, {2, 1.5, 300, 300, 1, 600, 450});
  ExpectRect(s.m_crop, 0, 0, 1200, 900);
  EXPECT_EQ(s.Validate(0), 0);

  // A crop size that would end below the bounds moves the crop up.
  EXPECT_EQ(s.MoveCrop(0, 1400), 1);
  EXPECT_NEAR(s.m_crop.top, 600, 1e-9);
  EXPECT_EQ(s.SetCropSize(1600, 1200, 0), 0);
  ExpectRect(s.m_crop, 0, 300, 1600, 1500);
  EXPECT_NEAR(s.m_S.value, 225, 1e-9);
  EXPECT_NEAR(s.m_pw.value, 2, 1e-12);  // the print size stays
  EXPECT_NEAR(s.m_ow, 600, 1e-9);
  EXPECT_EQ(s.Validate(0), 0);

  // Resolution halves: the crop doubles to keep the print size.
  ZrMeasure r150(150, 1);
  CHLockSize t(d);
  t.SetPrintWidth(&two);
  t.SetPrintHeight(&oneHalf);
  EXPECT_EQ(t.SetResolution(&r150), 0);
  ExpectValues(t, {2, 1.5, 150, 150, 1, 300, 225});
  ExpectRect(t.m_crop, 0, 0, 1200, 900);
  EXPECT_EQ(t.Validate(0), 0);

  CHLockSize o(d);
  EXPECT_EQ(o.SetOutputWidth(800), 0);
  EXPECT_NEAR(o.m_ow, 800, 1e-9);
  EXPECT_NEAR(o.m_pw.value, 800.0 / 300, 1e-12);
  EXPECT_NEAR(o.m_crop.Width(), 1600, 1e-9);
  EXPECT_TRUE(o.OutputInPixels());
}

TEST(PolicyFactories, ReplaceTheSlot) {
  EXPECT_EQ(CreateLockSizeHeuristic(nullptr), 1);
  CHDevSetup d = Image2000x1500();
  CHeuristic* slot = new CHLockCrop(d);
  EXPECT_EQ(CreateLockSizeHeuristic(&slot), 0);
  EXPECT_EQ(slot->GetCode(), CHeuristic::kCodeLockSize);
  EXPECT_EQ(static_cast<CHLockSize*>(slot)->m_R0.value, slot->m_R.value);
  ExpectRect(slot->m_crop, 0, 0, 2000, 1500);
  delete slot;
  CHeuristic* empty = nullptr;
  EXPECT_EQ(CreateLockCropHeuristic(&empty), 0);
  EXPECT_EQ(empty->m_W, 1.0);
  delete empty;
}

TEST(LockCropPolicy, HeightSamplingAndOutputHeight) {
  CHDevSetup d = Image2000x1500();
  // The print height gives the width by the aspect, then as a print width.
  CHLockCrop p(d);
  ZrMeasure h75(7.5, 0);
  EXPECT_EQ(p.SetPrintHeight(&h75), 0);
  ExpectValues(p, {10, 7.5, 600, 200, 3, 2000, 1500});
  EXPECT_FALSE(p.OutputInPixels());

  // Sampling: the resolution follows at the same scale; clamped to Smax.
  CHLockCrop s(d);
  ZrMeasure s150(150, 1), s1000(1000, 1);
  EXPECT_EQ(s.SetSampling(&s150), 0);
  ExpectValues(s, {2000.0 / 600, 2.5, 150, 150, 1, 500, 375});
  EXPECT_EQ(s.SetSampling(&s1000), 1);
  ExpectValues(s, {2000.0 / 600, 2.5, 600, 600, 1, 2000, 1500});
  EXPECT_EQ(s.Validate(0), 0);

  // Output height: into [crop height at the lowest sampling, crop height].
  CHLockCrop o(d);
  EXPECT_EQ(o.SetOutputHeight(3000), 1);
  ExpectValues(o, {2000.0 / 300, 5, 600, 300, 2, 2000, 1500});
  EXPECT_TRUE(o.OutputInPixels());
  EXPECT_EQ(o.Validate(0), 0);
  EXPECT_EQ(o.SetOutputHeight(1), 1);
  EXPECT_NEAR(o.m_oh, 1500.0 / 600, 1e-12);
  EXPECT_EQ(o.Validate(0), 0);
}

namespace {

// A size-locking policy printing 2 x 1.5 inches at 300 ppi from a 1200 x 900
// crop at (400, 300), which is also the previous crop.
CHLockSize SizeLockedAt400x300(const CHDevSetup& d) {
  CHLockSize s(d);
  ZrMeasure two(2, 0), oneHalf(1.5, 0);
  s.SetPrintWidth(&two);
  s.SetPrintHeight(&oneHalf);
  s.MoveCrop(400, 300);
  s.KeepPreviousCrop();
  return s;
}

struct CropCase {
  ZrDoubleRect rect;
  uint32_t flags;
  int32_t result;
  ZrDoubleRect crop;
  double S;
};

}  // namespace

TEST(LockSizePolicy, SetCropKeepsTheAspectAnchorsAndBounds) {
  const CropCase cases[] = {
      // Same size: only moved back inside the bounds.
      {ZrDoubleRect::LTRB(1000, 800, 2200, 1700), 0, 0, ZrDoubleRect::LTRB(800, 600, 2000, 1500), 300},
      // Bits 2 and 3 hold the right and bottom edges.
      {ZrDoubleRect::LTRB(400, 300, 2000, 1500), 12, 0, ZrDoubleRect::LTRB(400, 300, 2000, 1500), 225},
      // Mode 1 follows the width and centres vertically on the previous crop.
      {ZrDoubleRect::LTRB(100, 0, 1700, 1000), 1, 0, ZrDoubleRect::LTRB(100, 150, 1700, 1350), 225},
      // Mode 2 follows the height and centres horizontally.
      {ZrDoubleRect::LTRB(0, 100, 1000, 1300), 2, 0, ZrDoubleRect::LTRB(200, 100, 1800, 1300), 225},
      // Smaller than the output: raised to it, which is reported.
      {ZrDoubleRect::LTRB(0, 0, 100, 75), 0, 1, ZrDoubleRect::LTRB(0, 0, 600, 450), 600},
  };
  CHDevSetup d = Image2000x1500();
  for (const CropCase& c : cases) {
    SCOPED_TRACE(c.flags);
    CHLockSize s = SizeLockedAt400x300(d);
    EXPECT_EQ(s.SetCrop(&c.rect, c.flags), c.result);
    ExpectRect(s.m_crop, c.crop.left, c.crop.top, c.crop.right, c.crop.bottom);
    EXPECT_NEAR(s.m_S.value, c.S, 1e-9);
    EXPECT_NEAR(s.m_K, c.S / 300, 1e-12);
    EXPECT_NEAR(s.m_ow, 600, 1e-9);  // the output stays
    EXPECT_EQ(s.Validate(0), 0);
  }
}

TEST(LockSizePolicy, SamplingOutputHeightAndRescale) {
  CHDevSetup d = Image2000x1500();
  // Sampling: the resolution falls to what the bounds allow, the crop follows.
  CHLockSize s = SizeLockedAt400x300(d);
  ZrMeasure s150(150, 1), s1000(1000, 1);
  EXPECT_EQ(s.SetSampling(&s150), 0);
  ExpectValues(s, {2, 1.5, 150, 250, 0.6, 500, 375});
  ExpectRect(s.m_crop, 0, 0, 2000, 1500);
  EXPECT_EQ(s.SetSampling(&s1000), 1);
  ExpectValues(s, {2, 1.5, 600, 300, 2, 600, 450});
  EXPECT_NEAR(s.m_crop.Width(), 600, 1e-9);
  EXPECT_EQ(s.Validate(0), 0);

  CHLockSize o(d);
  EXPECT_EQ(o.SetOutputHeight(600), 0);
  EXPECT_NEAR(o.m_oh, 600, 1e-9);
  EXPECT_NEAR(o.m_ph.value, 2, 1e-12);
  EXPECT_NEAR(o.m_crop.Height(), 1200, 1e-9);
  EXPECT_NEAR(o.m_A, (1000.0 / 300) / 2, 1e-12);
  EXPECT_TRUE(o.OutputInPixels());

  // A smaller image lowers the output at the same print size.
  const ZrMeasure mn(1, 1), mx(600, 1);
  CHLockSize w = SizeLockedAt400x300(d);
  EXPECT_EQ(w.Rescale(500, 400, &mn, &mx), 1);
  ExpectValues(w, {2, 1.5, 600, 250, 2.4, 500, 375});
  ExpectRect(w.m_crop, 0, 25, 500, 400);  // pushed back inside the new extent
  ExpectRect(w.m_bounds, 0, 0, 500, 400);
  EXPECT_EQ(w.m_W, 500.0);
  EXPECT_EQ(w.m_H, 400.0);
  EXPECT_EQ(w.Validate(0), 0);
  CHLockSize h = SizeLockedAt400x300(d);
  EXPECT_EQ(h.Rescale(4000, 300, &mn, &mx), 1);
  ExpectValues(h, {2, 1.5, 600, 200, 3, 400, 300});
  ExpectRect(h.m_crop, 400, 0, 800, 300);
  EXPECT_EQ(h.Validate(0), 0);
}
