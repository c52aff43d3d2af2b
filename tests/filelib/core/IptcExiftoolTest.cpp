// Edited IPTC blocks as an independent reader sees them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "filelib/core/CZrIptcData.h"
#include "support/filelib/IptcBuilder.h"
#include "support/filelib/TempFolder.h"
#include "tests/filelib/core/ErrorCheck.h"

namespace {

// The shell returns nonzero when the command is not found, so the test below is skipped on
// machines without the tool.
bool HaveExiftool() { return std::system("exiftool -ver > /dev/null 2>&1") == 0; }

// ObjectName, Keywords (joined by '|') and Caption-Abstract as exiftool reads
// them, one per line; "-" for a missing field.
std::string ExiftoolFields(const std::string& path) {
  // -s3 prints bare values and -f prints a line even for a missing tag, so the three lines keep
  // their places.
  std::string cmd = "exiftool -s3 -f -sep '|' -IPTC:ObjectName -IPTC:Keywords "
                    "-IPTC:Caption-Abstract '" + path + "'";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  // An empty result matches none of the wanted strings, so a failed start shows up as a test
  // failure.
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

const uint8_t* Text(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

}  // namespace

TEST(IptcWithExiftool, EditedBlockReadsBackTheSame) {
  if (!HaveExiftool()) GTEST_SKIP() << "exiftool not installed";
  zrtest::TempFolder folder;
  std::vector<uint8_t> original = zrtest::IptcBuilder()
                                      .Add(1, 90, "\x1b%G")  // envelope: coded character set
                                      .Add(2, 0, std::string("\x00\x04", 2))
                                      .Add(2, 25, "alpha")
                                      .Add(2, 25, "beta")
                                      .Add(2, 120, "old caption")
                                      .Raw({0, 0})
                                      .Bytes();
  std::string before = folder.Write("before.jpg", zrtest::JpegWithIptc(original));
  EXPECT_EQ(ExiftoolFields(before), "-\nalpha|beta\nold caption\n");

  CZrIptcData d;
  ASSERT_EQ(TakeCode(d.SetBlock(original.data(), static_cast<uint32_t>(original.size()))), 0);
  ASSERT_EQ(TakeCode(d.Parse()), 0);
  // Text lengths count the NUL: 21 characters make 22.
  ASSERT_EQ(TakeCode(d.SetCaption(Text("a new, longer caption"), 22)), 0);
  // Index 1 is still "beta" here. The removal of index 0 comes last, because it shifts the later
  // keywords down.
  ASSERT_EQ(TakeCode(d.SetKeyword(Text("BETA"), 5, 1)), 0);
  ASSERT_EQ(TakeCode(d.AddKeyword(Text("gamma"), 6)), 0);
  ASSERT_EQ(TakeCode(d.SetKeyword(nullptr, 0, 0)), 0);
  std::vector<uint8_t> edited(d.GetSize());
  ASSERT_EQ(TakeCode(d.GetBlock(edited.data(), static_cast<uint32_t>(edited.size()))), 0);
  std::string after = folder.Write("after.jpg", zrtest::JpegWithIptc(edited));
  EXPECT_EQ(ExiftoolFields(after), "-\nBETA|gamma\na new, longer caption\n");

  // The untouched datasets travel byte-exact.
  std::vector<uint8_t> head(original.begin(), original.begin() + 16);
  // The first two datasets take 5 + 3 and 5 + 2 bytes, 15 together; the 16th byte is the marker
  // that starts the next dataset in both blocks.
  EXPECT_EQ(std::vector<uint8_t>(edited.begin(), edited.begin() + 16), head);
}
