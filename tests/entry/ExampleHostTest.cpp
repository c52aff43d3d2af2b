// The example host run as a user runs it: on the bundled sample, into a fresh
// folder, checking its exit code and what it printed and wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"

using zrtest::TempFolder;

namespace {

const char kHost[] = ZR_TEST_BIN_DIR "/zrview";
const char kSample[] = ZR_TEST_DATA_DIR "/sample.jpg";

struct HostRun {
  int exitCode = -1;
  std::string out;
};

// Runs a shell command line and collects its standard output.
HostRun RunCommand(const std::string& line) {
  HostRun r;
  FILE* p = popen(line.c_str(), "r");
  if (!p) return r;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) r.out.append(chunk, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

HostRun RunHost(const std::string& args) {
  return RunCommand(std::string(kHost) + " " + args + " 2>/dev/null");
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Width and height from a PNG's IHDR; false when the file is not a PNG.
bool PngSize(const std::vector<uint8_t>& png, uint32_t* w, uint32_t* h) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 24 || !std::equal(sig, sig + 8, png.begin())) return false;
  if (std::string(png.begin() + 12, png.begin() + 16) != "IHDR") return false;
  *w = (uint32_t(png[16]) << 24) | (png[17] << 16) | (png[18] << 8) | png[19];
  *h = (uint32_t(png[20]) << 24) | (png[21] << 16) | (png[22] << 8) | png[23];
  return true;
}

struct PngImage {
  uint32_t width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;  // 8-bit rows without filter bytes
};

// Reads an 8-bit grey or RGB PNG whose rows all use filter 0, as the host
// writes them; false for anything else.
bool ReadPng(const std::vector<uint8_t>& png, PngImage* img) {
  if (!PngSize(png, &img->width, &img->height) || png.size() < 26 || png[24] != 8) return false;
  img->channels = png[25] == 0 ? 1 : png[25] == 2 ? 3 : 0;
  if (img->channels == 0 || img->width == 0 || img->height == 0) return false;
  std::vector<uint8_t> packed;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    uint32_t len = (uint32_t(png[at]) << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    if (len > png.size() - at - 12) return false;
    if (std::string(png.begin() + at + 4, png.begin() + at + 8) == "IDAT") {
      packed.insert(packed.end(), png.begin() + at + 8, png.begin() + at + 8 + len);
    }
    at += 12 + len;
  }
  const size_t row = size_t(img->width) * img->channels;
  std::vector<uint8_t> raw((row + 1) * img->height);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size()) {
    return false;
  }
  img->pixels.resize(row * img->height);
  for (uint32_t y = 0; y < img->height; ++y) {
    if (raw[y * (row + 1)] != 0) return false;
    std::copy(raw.begin() + y * (row + 1) + 1, raw.begin() + (y + 1) * (row + 1),
              img->pixels.begin() + y * row);
  }
  return true;
}

// The reference turned as the library turns for orientation code 6: by 270
// degrees clockwise.
std::vector<uint8_t> TurnCounterClockwise(const std::vector<uint8_t>& src, int w, int h, int c) {
  std::vector<uint8_t> out(src.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Source (x, y) lands at column y, row w - 1 - x of the h x w result.
      std::copy(&src[(size_t(y) * w + x) * c], &src[(size_t(y) * w + x) * c] + c,
                &out[(size_t(w - 1 - x) * h + y) * c]);
    }
  }
  return out;
}

std::vector<uint8_t> ReadAll(const char* path) {
  std::vector<uint8_t> v;
  FILE* f = std::fopen(path, "rb");
  if (!f) return v;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) v.insert(v.end(), chunk, chunk + n);
  std::fclose(f);
  return v;
}

// The line of the output that starts with the property's id, or "".
std::string PropertyLine(const std::string& out, unsigned id) {
  const std::string key = "  " + std::to_string(id) + " ";
  size_t at = out.find(key);
  if (at == std::string::npos) return "";
  size_t end = out.find('\n', at);
  return out.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

class ExampleHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FileExists(kHost)) << "build the zrview target first";
    ASSERT_TRUE(FileExists(kSample));
  }
  TempFolder out;
};

TEST_F(ExampleHost, PrintsKindAndPropertiesOfTheSample) {
  HostRun r = RunHost(Quote(kSample) + " " + Quote(out.Path()));
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("kind: JPEG (0x20)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("library stopped: result 0"), std::string::npos) << r.out;

  // Values as the sample carries them (and exiftool reads them).
  const struct {
    unsigned id;
    const char* value;
  } expected[] = {
      {256, "320"},
      {257, "240"},
      {271, "\"ZERIN\""},
      {272, "\"ZERIN Q10\""},
      {306, "2024-05-17 10:30:45.25"},
      {33434, "\"1/250\""},
      {33437, "\"F5.6\""},
      {36864, "\"0230\""},
      {37380, "-0.333333"},
      {37386, "50"},
      {196610, "48 deg 51 min 24 s"},
      {196615, "08:30:45"},
      {196626, "\"WGS-84\""},
  };
  for (const auto& e : expected) {
    std::string line = PropertyLine(r.out, e.id);
    ASSERT_FALSE(line.empty()) << "property " << e.id << " missing\n" << r.out;
    EXPECT_NE(line.find(e.value), std::string::npos) << line;
  }
  // The embedded profile and the IPTC block come as bytes.
  EXPECT_NE(PropertyLine(r.out, 34675).find(" bytes:"), std::string::npos);
  EXPECT_NE(PropertyLine(r.out, 33723).find(" bytes:"), std::string::npos);
}

// A progressive JPEG has no host file-kind code: the host is told so (4) and
// still gets the picture.
TEST_F(ExampleHost, ProgressiveJpegHasNoHostKindButDecodes) {
  jpegfix::EncodeOptions progressive = jpegfix::Layout("420", 64, 48);
  progressive.progressive = true;
  const std::string file = out.Write("progressive.jpg", jpegfix::Encode(progressive));
  HostRun r = RunHost(Quote(file) + " " + Quote(out.Path()));
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("kind: none of the host's (command 5 answered 4)"), std::string::npos) << r.out;
  EXPECT_TRUE(FileExists(out.Path() + "/main.png")) << r.out;
}

TEST_F(ExampleHost, PropertyTextsMatchExiftool) {
  HostRun tool = RunCommand("exiftool -s -s -s -Make -Model -Artist -Copyright -ExposureTime " +
                        Quote(kSample));
  if (tool.exitCode != 0) GTEST_SKIP() << "exiftool not available";
  HostRun r = RunHost(Quote(kSample) + " " + Quote(out.Path()));
  ASSERT_EQ(r.exitCode, 0);
  const unsigned ids[] = {271, 272, 315, 33432, 33434};
  size_t at = 0;
  for (unsigned id : ids) {
    size_t end = tool.out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    std::string value = tool.out.substr(at, end - at);
    at = end + 1;
    EXPECT_NE(PropertyLine(r.out, id).find("\"" + value + "\""), std::string::npos)
        << id << ": " << value;
  }
}

TEST_F(ExampleHost, WritesMainImageAndThumbnail) {
  HostRun r = RunHost(Quote(kSample) + " " + Quote(out.Path()));
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // Depends on commands 17 and 18 being wired into the session: until then
  // the host reports that command 17 or 18 is unsupported and goes on.
  if (r.out.find("main image: wrote") != std::string::npos) {
    PngImage png;
    ASSERT_TRUE(ReadPng(out.Read("main.png"), &png));
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 240u);
    jpegfix::Decoded ref = jpegfix::DecodeReference(ReadAll(kSample), 1);
    ASSERT_TRUE(ref.ok);
    ASSERT_EQ(png.channels, static_cast<uint32_t>(ref.components));
    EXPECT_LE(jpegfix::MaxDiff(png.pixels.data(), 320 * 3, ref.pixels.data(), 320 * 3, 320, 240, 3), 2);
  } else {
    EXPECT_TRUE(r.out.find("command 17 answered 3") != std::string::npos ||
                r.out.find("command 18 answered 3") != std::string::npos)
        << r.out;
  }
  // Depends on commands 37, 33 and 34: the sample's Exif thumbnail is 160 x 120.
  if (r.out.find("embedded image 1: ") != std::string::npos &&
      r.out.find("wrote " + out.Path() + "/thumb1.png") != std::string::npos) {
    PngImage png;
    ASSERT_TRUE(ReadPng(out.Read("thumb1.png"), &png));
    ASSERT_EQ(png.width, 160u);
    ASSERT_EQ(png.height, 120u);
    // The thumbnail's own bytes as exiftool extracts them, decoded by libjpeg.
    const std::string thumb = out.File("exif-thumb.jpg");
    HostRun tool = RunCommand("exiftool -b -ThumbnailImage " + Quote(kSample) + " > " + Quote(thumb));
    std::vector<uint8_t> bytes = ReadAll(thumb.c_str());
    if (tool.exitCode == 0 && !bytes.empty()) {
      jpegfix::Decoded ref = jpegfix::DecodeReference(bytes, 1);
      ASSERT_TRUE(ref.ok);
      ASSERT_EQ(ref.width, 160);
      ASSERT_EQ(ref.components, 3);
      EXPECT_LE(jpegfix::MaxDiff(png.pixels.data(), 160 * 3, ref.pixels.data(), 160 * 3, 160, 120, 3),
                2);
    }
  } else {
    EXPECT_NE(r.out.find("answered 3"), std::string::npos) << r.out;
  }
}

TEST_F(ExampleHost, ScaledAndTurnedMainImage) {
  HostRun r = RunHost(Quote(kSample) + " " + Quote(out.Path()) + " --scale 8 --orientation 6");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out.find("requested geometry: command"), std::string::npos) << r.out;
  // Depends on commands 17 and 18: orientation 6 turns 40 x 30 into 30 x 40.
  if (r.out.find("main image: wrote") != std::string::npos) {
    PngImage png;
    ASSERT_TRUE(ReadPng(out.Read("main.png"), &png));
    ASSERT_EQ(png.width, 30u);
    ASSERT_EQ(png.height, 40u);
    jpegfix::Decoded ref = jpegfix::DecodeReference(ReadAll(kSample), 8);
    ASSERT_TRUE(ref.ok);
    ASSERT_EQ(ref.width, 40);
    ASSERT_EQ(ref.components, 3);
    std::vector<uint8_t> turned = TurnCounterClockwise(ref.pixels, ref.width, ref.height, 3);
    EXPECT_GT(jpegfix::Psnr(png.pixels.data(), 30 * 3, turned.data(), 30 * 3, 30, 40, 3), 30.0);
  }
}

TEST_F(ExampleHost, BadArgumentsAndMissingFile) {
  EXPECT_EQ(RunHost("").exitCode, 2);
  EXPECT_EQ(RunHost(Quote(kSample) + " --scale 3").exitCode, 2);
  EXPECT_EQ(RunHost(Quote(kSample) + " --orientation 9").exitCode, 2);
  HostRun r = RunHost(Quote(out.File("absent.jpg")) + " " + Quote(out.Path()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("open answered"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("library stopped: result 0"), std::string::npos) << r.out;
}

}  // namespace
