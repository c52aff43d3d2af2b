// The exact output of the reader's own baseline decoder (the on-demand path)
// on a set of fixtures, at every scale, whole-image and band by band in
// random order: any change to its entropy decoding, transforms or colour
// conversion that alters a single byte shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "readers/CZrJpegReader.h"
#include "support/jpeg/JpegFixture.h"
#include "ReaderTestUtil.h"
#include "support/platform/PlainForms.h"

using namespace readertest;

namespace {

// A fixture with its pinned results. Entries 0 to 3 of hash and code belong to the four scales,
// entry 4 to the random band run, whose code is several results folded into one number.
struct PinCase {
  const char* name;
  const char* layout;
  int width, height, restart;
  int firstId;     // identifier of the first component (72: taken as RGB)
  int damage;      // 0 none; else every damage-th entropy byte is altered
  uint64_t hash[5];  // scales 1, 2, 4, 8 whole image; scale 1 random bands
  long code[5];
};

// FNV-1a: XOR the byte in, then multiply, wrapping at 64 bits. The running value is passed in, so
// HashImage can chain the rows into one hash.
uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Hash of the decoded rows (row bytes of pixels only, padding left out).
uint64_t HashImage(IPlavexImage* img, int channels) {
  long w = 0, h = 0, rowBytes = 0;
  img->GetWidth(&w);
  img->GetHeight(&h);
  std::vector<uint8_t> px = ReadPixels(img, &rowBytes);
  uint64_t hash = 1469598103934665603ull;
  // Rows are hashed one at a time over w * channels bytes, which keeps a change of row step from
  // changing the hash.
  for (long y = 0; y < h; ++y) hash = Fnv(hash, px.data() + y * rowBytes, static_cast<size_t>(w * channels));
  return hash;
}

std::vector<uint8_t> MakeFile(const PinCase& c) {
  jpegfix::EncodeOptions o = jpegfix::Layout(c.layout, c.width, c.height);
  o.restartInterval = c.restart;
  if (c.firstId) o.componentIds[0] = c.firstId;
  std::vector<uint8_t> jpeg = jpegfix::Encode(o);
  if (c.damage) {
    const long sos = jpegfix::FindMarker(jpeg, 0xDA);
    // Skips the two marker bytes and the scan header, whose big-endian length counts itself: a
    // length of 12 puts the entropy data at sos + 14.
    const size_t start = static_cast<size_t>(sos) + 2 + (jpeg[sos + 2] << 8 | jpeg[sos + 3]);
    // Leaves the first seven entropy bytes and the two bytes of the end marker alone.
    for (size_t i = start + 7; i + 2 < jpeg.size(); i += static_cast<size_t>(c.damage)) {
      // A byte following 0xFF is kept, since it is either a stuffed zero or a marker code.
      if (jpeg[i] != 0xFF && jpeg[i - 1] != 0xFF) jpeg[i] = static_cast<uint8_t>(jpeg[i] ^ 0x5A);
      // Covers both a byte that the XOR turned into 0xFF (0xA5 does) and one that was 0xFF
      // already, so no position visited here can begin a marker.
      if (jpeg[i] == 0xFF) jpeg[i] = 0xFE;
    }
  }
  return jpeg;
}

class JpegOwnDecoderPin : public testing::TestWithParam<PinCase> {};

// Runs one fixture five times and compares with its pins. Results are collected first and checked
// at the end, so one run reports each entry that changed.
void CheckPins(const PinCase& c, bool plain) {
  const std::vector<uint8_t> jpeg = MakeFile(c);
  ASSERT_FALSE(jpeg.empty());
  const int ch = std::string(c.layout) == "grey" ? 1 : 3;
  uint64_t got[5] = {};
  long codes[5] = {};
  const uint32_t scales[4] = {1, 2, 4, 8};
  for (int i = 0; i < 4; ++i) {
    MemFile file(jpeg);
    // Set before the reader is made, so its whole life is spent in the chosen form.
    zrtest::PlainForms forms(plain);
    CZrJpegReader reader(file.stream(), nullptr);
    Manager mgr(16);
    ImagePtr img(mgr.NewImage());
    ASSERT_OK(reader.BeginDecodeScaled(img.get(), scales[i], nullptr));
    // The first band request on a new reader decodes the whole image, so band 0 is enough. The
    // code is stored and not asserted, because the damaged fixtures are meant to fail here while
    // their pixels are still hashed.
    codes[i] = Code(reader.DecodeBandAt(0));
    got[i] = HashImage(img.get(), ch);
  }
  {
    MemFile file(jpeg);
    zrtest::PlainForms forms(plain);
    CZrJpegReader reader(file.stream(), nullptr);
    Manager mgr(16);
    ImagePtr first(mgr.NewImage());
    ASSERT_OK(reader.BeginDecode(first.get(), nullptr));
    // This first request does the whole-image decode; after the second BeginDecode each band is
    // decoded by itself into the new image.
    codes[4] = Code(reader.DecodeBandAt(0));
    ImagePtr again(mgr.NewImage());
    ASSERT_OK(reader.BeginDecode(again.get(), nullptr));
    const int bands = static_cast<int>((c.height + reader.GetBandRows() - 1) / reader.GetBandRows());
    std::vector<int> order(bands);
    for (int k = 0; k < bands; ++k) order[k] = k;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    // Folds each band's result into one number. For damaged420, 83 rows make 6 bands, each
    // returning 1323: the start value gives 1323 * 729 = 964467, the bands add 323 * 364 = 117572,
    // and the sum is the pinned 1082039. When all calls succeed it stays 0.
    for (int k : order) codes[4] = codes[4] * 3 + Code(reader.DecodeBandAt(k)) % 1000;
    got[4] = HashImage(again.get(), ch);
  }
  // Index 0 to 3 in a failure message is the scale 1, 2, 4 or 8; index 4 is the random band run.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c.code[i], codes[i]) << "case " << i;
    EXPECT_EQ(c.hash[i], got[i]) << "case " << i;
  }
}

TEST_P(JpegOwnDecoderPin, OutputIsUnchanged) { CheckPins(GetParam(), false); }

// The plain form of the transforms gives the same bytes.
TEST_P(JpegOwnDecoderPin, PlainTransformsGiveTheSameOutput) { CheckPins(GetParam(), true); }

std::string PinName(const testing::TestParamInfo<PinCase>& i) { return i.param.name; }

// In each fixture the fifth hash equals the first: bands decoded alone in random order must give
// the same bytes as the whole image, even from damaged data. A new fixture should keep to that.
// Both tests share these pins, so the two forms of the transforms cannot drift apart.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, JpegOwnDecoderPin,
    testing::Values(
        PinCase{"grey", "grey", 67, 45, 0, 0, 0,
                {0xee89a1091c570a9dull, 0x2aaac0567c71da26ull, 0x9a5e44de825e691ull, 0x520f69735e518220ull, 0xee89a1091c570a9dull},
                {0, 0, 0, 0, 0}},
        PinCase{"grey_r2", "grey", 33, 129, 2, 0, 0,
                {0x2bf3aa4803d03b9cull, 0x5373fb0676473be6ull, 0x51bcd522b28cb956ull, 0x90ce2770cb0b951dull, 0x2bf3aa4803d03b9cull},
                {0, 0, 0, 0, 0}},
        PinCase{"s444_r7", "444", 41, 37, 7, 0, 0,
                {0x1807d8eafcdb832cull, 0x5318bf6fa7e23e42ull, 0x4aabd69d9d548822ull, 0x394a167b21ddcc90ull, 0x1807d8eafcdb832cull},
                {0, 0, 0, 0, 0}},
        PinCase{"rgb", "444", 40, 24, 0, 72, 0,
                {0x50742e3b292c35b7ull, 0x1385b67461094abfull, 0x8863391e71944b0full, 0x1326b191a90d1a90ull, 0x50742e3b292c35b7ull},
                {0, 0, 0, 0, 0}},
        PinCase{"s422", "422", 101, 61, 0, 0, 0,
                {0x188838aac7adfac4ull, 0xa589181b7dda04e5ull, 0xede6a4bade063763ull, 0x254c1b69f71cd2ffull, 0x188838aac7adfac4ull},
                {0, 0, 0, 0, 0}},
        PinCase{"s420_r3", "420", 130, 75, 3, 0, 0,
                {0x2aa9dfdc8386500bull, 0x1bd95fa090b024full, 0x31bcaa73a7c4c82dull, 0xbb3d147d9eb0f7e6ull, 0x2aa9dfdc8386500bull},
                {0, 0, 0, 0, 0}},
        PinCase{"s420", "420", 97, 83, 0, 0, 0,
                {0xc77caff81238c720ull, 0x1a380dc606de1d04ull, 0x5fde9fc6cfe1c276ull, 0x23fe9e4c479890dull, 0xc77caff81238c720ull},
                {0, 0, 0, 0, 0}},
        PinCase{"s440", "440", 53, 77, 5, 0, 0,
                {0xe32d0f09947ee941ull, 0xc253058ab7fa221bull, 0xfec91ea56d37bca0ull, 0xff55c8f194caec76ull, 0xe32d0f09947ee941ull},
                {0, 0, 0, 0, 0}},
        PinCase{"s221212", "221212", 70, 66, 0, 0, 0,
                {0x5ad74eb19836a67cull, 0x39ac8f42f9fbef16ull, 0x45b36c5758544c14ull, 0x38e3e1651b5abfb4ull, 0x5ad74eb19836a67cull},
                {0, 0, 0, 0, 0}},
        PinCase{"damaged420", "420", 97, 83, 0, 0, 37,
                {0x391b56c43e721bf9ull, 0x5e519ba7ebe64043ull, 0x45c73752718e4703ull, 0xb45a1bbde2083263ull, 0x391b56c43e721bf9ull},
                {1323, 1323, 1323, 1323, 1082039}},
        PinCase{"damaged444_r4", "444", 64, 64, 4, 0, 53,
                {0x4b404aa0a9cf4383ull, 0x8aaa84acd8a99383ull, 0xf76a40a372582783ull, 0xfea2d2bd51234c83ull, 0x4b404aa0a9cf4383ull},
                {1322, 1322, 1322, 1322, 119962}}),
    PinName);

}  // namespace
