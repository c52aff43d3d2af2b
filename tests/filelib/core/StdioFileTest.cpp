/*
 * Runs the stdio wrapper against real files in a temporary folder. The first test follows one file
 * from open to close, including the position each call leaves behind; the second reuses one object
 * for several opens, and each step relies on the bytes the step before left on disk.
 */
#include <gtest/gtest.h>

#include <vector>

#include "filelib/core/CZrStdioFile.h"
#include "support/filelib/TempFolder.h"

TEST(CZrStdioFile, ReadsAWholeFileAsTheProfileReaderDoes) {
  zrtest::TempFolder folder;
  std::vector<uint8_t> bytes = zrtest::PatternBytes(3144);
  std::string path = folder.Write("profile.icm", bytes);
  CZrStdioFile f;
  EXPECT_FALSE(f.IsOpen());
  ASSERT_EQ(f.Open(path.c_str(), CZrStdioFile::kBinary), 0);
  EXPECT_TRUE(f.IsOpen());
  // A second open is refused with 5 and the first file stays usable.
  EXPECT_EQ(f.Open(path.c_str(), CZrStdioFile::kBinary), 5);
  EXPECT_EQ(f.GetLength(), 3144);
  // GetLength leaves the position at the end, so the read below fails until SeekToBegin is called.
  EXPECT_EQ(f.GetPosition(), 3144);
  uint8_t one;
  EXPECT_EQ(f.Read(&one, 1), 8);
  EXPECT_EQ(f.SeekToBegin(), 0);
  std::vector<uint8_t> got(3144);
  ASSERT_EQ(f.Read(got.data(), 3144), 0);
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(f.Seek(-4, 2), 0);
  // Four bytes back from the end of 3144 is 3140.
  EXPECT_EQ(f.GetPosition(), 3140);
  EXPECT_EQ(f.Seek(-4, 0), 8);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Close(), 0);
}

TEST(CZrStdioFile, OpenFlags) {
  zrtest::TempFolder folder;
  std::string path = folder.Write("f.bin", {1, 2, 3, 4});
  // Read with a create bit opens for writing: the file is truncated.
  CZrStdioFile f;
  ASSERT_EQ(f.Open(path.c_str(), 0x1000), 0);
  f.Close();
  EXPECT_TRUE(folder.Read("f.bin").empty());
  EXPECT_EQ(f.Open(path.c_str(), 3), 9);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Open(folder.File("none/x.bin").c_str(), CZrStdioFile::kBinary), 9);

  ASSERT_EQ(f.Open(path.c_str(), CZrStdioFile::kWrite | CZrStdioFile::kBinary), 0);
  EXPECT_EQ(f.Write("abc", 3), 0);
  uint8_t b;
  EXPECT_EQ(f.Read(&b, 1), 8);
  f.Close();
  // Read-write mode keeps the old content: one byte written at offset 1 turns "abc" into "aXc".
  ASSERT_EQ(f.Open(path.c_str(), CZrStdioFile::kReadWrite | CZrStdioFile::kBinary), 0);
  EXPECT_EQ(f.Seek(1, 0), 0);
  EXPECT_EQ(f.Write("X", 1), 0);
  f.Close();
  EXPECT_EQ(folder.Read("f.bin"), (std::vector<uint8_t>{'a', 'X', 'c'}));
  // Backslash path with a name in another case.
  std::string winPath = folder.Path() + "\\F.BIN";
  ASSERT_EQ(f.Open(winPath.c_str(), CZrStdioFile::kBinary), 0);
  EXPECT_EQ(f.GetLength(), 3);
  f.Close();
}
