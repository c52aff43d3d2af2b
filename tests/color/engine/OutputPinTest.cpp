// Pins the exact output of both arithmetic forms (the running one and the
// plain one) for representative transforms over a fixed pseudo-random
// buffer, so that speed work on the row pipeline, the matrix row and the
// grid interpolators cannot change a single bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include "EngineTestSupport.h"
#include "zrwin/windows.h"

namespace {

// One row of the pin table. The same bit depth is used for input and output, and each of the two
// forms has its own expected checksum.
struct PinCase {
  const char* name;
  const char* src;  // fixture key or a system profile path
  const char* dst;
  int inChannels, outChannels, bits;
  uint64_t mmx, plain;  // FNV-1a 64 of the output bytes
};

// Widths not divisible by 4 or 8 exercise the row tails; two rows with a
// padded source stride exercise the row stepping.
constexpr long kWidth = 1021, kHeight = 3;

// The position of a byte counts as well as its value, because each byte is mixed in before the
// next multiplication. The pinned sums depend on both constants, so changing either would void the
// whole table.
uint64_t Fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

class OutputPinTest : public ::testing::TestWithParam<PinCase> {
 protected:
  // The fixture profiles are written once for the suite and shared by its cases, which only read
  // them.
  static void SetUpTestSuite() {
    s_folder = new zrtest::TempFolder();
    s_paths = new std::vector<std::pair<std::string, std::string>>{
        {"rgb22", s_folder->Write("rgb22.icc", zrtest::MakeMatrixTrcRgb(563))},
        {"rgbTable", s_folder->Write("rgbt.icc", zrtest::MakeMatrixTrcRgb(0))},
        {"rgbLut", s_folder->Write("rgblut.icc", zrtest::MakeTableRgb(zrtest::IccTableKind::kMft2))},
        {"gray", s_folder->Write("gray.icc", zrtest::MakeGrayProfile(563))},
        {"cmyk", s_folder->Write("cmyk.icc", zrtest::MakeTableCmyk(zrtest::IccTableKind::kMft2))},
        {"cmykAB", s_folder->Write("cmykab.icc", zrtest::MakeTableCmyk(zrtest::IccTableKind::kLutAB))},
        {"lab", s_folder->Write("lab.icc", zrtest::MakeLabIdentity(false))},
        {"lch", s_folder->Write("lch.icc", zrtest::MakeLabIdentity(true))},
    };
  }
  static void TearDownTestSuite() {
    delete s_paths;
    delete s_folder;
    s_paths = nullptr;
    s_folder = nullptr;
  }
  // An unknown key comes back unchanged, which is how a case can name a system profile by its
  // path. A new fixture therefore has to be added to s_paths, or its key is taken for a file name
  // and the case is skipped.
  static std::string Path(const char* key) {
    for (const auto& p : *s_paths)
      if (p.first == key) return p.second;
    return key;
  }
  // The form switch outlives an engine and Run leaves it on plain, so it is put back here, even
  // after a failed check, to keep later tests on the running form.
  void TearDown() override { zrwin::SetPlainFormsForTest(false); }

  // Converts the fixed buffer with the MMX form (1) or the plain form (0);
  // returns the checksum.
  uint64_t Run(const PinCase& c, int form) {
    // Set before the engine is created, so that setup and conversion see the same form.
    zrwin::SetPlainFormsForTest(form == 0);
    const long bytes = c.bits / 8;
    // For 8-bit RGB a source row is 1021 * 3 + 6 = 3069 bytes while a destination row is 3063, so
    // stepping the source by the wrong width changes the result. Six is even, which keeps 16-bit
    // samples aligned.
    const long srcRow = kWidth * c.inChannels * bytes + 6;  // padded stride
    const long dstRow = kWidth * c.outChannels * bytes;
    // The output starts as 0xA5, so a byte the engine leaves unwritten enters the checksum as a
    // fixed value that differs from a written zero.
    std::vector<uint8_t> in(size_t(srcRow) * kHeight), out(size_t(dstRow) * kHeight, 0xA5);
    // A fixed start for the xorshift generator gives both forms the same input on every run. It
    // must not be zero, as the generator would then yield only zeros. The first eight pixels are
    // overwritten below, whole pixels alternating between 0 and 0xFF.
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < in.size(); ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      in[i] = static_cast<uint8_t>(x >> 11);
    }
    // Samples on the cube's edges and corners: zeros and full scale.
    for (long k = 0; k < 8 * c.inChannels * bytes; ++k) in[k] = (k / (c.inChannels * bytes)) & 1 ? 0xFF : 0;
    CZrcmEngine* e = nullptr;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_EQ(ZrcmCreate(&e), 0);
    ZrcmSetSourceProfile(e, Path(c.src).c_str());
    ZrcmSetDestinationProfile(e, Path(c.dst).c_str());
    ZrcmSetInputBits(e, c.bits);
    ZrcmSetOutputBits(e, c.bits);
    ZrcmSetRenderingIntent(e, 0);
    EXPECT_EQ(ZrcmProcess(e, kWidth, kHeight, in.data(), out.data(), srcRow, dstRow), 0);
    ZrcmDestroy(e);
    return Fnv1a(out.data(), out.size());
  }

  static zrtest::TempFolder* s_folder;
  static std::vector<std::pair<std::string, std::string>>* s_paths;
};

zrtest::TempFolder* OutputPinTest::s_folder = nullptr;
std::vector<std::pair<std::string, std::string>>* OutputPinTest::s_paths = nullptr;

TEST_P(OutputPinTest, BothFormsKeepTheirBits) {
  const PinCase& c = GetParam();
  const std::string s = Path(c.src), d = Path(c.dst);
  // System profiles depend on what is installed, so a missing one skips the case and does not fail
  // it.
  if (!enginetest::FileExists(s) || !enginetest::FileExists(d)) GTEST_SKIP() << "profile missing";
  const uint64_t mmx = Run(c, 1), plain = Run(c, 0);
  // A mismatch prints the actual sum in hex, in the form the table takes, so an intended change of
  // output can be pinned again.
  EXPECT_EQ(mmx, c.mmx) << std::hex << "running form: 0x" << mmx;
  EXPECT_EQ(plain, c.plain) << std::hex << "plain form: 0x" << plain;
}

const char kSrgb[] = "/usr/share/color/icc/sRGB.icc";
const char kAdobe[] = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

// The cases pair one, three and four channels in each combination but one to one. The sums also
// depend on the fixture builders and the installed profiles, so a change there alters them with no
// change in the engine. GrayToRgb8 is the one case where both forms give the same bytes.
const PinCase kCases[] = {
    {"SrgbToAdobe8", kSrgb, kAdobe, 3, 3, 8, 0xc53a57bce59a0213ull,
     0x29b96de338f6c200ull},
    {"SrgbToAdobe16", kSrgb, kAdobe, 3, 3, 16, 0xc659be43add27369ull,
     0x61e508b9b8e332a3ull},
    {"Rgb22ToTable8", "rgb22", "rgbTable", 3, 3, 8, 0x68da239b976cd049ull,
     0x119baabfbbcdd7deull},
    {"GrayToRgb8", "gray", "rgb22", 1, 3, 8, 0x4bb2686b4414dc63ull,
     0x4bb2686b4414dc63ull},
    {"RgbToGray16", "rgb22", "gray", 3, 1, 16, 0x397529fb14461f64ull,
     0x8515183c54a1395full},
    {"RgbToCmyk8", kSrgb, "cmyk", 3, 4, 8, 0xac5b23903cd49a76ull,
     0xa4268dee9a5b3826ull},
    {"RgbToCmykAB16", "rgb22", "cmykAB", 3, 4, 16, 0x57882ee5c5ed1f9eull,
     0x356935e4dfb8876cull},
    {"CmykToRgb8", "cmyk", "rgb22", 4, 3, 8, 0x2388ae6e0692f53aull,
     0xd668969911ac2b99ull},
    {"CmykToCmyk16", "cmyk", "cmykAB", 4, 4, 16, 0xd2ed80f1a68bd210ull,
     0x67435386923b19fbull},
    {"CmykToGray8", "cmyk", "gray", 4, 1, 8, 0x96827a9bc21c857eull,
     0x7bcf4024d913437dull},
    {"LutRgbToGray8", "rgbLut", "gray", 3, 1, 8, 0x85550bd2dd911c1eull,
     0xa495e21f8d3b7d63ull},
    {"GrayToCmyk16", "gray", "cmyk", 1, 4, 16, 0x5d71849071a704b9ull,
     0x9aa95875d4f25b32ull},
    {"RgbToLab16", "rgb22", "lab", 3, 3, 16, 0xdb00e0ca03404732ull,
     0x2eec30e2f41003bfull},
    {"LabToCmyk8", "lab", "cmyk", 3, 4, 8, 0x1e6fa6131e6f54bfull,
     0xf80d9ec6df8bfbull},
    {"LchToRgb16", "lch", "rgb22", 3, 3, 16, 0x53f48e2a4f53da54ull,
     0x9fb7721a398ca382ull},
    {"RgbToLch8", "rgb22", "lch", 3, 3, 8, 0x2e5bb7389e816f8bull,
     0x38266f9d2ed430dbull},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Transforms, OutputPinTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PinCase>& i) { return i.param.name; });

}  // namespace
