/*
 * Checks IPTC editing on two levels: CZrIptcBlock walks, inserts, replaces and removes datasets in
 * raw bytes, and CZrIptcData parses such a block into caption, object name and keywords and edits
 * them. Input comes from IptcBuilder, and most results are compared with a block built the same
 * way, so a misplaced byte shows. CZrIptcData needs SetBlock and then Parse before its fields can
 * be read, which Load does in that order. Text passed in and out counts a closing NUL that the
 * block does not store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filelib/core/CZrIptcData.h"
#include "support/filelib/IptcBuilder.h"
#include "tests/filelib/core/ErrorCheck.h"

using zrtest::IptcBuilder;

namespace {

// Uses EXPECT because the ASSERT macros cannot leave a function that returns a value.
std::vector<uint8_t> BlockOf(const CZrIptcBlock& b) {
  std::vector<uint8_t> out(b.GetSize());
  EXPECT_EQ(TakeCode(b.GetBlock(out.data(), static_cast<uint32_t>(out.size()))), 0);
  return out;
}

// The fields are filled by Parse, so a SetBlock alone would not bring in the new block's keywords
// and caption.
void Load(CZrIptcData* d, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(TakeCode(d->SetBlock(bytes.data(), static_cast<uint32_t>(bytes.size()))), 0);
  ASSERT_EQ(TakeCode(d->Parse()), 0);
}

// The caption size includes the NUL and is 1 for a missing caption, so the buffer has a terminator
// to build the string from.
std::string Caption(const CZrIptcData& d) {
  std::vector<uint8_t> buf(d.GetCaptionSize());
  EXPECT_EQ(TakeCode(d.GetCaption(buf.data(), static_cast<uint32_t>(buf.size()))), 0);
  return std::string(reinterpret_cast<const char*>(buf.data()));
}

// i must be below GetKeywordCount: a missing keyword has size 0, which leaves no terminated text
// to read.
std::string Keyword(const CZrIptcData& d, uint32_t i) {
  std::vector<uint8_t> buf(d.GetKeywordSize(i));
  EXPECT_EQ(TakeCode(d.GetKeyword(buf.data(), static_cast<uint32_t>(buf.size()), i)), 0);
  return std::string(reinterpret_cast<const char*>(buf.data()));
}

const uint8_t* Text(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

}  // namespace

TEST(CZrIptcBlock, WalksDatasetsAndStopsAtMalformedOnes) {
  // Tags are record * 256 + dataset: 2:5 is 517, 2:25 is 537 and 2:120 is 632. The list holds what
  // the walk yields before it meets a dataset it cannot take; later well-formed ones are not
  // reached.
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> tags;
  } rows[] = {
      {"plain", IptcBuilder().Add(2, 5, "name").Add(2, 25, "kw").Bytes(), {517, 537}},
      {"extended 2", IptcBuilder().AddExtended(2, 120, "long caption", 2).Add(2, 25, "k").Bytes(),
       {632, 537}},
      {"extended 4", IptcBuilder().AddExtended(2, 120, "c", 4).Bytes(), {632}},
      {"extended 5 bytes refused", IptcBuilder().AddExtended(2, 120, "c", 5).Bytes(), {}},
      {"extended 0 bytes refused", IptcBuilder().Add(2, 5, "n").Raw({0x1C, 2, 25, 0x80, 0}).Bytes(),
       {517}},
      {"length past end", IptcBuilder().Add(2, 5, "n").Raw({0x1C, 2, 25, 0, 9, 'a'}).Bytes(), {517}},
      {"truncated header", IptcBuilder().Add(2, 5, "n").Raw({0x1C, 2}).Bytes(), {517}},
      {"extended length bytes past end", IptcBuilder().Raw({0x1C, 2, 25, 0x80, 4, 0}).Bytes(), {}},
      {"not a marker", IptcBuilder().Add(2, 5, "n").Raw({0, 0, 0}).Add(2, 25, "k").Bytes(), {517}},
      {"tag 0 ends the walk", IptcBuilder().Add(0, 0, "x").Add(2, 5, "n").Bytes(), {}},
      {"empty", {}, {}},
  };
  for (Row& r : rows) {
    CZrIptcBlock b;
    ASSERT_EQ(TakeCode(b.SetBlock(r.bytes.data(), static_cast<uint32_t>(r.bytes.size()))), 0);
    std::vector<uint16_t> tags;
    // First and Next return 0 at the end, which is also why a 0:0 dataset ends the walk. The limit
    // of 10 keeps a walk that fails to advance from looping forever.
    for (uint16_t t = b.First(); t != 0 && tags.size() < 10; t = b.Next()) tags.push_back(t);
    EXPECT_EQ(tags, r.tags) << r.name;
  }
}

TEST(CZrIptcData, ParseDropsTrailingBytes) {
  std::vector<uint8_t> bytes = IptcBuilder()
                                   .Add(2, 25, "alpha")
                                   .Add(2, 25, "beta")
                                   .Add(2, 120, "a caption")
                                   .Raw({0, 0, 0, 0})
                                   .Bytes();
  CZrIptcData d;
  Load(&d, bytes);
  EXPECT_EQ(d.GetKeywordCount(), 2u);
  EXPECT_EQ(Keyword(d, 0), "alpha");
  EXPECT_EQ(Keyword(d, 1), "beta");
  EXPECT_EQ(Caption(d), "a caption");
  // The four zero bytes after the last dataset are gone from the block itself, not merely skipped.
  EXPECT_EQ(d.GetSize(), bytes.size() - 4);
}

TEST(CZrIptcData, ExtendedDatasetIsReadButNotReplaced) {
  CZrIptcData d;
  Load(&d, IptcBuilder().AddExtended(2, 120, "old caption", 2).Bytes());
  EXPECT_EQ(Caption(d), "old caption");
  std::vector<uint8_t> before = BlockOf(d);
  // The caption uses the extended length form, which is read but refused for replacing with 1005;
  // caption and block stay as they were.
  EXPECT_EQ(TakeCode(d.SetCaption(Text("new"), 4)), 1005);
  EXPECT_EQ(Caption(d), "old caption");
  EXPECT_EQ(BlockOf(d), before);
}

TEST(CZrIptcData, SetCaptionAppendsThenReplacesInPlace) {
  CZrIptcData d;
  Load(&d, IptcBuilder().Add(2, 5, "obj").Add(2, 25, "k").Bytes());
  // No caption yet, so the dataset is added behind the last one. The second call finds it and
  // replaces it where it stands, although the new text is longer.
  ASSERT_EQ(TakeCode(d.SetCaption(Text("first"), 6)), 0);
  EXPECT_EQ(BlockOf(d), IptcBuilder().Add(2, 5, "obj").Add(2, 25, "k").Add(2, 120, "first").Bytes());
  ASSERT_EQ(TakeCode(d.SetCaption(Text("second!"), 8)), 0);
  EXPECT_EQ(BlockOf(d),
            IptcBuilder().Add(2, 5, "obj").Add(2, 25, "k").Add(2, 120, "second!").Bytes());
  EXPECT_EQ(Caption(d), "second!");
}

TEST(CZrIptcData, KeywordEdits) {
  // Keywords go to the end of the walk, after a caption that follows them.
  CZrIptcData d;
  Load(&d, IptcBuilder().Add(2, 25, "a").Add(2, 25, "b").Add(2, 120, "cap").Bytes());
  ASSERT_EQ(TakeCode(d.AddKeyword(Text("c"), 2)), 0);
  EXPECT_EQ(BlockOf(d),
            IptcBuilder().Add(2, 25, "a").Add(2, 25, "b").Add(2, 120, "cap").Add(2, 25, "c").Bytes());

  // Replaces "b" and leaves its position and the count alone.
  ASSERT_EQ(TakeCode(d.SetKeyword(Text("BB"), 3, 1)), 0);
  EXPECT_EQ(Keyword(d, 1), "BB");
  // Both -1 and an index equal to the count append: the list goes from 4 to 5 with index 4.
  ASSERT_EQ(TakeCode(d.SetKeyword(Text("new1"), 5, -1)), 0);
  ASSERT_EQ(d.GetKeywordCount(), 4u);
  ASSERT_EQ(TakeCode(d.SetKeyword(Text("new2"), 5, 4)), 0);
  ASSERT_EQ(d.GetKeywordCount(), 5u);
  EXPECT_EQ(Keyword(d, 4), "new2");
  // Null text means delete, and a delete needs an existing index; 5 and -1, which would append a
  // text, are refused.
  EXPECT_EQ(TakeCode(d.SetKeyword(nullptr, 0, 5)), 1014);
  EXPECT_EQ(TakeCode(d.SetKeyword(nullptr, 0, -1)), 1014);

  // Delete in the middle moves the rest down; deleting the last dataset cuts.
  ASSERT_EQ(TakeCode(d.SetKeyword(nullptr, 0, 0)), 0);
  EXPECT_EQ(BlockOf(d), IptcBuilder()
                            .Add(2, 25, "BB")
                            .Add(2, 120, "cap")
                            .Add(2, 25, "c")
                            .Add(2, 25, "new1")
                            .Add(2, 25, "new2")
                            .Bytes());
  // Keyword indexes skip the caption: the list is BB, c, new1, new2, so index 3 is the last
  // dataset of the block.
  ASSERT_EQ(TakeCode(d.SetKeyword(nullptr, 0, 3)), 0);
  EXPECT_EQ(BlockOf(d),
            IptcBuilder().Add(2, 25, "BB").Add(2, 120, "cap").Add(2, 25, "c").Add(2, 25, "new1").Bytes());
  EXPECT_EQ(d.GetKeywordCount(), 3u);
  EXPECT_EQ(TakeCode(d.GetKeyword(nullptr, 0, 3)), 1014);
  uint8_t small[2];
  EXPECT_EQ(TakeCode(d.GetKeyword(small, 2, 2)), 1014);  // "new1" needs 5
}

TEST(CZrIptcBlock, RemoveCutsAtALastDatasetFollowedByGarbage) {
  CZrIptcBlock b;
  std::vector<uint8_t> bytes = IptcBuilder().Add(2, 5, "n").Add(2, 25, "k").Raw({0, 0}).Bytes();
  ASSERT_EQ(TakeCode(b.SetBlock(bytes.data(), static_cast<uint32_t>(bytes.size()))), 0);
  // Parse was not run, so the two zero bytes are still in the block. Removing the last dataset
  // takes them along.
  ASSERT_TRUE(b.Remove(537, 0));
  EXPECT_EQ(BlockOf(b), IptcBuilder().Add(2, 5, "n").Bytes());
  ASSERT_TRUE(b.Remove(517, 0));
  // With its last dataset gone the block has no data pointer either, and a further Remove finds
  // nothing.
  EXPECT_EQ(b.GetSize(), 0u);
  EXPECT_EQ(b.GetData(), nullptr);
  EXPECT_FALSE(b.Remove(517, 0));
}

TEST(CZrIptcBlock, InsertAndReplaceRules) {
  CZrIptcBlock b;
  std::vector<uint8_t> bytes = IptcBuilder().Add(2, 5, "n").Bytes();
  ASSERT_EQ(TakeCode(b.SetBlock(bytes.data(), static_cast<uint32_t>(bytes.size()))), 0);
  // Insert is refused for a tag the block already has; changing that one takes Replace with index
  // 0, as -1 and 1 match no dataset.
  EXPECT_FALSE(b.Insert(517, Text("x"), 1));
  EXPECT_EQ(BlockOf(b), bytes);
  EXPECT_FALSE(b.Replace(517, Text("x"), 1, -1));
  EXPECT_FALSE(b.Replace(517, Text("x"), 1, 1));
  EXPECT_FALSE(b.Remove(517, -1));
  // Only the 2-byte length form is written.
  std::vector<uint8_t> big(0x8000, 'a');
  // 0x8000 would set the top bit of the length, the bit that marks the extended form. 0x7FFF is
  // the largest length that fits, and it adds 5 header bytes plus the data.
  EXPECT_FALSE(b.Replace(517, big.data(), 0x8000, 0));
  EXPECT_FALSE(b.Insert(632, big.data(), 0x8000));
  EXPECT_EQ(BlockOf(b), bytes);
  ASSERT_TRUE(b.Insert(632, big.data(), 0x7FFF));
  EXPECT_EQ(b.GetSize(), bytes.size() + 5 + 0x7FFF);
  uint8_t small[4];
  EXPECT_EQ(TakeCode(b.GetBlock(small, sizeof small)), 1014);
}

TEST(CZrIptcData, EmptyBlockParsesToEmptyFields) {
  CZrIptcData d;
  ASSERT_EQ(TakeCode(d.Parse()), 0);
  // An empty caption or object name still needs one byte for its NUL, whereas a keyword that does
  // not exist has size 0.
  EXPECT_EQ(d.GetCaptionSize(), 1u);
  EXPECT_EQ(d.GetObjectNameSize(), 1u);
  EXPECT_EQ(d.GetKeywordCount(), 0u);
  EXPECT_EQ(d.GetKeywordSize(0), 0u);
  // Starts as 7 so that the 0 checked below must have been written by GetCaption.
  uint8_t one[1] = {7};
  EXPECT_EQ(TakeCode(d.GetCaption(one, 1)), 0);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(TakeCode(d.GetCaption(one, 0)), 1014);
  // The first edit of an empty block makes it.
  ASSERT_EQ(TakeCode(d.AddKeyword(Text("k"), 2)), 0);
  EXPECT_EQ(BlockOf(d), IptcBuilder().Add(2, 25, "k").Bytes());
}

TEST(CZrIptcData, EmptyKeywordDatasetIsNotListed) {
  CZrIptcData d;
  // The empty datasets come first on purpose: index 0 must be "real", and the object name must
  // come from the later, non-empty dataset.
  Load(&d, IptcBuilder().Add(2, 25, "").Add(2, 25, "real").Add(2, 5, "").Add(2, 5, "obj").Bytes());
  EXPECT_EQ(d.GetKeywordCount(), 1u);
  EXPECT_EQ(Keyword(d, 0), "real");
  std::vector<uint8_t> name(d.GetObjectNameSize());
  ASSERT_EQ(TakeCode(d.GetObjectName(name.data(), static_cast<uint32_t>(name.size()))), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(name.data()), "obj");
}

TEST(CZrIptcData, WellFormedBlockTravelsByteExact) {
  // Datasets of other records, an empty keyword and extended lengths in the
  // middle and at the end: parsing keeps every byte.
  std::vector<uint8_t> bytes = IptcBuilder()
                                   .Add(1, 90, "\x1b%G")
                                   .Add(2, 0, std::string("\x00\x04", 2))
                                   .Add(2, 25, "")
                                   .AddExtended(2, 120, "caption", 2)
                                   .Add(2, 25, "kw")
                                   .Add(8, 10, std::string(300, 'x'))
                                   .AddExtended(2, 5, "name", 4)
                                   .Bytes();
  CZrIptcData d;
  Load(&d, bytes);
  // Unlisted datasets still belong to the block: the empty keyword is missing from the count of 1
  // below, yet its bytes remain.
  EXPECT_EQ(BlockOf(d), bytes);
  EXPECT_EQ(Caption(d), "caption");
  EXPECT_EQ(d.GetKeywordCount(), 1u);
  EXPECT_EQ(d.GetObjectNameSize(), 5u);
  // An edit elsewhere leaves the extended datasets as they were.
  ASSERT_EQ(TakeCode(d.AddKeyword(Text("more"), 5)), 0);
  // The new keyword goes behind the extended dataset at the end, so the walk has to step over its
  // 4-byte length correctly.
  EXPECT_EQ(BlockOf(d), IptcBuilder().Raw(bytes).Add(2, 25, "more").Bytes());
}
