// The rewrite tool run as a user runs it: new thumbnails for a JFIF file
// without Exif block, JFXX segment or Photoshop block land in a new Exif
// block, which exiftool reads; where they cannot land the tool says so and
// leaves the file as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"
#include "support/rewrite/RewriteTools.h"
#include "support/tools/ExternalTool.h"

namespace {

const char kTool[] = ZR_TEST_BIN_DIR "/zrrewrite";

struct RewriteRun {
  int exitCode = -1;
  std::string out;  // standard output and error
};
RewriteRun RunRewrite(const std::string& args) {
  RewriteRun r;
  r.out = rewritetest::Run(std::string(kTool) + " " + args, &r.exitCode, true);
  return r;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

std::vector<uint8_t> JfifFile() {
  return jpegfix::WithJfifDensity(jpegfix::Encode(jpegfix::Layout("420", 200, 150)), 1, 72, 72);
}

TEST(RewriteTool, ThumbnailsOfAJfifFileLandInANewExifBlock) {
  if (!zrtest::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not available";
  zrtest::TempFolder folder;
  const std::string in = folder.Write("in.jpg", JfifFile());
  const std::string out = folder.Path() + "/out.jpg";
  const RewriteRun run = RunRewrite(Quote(in) + " --thumbnails --out " + Quote(out));
  ASSERT_EQ(0, run.exitCode) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("with new thumbnails")) << run.out;
  // The thumbnail exiftool extracts is a JPEG of 160 x 120, the tool's size.
  const std::string thumb = folder.Path() + "/thumb.jpg";
  ASSERT_EQ(0, zrtest::RunTool("exiftool -b -ThumbnailImage " + Quote(out) + " > " + Quote(thumb)).exitCode);
  std::map<std::string, std::string> tags = zrtest::ExiftoolTags(thumb);
  EXPECT_EQ("160", tags["File:ImageWidth"]);
  EXPECT_EQ("120", tags["File:ImageHeight"]);
}

TEST(RewriteTool, ThumbnailsWithNowhereToLandAreReported) {
  // An Exif APP1 the library cannot read is copied as it stands; the file
  // has no other thumbnail place.
  std::vector<uint8_t> broken = jpegfix::Bytes("Exif");
  broken.push_back(0);
  const std::vector<uint8_t> junk = {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
  broken.insert(broken.end(), junk.begin(), junk.end());
  const std::vector<uint8_t> bytes = jpegfix::InsertAfterSoi(JfifFile(), jpegfix::Segment(0xFFE1, broken), true);
  zrtest::TempFolder folder;
  const std::string in = folder.Write("in.jpg", bytes);
  const RewriteRun run = RunRewrite(Quote(in) + " --thumbnails");
  EXPECT_EQ(1, run.exitCode) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("rewriting failed (code 1013)")) << run.out;
  EXPECT_EQ(bytes, folder.Read("in.jpg"));
}

}  // namespace
