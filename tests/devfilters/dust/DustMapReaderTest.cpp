// The dust-map blob reader: header checks (wrapping sums, unbounded sizes,
// exit-pupil codes the detector divides by), eager inflation band by band
// and streams that end early.
#include <gtest/gtest.h>

#include "DustTestSupport.h"

namespace dusttest {
namespace {

// Each step right adds 7 and each row adds 3, modulo 256, so a band copied a few rows off no
// longer matches: pixel (40, 10) is 280 + 30 = 310, stored as 54. The values depend on x and y
// alone, so maps of one width share their leading rows whatever their heights.
std::vector<uint8_t> Pattern(long w, long h) {
  std::vector<uint8_t> p(static_cast<size_t>(w * h));
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) p[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
  return p;
}

// The default numbers all differ, so a getter that returned a neighbouring field would fail the
// checks.
dustfix::DustMapSpec Spec(long w = 120, long h = 110) {
  dustfix::DustMapSpec s;
  s.width = w;
  s.height = h;
  s.pixels = Pattern(w, h);
  s.model = 260;
  s.value = 400;
  s.exitPupil = 20;
  s.aperture = 108;
  return s;
}

TEST(DustMapReader, InflatesTheMapAndKeepsTheReferenceAtEveryTileSize) {
  // At tile 16 the 110 rows take seven bands; at 256 they fit in one.
  for (long tile : {16L, 256L}) {
    Manager m(tile);
    CFltDust::CDustMapReader r(m.m);
    EXPECT_EQ(r.GetState(), 0);
    const dustfix::DustMapSpec spec = Spec();
    const std::vector<uint8_t> blob = dustfix::BuildDustMap(spec);
    ASSERT_EQ(Load(&r, blob), 0);
    EXPECT_EQ(r.GetState(), 11);
    EXPECT_EQ(r.GetReferenceModel(), 260);
    EXPECT_EQ(r.GetMapWidth(), 120);
    EXPECT_EQ(r.GetMapHeight(), 110);
    EXPECT_EQ(r.GetReferenceValue(), 400);
    EXPECT_EQ(r.GetReferenceExitPupil(), 20);
    EXPECT_EQ(r.GetReferenceAperture(), 108);
    EXPECT_EQ(r.GetCompressedLength(), static_cast<long>(blob.size() - 40));
    long cs = 0;
    ASSERT_EQ(ErrorCode(r.GetMapImage()->GetColorSpace(&cs)), 0);
    EXPECT_EQ(cs, static_cast<long>(plavex::kCsGrey8));
    double res = 0;
    r.GetMapImage()->GetResolution(&res);
    EXPECT_EQ(res, 300.0);
    // The last band (110 = 6 x 16 + 14 rows at tile 16) is shorter.
    EXPECT_EQ(Pixels(r.GetMapImage()), spec.pixels) << "tile " << tile;
  }
}

TEST(DustMapReader, SkipsTheHeaderBytesBeyondFortyAndIgnoresDataAfterTheLastRow) {
  Manager m;
  CFltDust::CDustMapReader r(m.m);
  dustfix::DustMapSpec spec = Spec();
  spec.headerLength = 40;
  ASSERT_EQ(Load(&r, dustfix::BuildDustMap(spec)), 0);
  EXPECT_EQ(Pixels(r.GetMapImage()), spec.pixels);

  // A stream of five rows more than the map, and garbage behind the stream.
  std::vector<uint8_t> longer = Pattern(120, 115);
  // The stream inflates to 13800 bytes, of which the map takes the first 13200. Those equal
  // spec.pixels because Pattern gives a row the same bytes at either height.
  spec.stream = dustfix::Deflate(longer);
  spec.trailer.assign(50, 0xAB);
  ASSERT_EQ(Load(&r, dustfix::BuildDustMap(spec)), 0);
  EXPECT_EQ(Pixels(r.GetMapImage()), spec.pixels);
}

TEST(DustMapReader, KeepsTheCompressedBytesInBlocksOf16K) {
  Manager m;
  const std::vector<uint8_t> stream = dustfix::Deflate(Pattern(120, 110));
  for (long length : {16384L, 16385L}) {
    dustfix::DustMapSpec spec = Spec();
    spec.stream = stream;
    // Zeros behind the stream pad the compressed part to the exact length. The stream must not be
    // longer than length, or the unsigned subtraction would wrap; 13200 pattern bytes stay well
    // below 16384.
    spec.trailer.assign(static_cast<size_t>(length) - stream.size(), 0);
    CFltDust::CDustMapReader r(m.m);
    ASSERT_EQ(Load(&r, dustfix::BuildDustMap(spec)), 0);
    // 16384 bytes fill one block exactly, and a single byte more needs a second.
    EXPECT_EQ(r.GetBlocks().GetCount(), length == 16384 ? 1 : 2);
    EXPECT_EQ(r.GetCompressedLength(), length);
    std::vector<uint8_t> copy(static_cast<size_t>(length));
    ASSERT_TRUE(r.GetBlocks().CopyOut(copy.data(), length));
    EXPECT_TRUE(std::equal(stream.begin(), stream.end(), copy.begin()));
  }
}

TEST(DustMapReader, RefusesMalformedBlobsAndKeepsWhatItHad) {
  Manager m(16);
  const std::vector<uint8_t> good = dustfix::BuildDustMap(Spec());
  // Level 0 stores the bytes uncompressed behind a 2-byte zlib header and a 5-byte block header,
  // so a cut can be placed at a chosen row: 2 + 5 + 100 * 120 keeps rows 0 to 99, four rows into
  // the band that starts at 96.
  const std::vector<uint8_t> stored = dustfix::Deflate(Pattern(120, 110), 0);
  // Changes one field in a copy and leaves the rest valid, so a case fails for the reason in its
  // name. A width or height of 99 needs fewer pixels than the stream holds and therefore cannot
  // fail for lack of data.
  auto field = [&](size_t offset, uint32_t v) {
    std::vector<uint8_t> b = good;
    dustfix::PutU32(&b, offset, v);
    return b;
  };
  auto withStream = [&](const std::vector<uint8_t>& stream) {
    dustfix::DustMapSpec s = Spec();
    s.stream = stream;
    return dustfix::BuildDustMap(s);
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> blob;
    long code;
  } cases[] = {
      {"39 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 39), 1003},
      {"4 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 4), 1003},
      {"signature", field(0, 0x52747345), 1003},
      {"header length 27", field(8, 27), 1003},
      {"header length that wraps the sum", field(8, 0xFFFFFFF0u), 1003},
      {"compressed length 11", field(36, 11), 1003},
      {"compressed length past the blob", field(36, static_cast<uint32_t>(good.size() - 39)), 1003},
      {"compressed length that wraps the sum", field(36, 0x7FFFFFFFu), 1003},
      {"negative compressed length", field(36, 0x80000000u), 1003},
      {"width 99", field(16, 99), 1003},
      {"height 99", field(20, 99), 1003},
      {"width 65536", field(16, 65536), 1003},
      {"negative height", field(20, 0xFFFFFF00u), 1003},
      {"exit-pupil code 0", field(28, 0), 1003},
      {"exit-pupil code 256", field(28, 256), 1003},
      {"a stream one row short", withStream(dustfix::Deflate(Pattern(120, 109))), 1003},
      // Input that runs out inside the last band (rows 96 to 109 at tile 16).
      {"a stream cut in its last band",
       withStream(std::vector<uint8_t>(stored.begin(), stored.begin() + 2 + 5 + 100 * 120)), 1003},
      {"a stream cut in its first band",
       withStream(std::vector<uint8_t>(stored.begin(), stored.begin() + 2 + 5 + 3 * 120)), 1003},
  };
  for (const Case& c : cases) {
    CFltDust::CDustMapReader r(m.m);
    ASSERT_EQ(Load(&r, good), 0);
    IPlavexImage* before = r.GetMapImage();
    EXPECT_EQ(Load(&r, c.blob), c.code) << c.name;
    EXPECT_EQ(r.GetState(), 11) << c.name;
    // The same pointer means the failed load did not replace the image, even where the stream
    // broke off after several good bands.
    EXPECT_EQ(r.GetMapImage(), before) << c.name;
    EXPECT_EQ(r.GetMapWidth(), 120) << c.name;
  }
  CFltDust::CDustMapReader r(m.m);
  // A null pointer with a nonzero size is an argument error, 1014, while a size of zero counts as
  // a malformed blob, 1003.
  EXPECT_EQ(ErrorCode(r.Load(10, nullptr)), 1014);
  EXPECT_EQ(ErrorCode(r.Load(0, nullptr)), 1003);
  EXPECT_EQ(r.GetState(), 0);
}

}  // namespace
}  // namespace dusttest
