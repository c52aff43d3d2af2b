// Conversions checked against LittleCMS on Debian's profiles and on small
// table profiles built by the tests.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include "EngineTestSupport.h"

using namespace enginetest;

namespace {

// Profile names are appended straight to these two folders, so the closing slash has to stay:
// kColord + name yields a full path only because of it.
const char kFree[] = "/usr/share/color/icc/";
const char kColord[] = "/usr/share/color/icc/colord/";

// The measures mean something only when result is 0. RunPair leaves early with -1 when LittleCMS
// has no handle for a profile, with the engine's own code when Convert fails and with -2 when no
// transform can be made. The differences then still read 0 and would satisfy any limit, which is
// why callers assert on result first.
struct Outcome {
  int maxCodeDiff = 0;
  double meanDE = 0.0, maxDE = 0.0;
  int result = 0;
};

// Ties the LittleCMS handle to a scope, so that each early return of RunPair closes whichever of
// its two profiles did open. p may be null and has to be tested before use.
struct ProfileRef {
  cmsHPROFILE p;
  explicit ProfileRef(const std::string& path) : p(OpenReference(ReadFileBytes(path))) {}
  ~ProfileRef() {
    if (p) cmsCloseProfile(p);
  }
};

int Channels(cmsHPROFILE p) { return static_cast<int>(cmsChannelsOf(cmsGetColorSpace(p))); }

// Converts the test pixels with the engine and LittleCMS, relative
// colorimetric (LittleCMS adds black-point compensation to perceptual
// transforms with version 4 profiles, which the engine does not do).
Outcome RunPair(const std::string& src, const std::string& dst, int bits) {
  Outcome o;
  ProfileRef s(src), d(dst);
  if (!s.p || !d.p) {
    o.result = -1;
    return o;
  }
  const int inCh = Channels(s.p), outCh = Channels(d.p);
  // The pixels come as 16-bit words at either depth. For 8-bit runs each word is narrowed to a
  // byte below; in 16-bit runs that narrowing drops the high bytes, but px8 is then not read.
  std::vector<uint16_t> px16 = TestPixels(inCh, bits);
  const long n = static_cast<long>(px16.size() / inCh);
  std::vector<uint8_t> px8(px16.begin(), px16.end());
  const void* in = bits > 8 ? static_cast<const void*>(px16.data()) : px8.data();
  // Buffers exist for both depths and the void pointers pick the pair in use. Everything that
  // reads results must branch on bits in the same way, since the other pair still holds zeros.
  std::vector<uint16_t> eng16(n * outCh), ref16(n * outCh);
  std::vector<uint8_t> eng8(n * outCh), ref8(n * outCh);
  void* eng = bits > 8 ? static_cast<void*>(eng16.data()) : eng8.data();
  void* ref = bits > 8 ? static_cast<void*>(ref16.data()) : ref8.data();
  // The 1 is the rendering intent and has to match INTENT_RELATIVE_COLORIMETRIC in the LittleCMS
  // call below; with differing intents the two results would not be comparable.
  o.result = Convert(src, dst, bits, bits, 1, in, eng, n);
  if (o.result) return o;
  // Without cmsFLAGS_NOOPTIMIZE LittleCMS may replace the profile steps with a resampled shortcut,
  // and its approximation error would be counted against the engine.
  cmsHTRANSFORM t = cmsCreateTransform(s.p, LcmsFormat(cmsGetColorSpace(s.p), bits), d.p,
                                       LcmsFormat(cmsGetColorSpace(d.p), bits), INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  if (!t) {
    o.result = -2;
    return o;
  }
  cmsDoTransform(t, in, ref, static_cast<cmsUInt32Number>(n));
  cmsDeleteTransform(t);
  for (long i = 0; i < n * outCh; ++i) {
    int diff = bits > 8 ? std::abs(int(eng16[i]) - int(ref16[i])) : std::abs(int(eng8[i]) - int(ref8[i]));
    o.maxCodeDiff = std::max(o.maxCodeDiff, diff);
  }
  // Both outputs go to Lab through the same destination profile, so a colour difference can only
  // come from the device codes. Lab values lie three to a pixel, hence the 3 * i below.
  std::vector<double> le = ToLab(d.p, eng, bits, n), lr = ToLab(d.p, ref, bits, n);
  double sum = 0.0;
  for (long i = 0; i < n; ++i) {
    double de = DeltaE76(&le[3 * i], &lr[3 * i]);
    sum += de;
    o.maxDE = std::max(o.maxDE, de);
  }
  o.meanDE = sum / n;
  return o;
}

// Returns full paths, and an empty list when the folder can't be opened; the test that uses it has
// to treat empty as a failure.
std::vector<std::string> ColordMatrixProfiles() {
  std::vector<std::string> out;
  DIR* dir = opendir(kColord);
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    // The length test must come first: for a name such as ".." the size minus 4 would wrap round
    // and substr would throw. The match is case-sensitive, so a name ending in ".ICC" is passed
    // over.
    if (name.size() < 4 || name.substr(name.size() - 4) != ".icc") continue;
    // The colour space is tested as well because cmsIsMatrixShaper also accepts grey profiles that
    // carry a tone curve. A profile that LittleCMS can't open is left out without a failure.
    ProfileRef p(kColord + name);
    if (p.p && cmsGetColorSpace(p.p) == cmsSigRgbData && cmsIsMatrixShaper(p.p))
      out.push_back(kColord + name);
  }
  closedir(dir);
  // readdir gives no fixed order; sorting makes the sequence of checks the same on each run.
  std::sort(out.begin(), out.end());
  return out;
}

// The built profiles are written once for the whole suite and shared by its tests through
// s_folder. Write and Built dereference that pointer, so they work only between SetUpTestSuite and
// TearDownTestSuite.
class ReferenceComparison : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = new zrtest::TempFolder();
    using zrtest::IccTableKind;
    Write("rgb_mft1.icc", zrtest::MakeTableRgb(IccTableKind::kMft1));
    Write("rgb_mft2.icc", zrtest::MakeTableRgb(IccTableKind::kMft2));
    Write("rgb_lutab.icc", zrtest::MakeTableRgb(IccTableKind::kLutAB));
    Write("cmyk_mft1.icc", zrtest::MakeTableCmyk(IccTableKind::kMft1));
    Write("cmyk_mft2.icc", zrtest::MakeTableCmyk(IccTableKind::kMft2));
    Write("cmyk_lutab.icc", zrtest::MakeTableCmyk(IccTableKind::kLutAB));
    // The argument is the curve's exponent in steps of 1/256: 563 / 256 is 2.2, 460 / 256 is 1.8,
    // 614 / 256 is 2.4, and the grey profile made with 256 is linear.
    Write("rgb_g22.icc", zrtest::MakeMatrixTrcRgb(563));
    Write("rgb_g18.icc", zrtest::MakeMatrixTrcRgb(460));
    Write("rgb_g24.icc", zrtest::MakeMatrixTrcRgb(614));
    Write("rgb_srgbcurve.icc", zrtest::MakeMatrixTrcRgb(0, 0x04200000));
    Write("gray_g22.icc", zrtest::MakeGrayProfile(563));
    Write("gray_g10.icc", zrtest::MakeGrayProfile(256));
  }
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
  }
  static void Write(const std::string& name, const zrtest::Bytes& b) { s_folder->Write(name, b); }
  static std::string Built(const std::string& name) { return s_folder->File(name); }
  static zrtest::TempFolder* s_folder;
};
zrtest::TempFolder* ReferenceComparison::s_folder = nullptr;

// The 8-bit run is held to one code in any channel, the 16-bit run to a colour difference, as its
// code difference is not looked at. A failed ASSERT leaves only this helper, so the calling test
// goes on with its next pair.
void ExpectMatrixTrcAgreement(const std::string& src, const std::string& dst) {
  SCOPED_TRACE(src + " -> " + dst);
  Outcome o8 = RunPair(src, dst, 8);
  ASSERT_EQ(o8.result, 0);
  EXPECT_LE(o8.maxCodeDiff, 1);
  Outcome o16 = RunPair(src, dst, 16);
  ASSERT_EQ(o16.result, 0);
  EXPECT_LE(o16.maxDE, 0.3);
}

// Limits the mean as well as the worst pixel: a small shift over all pixels could stay under
// maxAllowed yet exceed the mean of 0.5. If the 8-bit conversion fails, the 16-bit one is not
// tried.
void ExpectGridAgreement(const std::string& src, const std::string& dst, double maxAllowed) {
  for (int bits : {8, 16}) {
    SCOPED_TRACE(src + " -> " + dst + " bits " + std::to_string(bits));
    Outcome o = RunPair(src, dst, bits);
    ASSERT_EQ(o.result, 0);
    EXPECT_LE(o.meanDE, 0.5);
    EXPECT_LE(o.maxDE, maxAllowed);
  }
}

TEST_F(ReferenceComparison, FreeProfilesSrgbAndAdobeCompatible) {
  const std::string srgb = std::string(kFree) + "sRGB.icc";
  const std::string adobe = std::string(kFree) + "compatibleWithAdobeRGB1998.icc";
  // Missing system profiles fail the test here instead of skipping it.
  ASSERT_TRUE(FileExists(srgb) && FileExists(adobe));
  ExpectMatrixTrcAgreement(srgb, adobe);
  ExpectMatrixTrcAgreement(adobe, srgb);
  ExpectMatrixTrcAgreement(std::string(kFree) + "LStar-RGB.icc", srgb);
  ExpectMatrixTrcAgreement(std::string(kFree) + "CineonLog_M.icc", srgb);
}

TEST_F(ReferenceComparison, ColordMatrixProfilesToAndFromSrgb) {
  const std::string srgb = std::string(kFree) + "sRGB.icc";
  std::vector<std::string> profiles = ColordMatrixProfiles();
  // With an empty list the loop would check nothing and the test would pass.
  ASSERT_FALSE(profiles.empty());
  for (const std::string& p : profiles) {
    ExpectMatrixTrcAgreement(p, srgb);
    ExpectMatrixTrcAgreement(srgb, p);
  }
}

TEST_F(ReferenceComparison, BuiltMatrixTrcProfiles) {
  const std::string srgb = std::string(kFree) + "sRGB.icc";
  for (const char* name : {"rgb_g22.icc", "rgb_g18.icc", "rgb_srgbcurve.icc"}) {
    ExpectMatrixTrcAgreement(Built(name), srgb);
    ExpectMatrixTrcAgreement(srgb, Built(name));
  }
  // A plain power curve other than 2.2 and 1.8 as the destination has an
  // unbounded slope at black, where the 16-bit linear working values and the
  // Q13 matrix leave a few 8-bit codes: checked on the colour difference.
  ExpectMatrixTrcAgreement(Built("rgb_g24.icc"), srgb);
  // Does by hand what ExpectMatrixTrcAgreement does, with the 8-bit limit raised from 1 code to 4;
  // the 16-bit limit stays at 0.3.
  Outcome o = RunPair(srgb, Built("rgb_g24.icc"), 16);
  ASSERT_EQ(o.result, 0);
  EXPECT_LE(o.maxDE, 0.3);
  o = RunPair(srgb, Built("rgb_g24.icc"), 8);
  ASSERT_EQ(o.result, 0);
  EXPECT_LE(o.maxCodeDiff, 4);
}

TEST_F(ReferenceComparison, GreyMatrixPath) {
  const std::string srgb = std::string(kFree) + "sRGB.icc";
  ExpectMatrixTrcAgreement(Built("gray_g22.icc"), srgb);
  ExpectMatrixTrcAgreement(srgb, Built("gray_g22.icc"));
  ExpectMatrixTrcAgreement(Built("gray_g10.icc"), Built("rgb_g18.icc"));
  // Grey profiles of Debian's free set, towards XYZ and towards Lab.
  ExpectMatrixTrcAgreement(std::string(kFree) + "Gray.icc", srgb);
  ExpectMatrixTrcAgreement(std::string(kFree) + "Gray-CIE_L.icc", srgb);
  ExpectMatrixTrcAgreement(srgb, std::string(kFree) + "Gray-CIE_L.icc");
}

TEST_F(ReferenceComparison, RgbTableProfiles) {
  const std::string srgb = std::string(kFree) + "sRGB.icc";
  // Each profile is used as destination and as source, because a table profile holds separate
  // tables for the two directions.
  for (const char* name : {"rgb_mft1.icc", "rgb_mft2.icc", "rgb_lutab.icc"}) {
    ExpectGridAgreement(srgb, Built(name), 2.0);
    ExpectGridAgreement(Built(name), srgb, 2.0);
  }
}

TEST_F(ReferenceComparison, CmykTableProfiles) {
  const std::string srgb = std::string(kFree) + "sRGB.icc";
  for (const char* name : {"cmyk_mft1.icc", "cmyk_mft2.icc", "cmyk_lutab.icc"}) {
    ExpectGridAgreement(srgb, Built(name), 3.0);
    ExpectGridAgreement(Built(name), srgb, 3.0);
  }
}

TEST_F(ReferenceComparison, TableToTableAndGreyToCmyk) {
  ExpectGridAgreement(Built("rgb_mft2.icc"), Built("cmyk_lutab.icc"), 3.0);
  ExpectGridAgreement(Built("cmyk_mft2.icc"), Built("rgb_lutab.icc"), 3.0);
  ExpectGridAgreement(Built("gray_g22.icc"), Built("cmyk_mft2.icc"), 3.0);
}

TEST_F(ReferenceComparison, LabAndXYZTableSources) {
  // Debian's identity table profiles on Lab and XYZ data, towards sRGB.
  const std::string srgb = std::string(kFree) + "sRGB.icc";
  for (const char* name : {"LCMSLABI.ICM", "LCMSXYZI.ICM"}) {
    SCOPED_TRACE(name);
    Outcome o = RunPair(std::string(kFree) + name, srgb, 16);
    ASSERT_EQ(o.result, 0);
    EXPECT_LE(o.meanDE, 0.5);
    EXPECT_LE(o.maxDE, 2.0);
  }
  // A Lab-data profile whose tables are not the identity (the ITU fax Lab
  // encoding) is converted through them, both ways.
  const std::string itu = std::string(kFree) + "ITULab.icc";
  for (bool toItu : {false, true}) {
    SCOPED_TRACE(toItu ? "sRGB to ITULab" : "ITULab to sRGB");
    Outcome o = toItu ? RunPair(srgb, itu, 16) : RunPair(itu, srgb, 16);
    ASSERT_EQ(o.result, 0);
    EXPECT_LE(o.meanDE, 0.5);
    EXPECT_LE(o.maxDE, 2.0);
  }
}

TEST_F(ReferenceComparison, LabCopyWithinOneStep) {
  // Adds a profile to the suite's shared folder; the other tests don't use this name.
  Write("lab.icc", zrtest::MakeLabIdentity());
  const std::string lab = Built("lab.icc");
  for (int bits : {8, 16}) {
    // The L* scaling below is done in unsigned arithmetic: the largest product, 65535 * 65280 =
    // 4278124800, still fits 32 bits but would overflow a signed int.
    std::vector<uint16_t> px16 = TestPixels(3, bits);
    // L* stays within 0..100 (65280 on the 16-bit scale).
    if (bits > 8)
      for (size_t i = 0; i < px16.size(); i += 3) px16[i] = static_cast<uint16_t>(px16[i] * 65280u / 65535u);
    const long n = static_cast<long>(px16.size() / 3);
    std::vector<uint8_t> px8(px16.begin(), px16.end());
    const void* in = bits > 8 ? static_cast<const void*>(px16.data()) : px8.data();
    std::vector<uint16_t> out16(3 * n);
    std::vector<uint8_t> out8(3 * n);
    void* out = bits > 8 ? static_cast<void*>(out16.data()) : out8.data();
    // Source and destination are the same file, and intent 0 corresponds to the INTENT_PERCEPTUAL
    // given to LittleCMS below.
    ASSERT_EQ(Convert(lab, lab, bits, bits, 0, in, out, n), 0);
    // LittleCMS's identity on 16-bit Lab is the version 4 profile; a copy
    // does not depend on the encoding.
    cmsHPROFILE l2 = cmsCreateLab4Profile(nullptr);
    const cmsUInt32Number format = bits > 8 ? TYPE_Lab_16 : TYPE_Lab_8;
    cmsHTRANSFORM t = cmsCreateTransform(l2, format, l2, format, INTENT_PERCEPTUAL,
                                         cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    std::vector<uint16_t> ref16(3 * n);
    std::vector<uint8_t> ref8(3 * n);
    void* ref = bits > 8 ? static_cast<void*>(ref16.data()) : ref8.data();
    cmsDoTransform(t, in, ref, static_cast<cmsUInt32Number>(n));
    cmsDeleteTransform(t);
    cmsCloseProfile(l2);
    int maxDiff = 0;
    for (long i = 0; i < 3 * n; ++i)
      maxDiff = std::max(maxDiff, bits > 8 ? std::abs(int(out16[i]) - int(ref16[i]))
                                           : std::abs(int(out8[i]) - int(ref8[i])));
    EXPECT_LE(maxDiff, 1) << "bits " << bits;
  }
}

}  // namespace
