/*
 * Checks the text and the buffer of CZrString separately, because capacity and leftover bytes are
 * part of its expected behaviour. Assigning and appending are also tried with the string's own
 * memory as the source. CZrByteBlock is covered at the end with filling, replacing and emptying.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "filelib/core/CZrByteBlock.h"
#include "filelib/core/CZrString.h"

TEST(CZrString, NewStringOwnsFourBytesWithEmptyText) {
  CZrString s;
  EXPECT_EQ(s.GetCapacity(), 4u);
  EXPECT_EQ(s.GetLength(), 0u);
  EXPECT_STREQ(s.GetString(), "");
}

TEST(CZrString, CapacityGrowsToExactNeedAndNeverShrinks) {
  CZrString s;
  s = "abc";
  EXPECT_EQ(s.GetCapacity(), 4u);
  s = "abcd";
  EXPECT_EQ(s.GetCapacity(), 5u);

  CZrString t;
  t = "abcdef";
  t = "ab";
  EXPECT_EQ(t.GetCapacity(), 7u);
  EXPECT_STREQ(t.GetString(), "ab");
  // The shorter text overwrites only three bytes, "ab" and its NUL; "def" and the old NUL stay
  // behind. Copies take the whole buffer along.
  EXPECT_EQ(std::memcmp(t.GetBuffer(), "ab\0def", 7), 0);
  CZrString copy(t);
  EXPECT_EQ(copy.GetCapacity(), 7u);
  EXPECT_EQ(std::memcmp(copy.GetBuffer(), "ab\0def", 7), 0);
}

TEST(CZrString, LeftAndRight) {
  CZrString s("Zerin R7S");
  EXPECT_STREQ(s.Left(static_cast<uint32_t>(-1)).GetString(), "Zerin R7S");
  EXPECT_STREQ(s.Left(100).GetString(), "Zerin R7S");
  EXPECT_STREQ(s.Left(5).GetString(), "Zerin");
  EXPECT_STREQ(s.Right(0).GetString(), "");
  EXPECT_STREQ(s.Right(3).GetString(), "R7S");
  EXPECT_STREQ(s.Right(50).GetString(), "Zerin R7S");
}

TEST(CZrString, AppendAndGetAt) {
  CZrString s("ab");
  s.Append("");
  s.Append("cd");
  EXPECT_STREQ(s.GetString(), "abcd");
  CZrString tail("ef");
  s.Append(tail);
  EXPECT_STREQ(s.GetString(), "abcdef");
  s.Append(s);
  EXPECT_STREQ(s.GetString(), "abcdefabcdef");

  CZrString g;
  // Writing at index 9 needs 10 bytes, yet the text stays empty because the first byte is still
  // NUL.
  g.GetAt(9) = 'x';
  EXPECT_GE(g.GetCapacity(), 10u);
  EXPECT_EQ(g.GetLength(), 0u);
  EXPECT_EQ(g.GetBuffer()[9], 'x');
}

TEST(CZrString, AssignFromOwnTail) {
  CZrString s("abcdef");
  // The source lies inside the string's own buffer, so it must survive the assignment.
  s.Assign(s.GetString() + 2);
  EXPECT_STREQ(s.GetString(), "cdef");
}

TEST(CZrString, CompareNoCase) {
  CZrString s("Zerin R7S ");
  // The result is 1 for a match and 0 otherwise, unlike strcmp. -1 compares whole texts, 5 only
  // the first five characters.
  struct Row {
    const char* text;
    int n;
    int expected;
  } rows[] = {
      {"ZERIN", 5, 1},       {"zerin r7s ", -1, 1}, {"Zerin", -1, 0}, {"ZERIN R7S", -1, 0},
      {"ZERIN R7S  X", 11, 0}, {"", 0, 1},         {"x", -2, 1},     {"ZERIX", 5, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(s.CompareNoCase(r.text, r.n), r.expected) << r.text << " " << r.n;
  }
}

TEST(CZrByteBlock, SetZeroFillsAndEmpties) {
  CZrByteBlock b;
  ASSERT_TRUE(b.Set(nullptr, 8));
  ASSERT_EQ(b.GetSize(), 8u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(b.GetData()[i], 0);
  const uint8_t data[3] = {1, 2, 3};
  ASSERT_TRUE(b.Set(data, 3));
  EXPECT_EQ(std::memcmp(b.GetData(), data, 3), 0);
  ASSERT_TRUE(b.Set(data, 0));
  EXPECT_EQ(b.GetSize(), 0u);
  EXPECT_EQ(b.GetData(), nullptr);
}
