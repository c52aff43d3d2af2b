// Raw files of every camera-body model developed through the host's
// commands: each opens, command 17 reports its developed size, and command
// 18 delivers that size, as a picture, whole and at a quarter of it; without
// a profile folder a raw file opens and its development fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "filelib/DevelopmentEntryFixture.h"
#include "filelib/SessionProfileFolder.h"
#include "support/raw/RawFileBuilder.h"

namespace {

using devtest::Description;
using devtest::DevelopmentEntry;

// A camera body's Model text, its mosaic, the size it develops to (the
// half-height sensor's 4016 x 2616 at its default scale 245/327) and the
// name its camera profiles start with (none: it uses the stored one).
struct Body {
  const char* model;
  uint32_t mosaicWidth, mosaicHeight;
  uint32_t width, height;
  const char* profile;
};

const Body kBodies[] = {
    {"ZERIN R7 ", 108, 84, 96, 72, nullptr},
    {"ZERIN R7S", 108, 84, 96, 72, "Zrp_R7_"},
    {"ZERIN R7Q", 4028, 1324, 3008, 1960, "Zrp_R7_"},
    {"ZERIN R500 ", 3034, 2024, 3008, 2000, "Zrp_R500_"},
    {"ZERIN T26  ", 2496, 1648, 2464, 1632, "Zrp_R8S_"},
    {"ZERIN R8S", 2496, 1648, 2464, 1632, "Zrp_R8S_"},
};

void Put16(std::vector<uint8_t>* v, size_t at, uint16_t x) {
  (*v)[at] = static_cast<uint8_t>(x);
  (*v)[at + 1] = static_cast<uint8_t>(x >> 8);
}

// The camera's colour-balance record in its first layout: colour index 3,
// shot codes and mired code, red and blue levels 1.8 and 1.4.
std::vector<uint8_t> ColourBalance() {
  std::vector<uint8_t> f(156, 0);
  std::memcpy(f.data(), "0100", 4);
  f[7] = 3;
  f[12] = 5;
  Put16(&f, 20, 0x0123);
  Put16(&f, 72, 0x01CC);
  Put16(&f, 74, 0x0166);
  return f;
}

// The body's raw file: camera raw samples through a curve that keeps them
// in the De-Bayer pass's 12 bits, the maker note's levels and balance.
std::vector<uint8_t> RawFile(const Body& b) {
  rawtest::RawFileSpec s;
  s.width = b.mosaicWidth;
  s.height = b.mosaicHeight;
  s.samples = rawtest::TestSamples(b.mosaicWidth, b.mosaicHeight);
  s.curve.resize(4096);
  for (uint32_t i = 0; i < 4096; ++i) s.curve[i] = static_cast<uint16_t>(i);
  s.model = b.model;
  s.bitsPerSampleTag = 12;
  s.whiteBalanceLevels = {{1800, 1000}, {1400, 1000}, {1, 1}, {1, 1}};
  s.colourBalance = ColourBalance();
  return rawtest::BuildRawFile(s);
}

// The spread of each channel of RGB pixels of 1 or 2 bytes per sample, as
// a fraction of the sample range: max minus min.
std::vector<double> ChannelSpread(const std::vector<uint8_t>& rgb, uint32_t bytes) {
  const double top = bytes == 2 ? 65535.0 : 255.0;
  std::vector<uint32_t> lo(3, 65535), hi(3, 0);
  for (size_t i = 0, n = 0; i + bytes <= rgb.size(); i += bytes, ++n) {
    uint32_t v = rgb[i];
    if (bytes == 2) std::memcpy(&v, &rgb[i], 2), v &= 0xFFFF;
    lo[n % 3] = std::min(lo[n % 3], v);
    hi[n % 3] = std::max(hi[n % 3], v);
  }
  std::vector<double> spread;
  for (int c = 0; c < 3; ++c) spread.push_back(hi[c] >= lo[c] ? (hi[c] - lo[c]) / top : 0.0);
  return spread;
}

void PrintTo(const Body& b, std::ostream* os) { *os << '"' << b.model << '"'; }

class CameraBodies : public testing::TestWithParam<Body> {};

TEST_P(CameraBodies, DevelopWholeAndAtAQuarter) {
  const Body& b = GetParam();
  // A folder of the standard and camera base profiles only, so that the
  // camera profiles made are this test's.
  zrtest::SessionProfileFolder folder({"ZRsRGB.icm", "ZRAdobe.icm", "ZRNTSC.icm", "ZrCMYK.icm", "ZRLab.icm",
                                       "ZrLch2.icm", "ZRRBase_QRW.icm", "ZRR7_QRW.icm"});
  DevelopmentEntry e;
  ASSERT_TRUE(e.started);
  const uint32_t h = e.Open(RawFile(b));
  ASSERT_NE(h, 0u);
  for (uint32_t divisor : {1u, 4u}) {
    SCOPED_TRACE("1/" + std::to_string(divisor));
    if (divisor > 1) {
      ASSERT_EQ(e.Geometry(h, b.width / divisor, b.height / divisor, 0, 0), 0);
    }
    // A requested size keeps the image's aspect by its longer side.
    Description d;
    ASSERT_EQ(e.Describe(h, &d), 0);
    EXPECT_EQ(d.width, b.width / divisor);
    EXPECT_NEAR(d.height, b.height / divisor, 1.0);
    int r = -1;
    const std::vector<uint8_t> image = e.DeliverAll(h, &d, &r);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(image.size(), static_cast<size_t>(d.width) * d.height * d.bytes * 3);
    for (double spread : ChannelSpread(image, d.bytes)) EXPECT_GE(spread, 0.25);
  }
  EXPECT_EQ(e.Close(h), 0);
  int profiles = 0;
  for (const std::string& name : folder.List()) {
    if (name.compare(0, 4, "Zrp_") != 0) continue;
    ++profiles;
    EXPECT_TRUE(b.profile && name.compare(0, std::strlen(b.profile), b.profile) == 0) << name;
  }
  EXPECT_EQ(profiles > 0, b.profile != nullptr);
}

// Without a profile folder a raw file still opens, with its description and
// embedded images; its development needs the camera profile and fails.
TEST(CameraBodyWithoutProfileFolder, OpensAndFailsAtTheDelivery) {
  zrtest::ScopedEnv none("ZRFL_COMMON_FILES_DIR", nullptr);
  DevelopmentEntry e;
  ASSERT_TRUE(e.started);
  const uint32_t h = e.Open(RawFile(kBodies[1]));
  ASSERT_NE(h, 0u);
  Description d;
  EXPECT_EQ(e.Describe(h, &d, 49), 0);
  ASSERT_EQ(e.Describe(h, &d), 0);
  EXPECT_EQ(d.width, kBodies[1].width);
  uint32_t count[3] = {12, h};
  EXPECT_EQ(e.Run(37, count), 0);
  EXPECT_EQ(count[2], 1u);
  int r = -1;
  EXPECT_TRUE(e.DeliverAll(h, &d, &r).empty());
  EXPECT_EQ(r, 8);
  EXPECT_EQ(e.Close(h), 0);
}

INSTANTIATE_TEST_SUITE_P(Models, CameraBodies, testing::ValuesIn(kBodies),
                         [](const testing::TestParamInfo<Body>& info) {
                           std::string name;
                           for (const char* c = info.param.model; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
