// BMP, PNG, QuickTime and RIFF/WAVE files through the C entry alone: open
// by path and from memory, the file kind, properties, the output
// description and the decoded main image with guard bytes after the
// host's buffer, also at decode scale 2; a movie's preview; a memo that
// opens for its texts.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstring>
#include <string>
#include <vector>

#include "../filelib/SessionProfileFolder.h"
#include "support/filelib/EntryModule.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/formats/BmpFixture.h"
#include "support/formats/PngFixture.h"
#include "support/formats/QuickTimeFixture.h"
#include "support/formats/WaveFixture.h"
#include "support/jpeg/JpegFixture.h"
#include "support/tools/ExternalTool.h"
#include "zrwin/zrabi.h"

namespace {

zrtest::ZrflEntryFn Entry() { return zrtest::EntryModule(); }

int Call(int command, uint32_t* block) { return Entry()(command, block); }

// The process's peak resident size so far.
long PeakResidentKiB() {
  rusage usage;
  return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}

// A host buffer followed by guard bytes.
class Guarded {
 public:
  enum { kGuard = 64, kFill = 0xA5 };
  explicit Guarded(size_t size) : m_size(size), m_bytes(size + kGuard, kFill) {}
  uint8_t* Data() { return m_bytes.data(); }
  bool Intact() const {
    for (size_t i = m_size; i < m_bytes.size(); ++i) {
      if (m_bytes[i] != kFill) return false;
    }
    return true;
  }
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(m_bytes.begin(), m_bytes.begin() + m_size); }

 private:
  size_t m_size;
  std::vector<uint8_t> m_bytes;
};

struct Output {
  int result = -1;
  uint32_t width = 0, height = 0, bytes = 0, channels = 0;
  double resolution = 0;
};

struct Property {
  int result = -1;
  uint32_t type = 0, word = 0, size = 0;
  std::vector<uint8_t> bytes;
  std::string Text() const {
    std::string s = bytes.empty() ? std::string(reinterpret_cast<const char*>(&word), 4)
                                  : std::string(bytes.begin(), bytes.end());
    return s.substr(0, s.find('\0'));
  }
};

int MaxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return 1000;
  int d = 0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

class FormatsEntry : public ::testing::Test {
 protected:
  FormatsEntry() : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    ASSERT_NE(Entry(), nullptr);
    zrtest::StartBlock start(zrtest::StartBlock::kVersion, 64u << 20);
    ASSERT_EQ(Call(1, start.Data()), 0);
  }
  void TearDown() override {
    uint32_t stop[2] = {8, 0};
    Call(2, stop);
  }
  uint32_t Open(const std::string& path, int* result = nullptr) {
    uint32_t block[5] = {20, 0, 1, ZrPtrToWord(path.c_str()), 0};
    const int r = Call(3, block);
    if (result) *result = r;
    else EXPECT_EQ(r, 0) << path;
    return block[1];
  }
  uint32_t OpenMemory(const std::vector<uint8_t>& bytes) {
    uint32_t block[5] = {20, 0, 4, ZrPtrToWord(bytes.data()), static_cast<uint32_t>(bytes.size())};
    EXPECT_EQ(Call(3, block), 0);
    return block[1];
  }
  int Close(uint32_t h) {
    uint32_t block[2] = {8, h};
    return Call(4, block);
  }
  int Kind(uint32_t h, uint32_t* kind) {
    uint32_t block[3] = {12, h, 0};
    const int r = Call(5, block);
    *kind = block[2];
    return r;
  }
  Output Describe(int command, uint32_t h) {
    uint32_t block[10] = {40, h};
    Output o;
    o.result = Call(command, block);
    o.width = block[3];
    o.height = block[4];
    o.bytes = block[5];
    o.channels = block[6];
    o.resolution = ZrWordsToDouble(&block[8]);
    return o;
  }
  int SetScale(uint32_t h, uint32_t scale) {
    uint32_t record[5] = {20, 0, 4, scale, 2};
    uint32_t block[4] = {16, h, 1, ZrPtrToWord(record)};
    return Call(279, block);
  }
  // Command 18 for the whole image: the size query, then the decode into a
  // guarded buffer of that size.
  int Decode(uint32_t h, const Output& o, std::vector<uint8_t>* pixels) {
    uint32_t query[11] = {44, h, 0, 0, 0, o.width, o.height, 0, 0, 0, 0};
    int r = Call(18, query);
    if (r != 0) return r;
    Guarded buffer(query[7]);
    uint32_t block[11] = {44, h, 0, 0, 0, o.width, o.height, 0, ZrPtrToWord(buffer.Data()), 0, 0};
    r = Call(18, block);
    EXPECT_TRUE(buffer.Intact());
    if (r == 0) {
      EXPECT_EQ(query[7], block[7]);
    }
    *pixels = buffer.Bytes();
    return r;
  }
  Property Get(uint32_t h, uint32_t id) {
    Property p;
    uint32_t q[7] = {28, h, id, 0, 0, 0, 0};
    p.result = Call(82, q);
    p.type = q[3];
    p.word = q[4];
    p.size = q[5];
    if (p.result == 0 && q[5] > 4) {
      Guarded buffer(q[5]);
      uint32_t b[7] = {28, h, id, 0, 0, q[5], ZrPtrToWord(buffer.Data())};
      p.result = Call(82, b);
      EXPECT_TRUE(buffer.Intact()) << id;
      p.bytes = buffer.Bytes();
    }
    return p;
  }
  // The whole main image at scale 1, then at scale 2 where commands 17 and
  // 18 must agree; returns the scale-1 pixels.
  std::vector<uint8_t> DecodeAtScales(uint32_t h, const Output& expected, int scale2Result) {
    Output o = Describe(17, h);
    EXPECT_EQ(0, o.result);
    EXPECT_EQ(expected.width, o.width);
    EXPECT_EQ(expected.height, o.height);
    EXPECT_EQ(expected.bytes, o.bytes);
    EXPECT_EQ(expected.channels, o.channels);
    EXPECT_EQ(expected.resolution, o.resolution);
    Output info = Describe(49, h);
    EXPECT_EQ(0, info.result);
    EXPECT_EQ(o.width, info.width);
    EXPECT_EQ(o.height, info.height);
    std::vector<uint8_t> pixels;
    EXPECT_EQ(0, Decode(h, o, &pixels));
    EXPECT_EQ(0, SetScale(h, 2));
    Output half = Describe(17, h);
    EXPECT_EQ(scale2Result, half.result);
    EXPECT_EQ(scale2Result, Describe(17, h).result) << "asked again";
    if (half.result == 0) {
      std::vector<uint8_t> halfPixels;
      EXPECT_EQ(0, Decode(h, half, &halfPixels));
      EXPECT_EQ(static_cast<size_t>(half.width) * half.height * o.bytes * (o.channels == 2 ? 1 : 3),
                halfPixels.size());
    } else {
      std::vector<uint8_t> none;
      EXPECT_EQ(scale2Result, Decode(h, o, &none));
    }
    return pixels;
  }
  // djpeg's decode (accurate integer DCT, no smoothing) as RGB rows.
  std::vector<uint8_t> Djpeg(const std::vector<uint8_t>& jpeg) {
    if (!zrtest::HaveTool("djpeg")) return jpegfix::DecodeReference(jpeg, 1).pixels;
    const std::string path = tmp.Write("ref.jpg", jpeg);
    return bmpfix::ParsePpm(zrtest::RunTool("djpeg -dct int -nosmooth -ppm '" + path + "'").out).rgb;
  }

  zrtest::TempFolder tmp;
  zrtest::ScopedEnv tmpEnv;
  zrtest::SessionProfileFolder profiles;
};

}  // namespace

TEST_F(FormatsEntry, Bitmap) {
  const int w = 37, ht = 29;
  const std::vector<uint8_t> palette = bmpfix::PatternPalette(256);
  for (uint16_t bits : {24, 8, 4}) {
    bmpfix::Options o;
    o.width = w;
    o.height = ht;
    o.bits = bits;
    o.pixelsPerMetre = 3780;
    const std::vector<uint8_t> pixels = bmpfix::PatternPixels(w, ht, bits);
    const std::vector<uint8_t> file = bmpfix::Write(o, pixels, palette);
    const std::vector<uint8_t> expected = bmpfix::ToRgb(pixels, bits, palette);
    const std::string path = tmp.Write("image" + std::to_string(bits) + ".bmp", file);
    for (bool memory : {false, true}) {
      SCOPED_TRACE(std::to_string(bits) + (memory ? " bits from memory" : " bits from a path"));
      const uint32_t h = memory ? OpenMemory(file) : Open(path);
      ASSERT_NE(0u, h);
      uint32_t kind = 0;
      EXPECT_EQ(0, Kind(h, &kind));
      EXPECT_EQ(2u, kind);
      EXPECT_EQ(static_cast<uint32_t>(w), Get(h, 256).word);
      EXPECT_EQ(static_cast<uint32_t>(ht), Get(h, 257).word);
      Output out;
      out.width = w;
      out.height = ht;
      out.bytes = 1;
      out.channels = 0x20;
      out.resolution = 96.0;
      const std::vector<uint8_t> got = DecodeAtScales(h, out, 0);
      EXPECT_EQ(0, MaxDiff(expected, got));
      EXPECT_EQ(0, Close(h));
    }
  }
}

TEST_F(FormatsEntry, Png) {
  struct Case {
    uint8_t colorType, depth;
    uint32_t bytes, channels;
  } cases[] = {{pngfix::kRgb, 8, 1, 0x20}, {pngfix::kPalette, 4, 1, 0x20}, {pngfix::kGrey, 8, 1, 2},
               {pngfix::kRgb, 16, 2, 0x20}};
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.colorType) + " depth " + std::to_string(c.depth));
    const pngfix::Image image = pngfix::Pattern(45, 31, c.depth, c.colorType, 3);
    const std::vector<uint8_t> file = pngfix::Write(image);
    const pngfix::Decoded reference = pngfix::LibpngRead(file);
    ASSERT_TRUE(reference.ok);
    const uint32_t h = Open(tmp.Write("image.png", file));
    ASSERT_NE(0u, h);
    uint32_t kind = 0;
    EXPECT_EQ(4, Kind(h, &kind)) << "no host kind code for PNG";
    Output out;
    out.width = 45;
    out.height = 31;
    out.bytes = c.bytes;
    out.channels = c.channels;
    out.resolution = 72.0;
    const std::vector<uint8_t> got = DecodeAtScales(h, out, 3);
    if (c.depth == 8) {
      EXPECT_EQ(0, MaxDiff(reference.pixels, got));
    } else {
      EXPECT_EQ(reference.pixels.size(), got.size());
    }
    uint32_t count[3] = {12, h, 9};
    EXPECT_EQ(0, Call(37, count));
    EXPECT_EQ(0u, count[2]);
    EXPECT_EQ(0, Close(h));
  }
  // Interlaced and alpha files are not supported.
  const pngfix::Image image = pngfix::Pattern(9, 9, 8, pngfix::kRgb);
  for (const std::vector<uint8_t>& file : {pngfix::LibpngWrite(image, 0xF8, 8192, true),
                                           pngfix::LibpngWrite(image, 0xF8, 8192, false, true)}) {
    int r = 0;
    Open(tmp.Write("unsupported.png", file), &r);
    EXPECT_EQ(3, r);
  }
}

TEST_F(FormatsEntry, QuickTimeMovie) {
  qtfix::Options o;
  o.preview = jpegfix::Encode(jpegfix::Layout("420", 80, 60));
  o.previewWidth = 80;
  o.previewHeight = 60;
  o.frame = jpegfix::Encode(jpegfix::Layout("422", 160, 120));
  o.width = 160;
  o.height = 120;
  const std::vector<uint8_t> movie = qtfix::Write(o).bytes;
  const uint32_t h = Open(tmp.Write("movie.mov", movie));
  ASSERT_NE(0u, h);
  uint32_t kind = 0;
  EXPECT_EQ(0, Kind(h, &kind));
  EXPECT_EQ(0x10000u, kind);
  EXPECT_EQ("ZERIN", Get(h, 271).Text());
  EXPECT_EQ("ZR-Q10", Get(h, 272).Text());
  EXPECT_EQ("ZR Q10 V1.02", Get(h, 305).Text());
  EXPECT_EQ("ZERIN DIGITAL CAMERA", Get(h, 270).Text());
  const Property date = Get(h, 306);
  ASSERT_EQ(0, date.result);
  ASSERT_EQ(32u, date.bytes.size());
  int32_t fields[5];
  std::memcpy(fields, &date.bytes[4], sizeof fields);
  EXPECT_EQ(2003, fields[0]);
  EXPECT_EQ(5, fields[1]);
  EXPECT_EQ(7, fields[2]);
  EXPECT_EQ(9, fields[3]);
  EXPECT_EQ(3, fields[4]);
  EXPECT_EQ(1u, Get(h, 0x80004).word) << "quality 66, as the host reads it";
  EXPECT_EQ(5u, Get(h, 37383).word);
  EXPECT_EQ(2u, Get(h, 34850).word);
  const Property bias = Get(h, 37380);
  ASSERT_EQ(8u, bias.bytes.size());
  double biasValue = 0;
  std::memcpy(&biasValue, bias.bytes.data(), 8);
  EXPECT_NEAR(1.0 / 3, biasValue, 1e-9);

  uint32_t count[3] = {12, h, 0};
  ASSERT_EQ(0, Call(37, count));
  EXPECT_EQ(1u, count[2]);
  uint32_t info[8] = {32, h, 1};
  ASSERT_EQ(0, Call(33, info));
  EXPECT_EQ(80u, info[3]);
  EXPECT_EQ(60u, info[4]);
  EXPECT_EQ(1u, info[5]);
  EXPECT_EQ(0x20u, info[6]);
  Guarded preview(80 * 60 * 3);
  uint32_t region[9] = {36, h, 1, 0, 0, 80, 60, 0, ZrPtrToWord(preview.Data())};
  ASSERT_EQ(0, Call(34, region));
  EXPECT_EQ(80u * 60 * 3, region[7]);
  EXPECT_TRUE(preview.Intact());
  EXPECT_LE(MaxDiff(Djpeg(o.preview), preview.Bytes()), 2);

  Output out;
  out.width = 160;
  out.height = 120;
  out.bytes = 1;
  out.channels = 0x20;
  out.resolution = 72.0;
  const std::vector<uint8_t> frame = DecodeAtScales(h, out, 0);
  EXPECT_LE(MaxDiff(Djpeg(o.frame), frame), 2);
  EXPECT_EQ(0, Close(h));
}

// A movie whose preview JPEG declares 15329 x 39316 in a file of a few
// hundred bytes: measuring the preview answers an error at once, without
// memory for the declared frame (1.7 GiB) being made or touched.
TEST_F(FormatsEntry, QuickTimePreviewDeclaringAHugeFrame) {
  qtfix::Options o;
  o.preview = jpegfix::Encode(jpegfix::Layout("420", 16, 16));
  const long sof = jpegfix::FindMarker(o.preview, 0xC0);
  ASSERT_GT(sof, 0);
  const uint8_t size[4] = {0x99, 0x94, 0x3B, 0xE1};
  std::memcpy(&o.preview[static_cast<size_t>(sof) + 5], size, 4);
  o.previewWidth = 16;
  o.previewHeight = 16;
  o.frame = jpegfix::Encode(jpegfix::Layout("422", 32, 16));
  o.width = 32;
  o.height = 16;
  const std::vector<uint8_t> movie = qtfix::Write(o).bytes;
  const long residentBefore = PeakResidentKiB();
  const uint32_t h = OpenMemory(movie);
  ASSERT_NE(0u, h);
  uint32_t info[8] = {32, h, 1};
  EXPECT_EQ(8, Call(33, info));
  uint8_t buffer[16 * 16 * 3];
  uint32_t region[9] = {36, h, 1, 0, 0, 16, 16, 0, ZrPtrToWord(buffer)};
  EXPECT_EQ(8, Call(34, region));
  EXPECT_EQ(0, Close(h));
  EXPECT_LT(PeakResidentKiB() - residentBefore, 64L << 10) << "KiB made resident";
}

// A memo opens for its texts: it has no image and no embedded images.
TEST_F(FormatsEntry, VoiceMemo) {
  using namespace wavefix;
  const std::vector<uint8_t> memo =
      Riff({Format(), List("INFO", {Text("IART", "A. Walker"), Text("ICOP", "(c) Walker")}), Samples(300),
            List("exif", {Text("ever", "0210", false), Text("ecor", "ZERIN"), Text("emdl", "ZR-Q1")})});
  for (bool memory : {false, true}) {
    const uint32_t h = memory ? OpenMemory(memo) : Open(tmp.Write("memo.wav", memo));
    ASSERT_NE(0u, h);
    uint32_t kind = 0;
    EXPECT_EQ(4, Kind(h, &kind));
    EXPECT_EQ("ZERIN", Get(h, 271).Text());
    EXPECT_EQ("ZR-Q1", Get(h, 272).Text());
    EXPECT_EQ("A. Walker", Get(h, 315).Text());
    EXPECT_EQ("(c) Walker", Get(h, 33432).Text());
    EXPECT_EQ(3, Describe(17, h).result);
    EXPECT_EQ(3, Describe(49, h).result);
    uint32_t decode[11] = {44, h, 0, 0, 0, 16, 16, 0, 0, 0, 0};
    EXPECT_EQ(3, Call(18, decode));
    uint32_t count[3] = {12, h, 9};
    EXPECT_EQ(0, Call(37, count));
    EXPECT_EQ(0u, count[2]);
    uint32_t info[8] = {32, h, 1};
    EXPECT_EQ(4, Call(33, info));
    uint8_t buffer[16];
    uint32_t region[9] = {36, h, 1, 0, 0, 1, 1, 0, ZrPtrToWord(buffer)};
    EXPECT_EQ(4, Call(34, region));
    EXPECT_EQ(0, Close(h));
  }
  // A memo whose exif version is not "0210" does not open.
  int r = 0;
  Open(tmp.Write("bad.wav", Riff({List("exif", {Text("ever", "0220", false)})})), &r);
  EXPECT_EQ(3, r);
}
