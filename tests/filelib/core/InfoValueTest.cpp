// Value holders, exercised through the store that creates them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrImageInfoBlock.h"
#include "support/filelib/IptcBuilder.h"
#include "tests/filelib/core/ErrorCheck.h"

namespace {

// A fresh store for each test, with calls reduced to directory 0 and to the plain error code. Get
// and Set release the error they receive, so a test can compare codes without owning anything.
class Holders : public ::testing::Test {
 protected:
  // A failed ASSERT in here leaves this helper, not the test body.
  void Declare(ZrInfoKey key) { ASSERT_EQ(TakeCode(store.DeclareKey(key)), 0); }
  long Set(ZrInfoKey key, uint32_t type, uint32_t size, const void* data) {
    return TakeCode(store.SetValue(key, type, size, data, 0));
  }
  long Get(ZrInfoKey key, uint32_t type, uint32_t size, void* buffer) {
    return TakeCode(store.GetValue(key, type, size, buffer, 0));
  }
  CZrImageInfo store;
};

}  // namespace

// An integer holder is read with exactly the size it was last set with, in type 3.
TEST_F(Holders, Integers) {
  Declare(kZrKeyWidth);
  int32_t one = 640, back = 0;
  ASSERT_EQ(Set(kZrKeyWidth, 3, 4, &one), 0);
  EXPECT_EQ(store.GetValueSize(kZrKeyWidth, 0), 4u);
  EXPECT_EQ(Get(kZrKeyWidth, 3, 4, &back), 0);
  EXPECT_EQ(back, 640);
  int32_t two[2] = {0};
  // One integer is stored, so a request for two fails even though the buffer has room.
  EXPECT_EQ(Get(kZrKeyWidth, 3, 8, two), 1014);
  EXPECT_EQ(Get(kZrKeyWidth, 4, 4, &back), 1014);
  EXPECT_EQ(Set(kZrKeyWidth, 4, 4, &one), 1014);

  int32_t many[3] = {1, 2, 3}, got[3] = {0};
  // The value grows from one integer to three, then shrinks to two and to one. Each exact-size
  // read after a set shows that nothing of the longer value lingers.
  ASSERT_EQ(Set(kZrKeyWidth, 3, 12, many), 0);
  ASSERT_EQ(Get(kZrKeyWidth, 3, 12, got), 0);
  EXPECT_EQ(std::memcmp(many, got, 12), 0);
  int32_t fewer[2] = {7, 8}, got2[2] = {0};
  ASSERT_EQ(Set(kZrKeyWidth, 3, 8, fewer), 0);
  ASSERT_EQ(Get(kZrKeyWidth, 3, 8, got2), 0);
  EXPECT_EQ(got2[1], 8);
  ASSERT_EQ(Set(kZrKeyWidth, 3, 4, &one), 0);
  ASSERT_EQ(Get(kZrKeyWidth, 3, 4, &back), 0);
  EXPECT_EQ(back, 640);
}

TEST_F(Holders, Doubles) {
  Declare(kZrKeyRotation);
  double v[2] = {90.0, 1.5};
  // 12 bytes: one whole double counts.
  ASSERT_EQ(Set(kZrKeyRotation, 4, 12, v), 0);
  EXPECT_EQ(store.GetValueSize(kZrKeyRotation, 0), 8u);
  double back = 0;
  ASSERT_EQ(Get(kZrKeyRotation, 4, 8, &back), 0);
  EXPECT_EQ(back, 90.0);
  EXPECT_EQ(Get(kZrKeyRotation, 4, 16, v), 1014);
}

// Byte holders differ from number holders on reading: the buffer may be larger than the value,
// here 16 for 10, but not smaller.
TEST_F(Holders, BytesKeepValueOnEmptySet) {
  Declare(0x9000);
  const char ten[] = "0123456789";
  ASSERT_EQ(Set(0x9000, 1, 10, ten), 0);
  // A set of size 0 succeeds without clearing: the ten bytes are still there below.
  ASSERT_EQ(Set(0x9000, 1, 0, nullptr), 0);
  char back[16] = {0};
  ASSERT_EQ(Get(0x9000, 1, sizeof back, back), 0);
  EXPECT_EQ(std::memcmp(back, ten, 10), 0);
  EXPECT_EQ(Get(0x9000, 1, 9, back), 1014);
  EXPECT_EQ(Set(0x9000, 2, 1, "x"), 1014);
}

TEST_F(Holders, UserCommentTakesItsFirstTypeForGood) {
  Declare(0x9286);
  EXPECT_EQ(store.GetValueType(0x9286, 0), 15u);
  // 15 marks the open state and cannot itself be set; the refusal leaves the type open for the
  // next call.
  EXPECT_EQ(Set(0x9286, 15, 1, "x"), 1014);
  ASSERT_EQ(Set(0x9286, 2, 6, "hello"), 0);
  EXPECT_EQ(store.GetValueType(0x9286, 0), 2u);
  // The first set fixed type 2, so another type is now refused.
  EXPECT_EQ(Set(0x9286, 6, 6, "hello"), 1014);
}

// One holder with two forms: type 16 carries a NUL-terminated path, type 1 the profile's bytes.
// The last set decides which one can be read.
TEST_F(Holders, IccProfileAsPathOrBytes) {
  Declare(kZrKeyIccProfile);
  std::string path = "C:\\Profiles\\ZRsR.icm";  // 20 characters
  ASSERT_EQ(path.size(), 20u);
  ASSERT_EQ(Set(kZrKeyIccProfile, 16, 21, path.c_str()), 0);
  EXPECT_EQ(store.GetValueType(kZrKeyIccProfile, 0), 16u);
  EXPECT_EQ(store.GetValueSize(kZrKeyIccProfile, 0), 20u);
  char back[21];
  std::memset(back, 'x', sizeof back);
  ASSERT_EQ(Get(kZrKeyIccProfile, 16, 21, back), 0);
  EXPECT_STREQ(back, path.c_str());
  // The path has 20 characters, so 19 bytes are too few.
  EXPECT_EQ(Get(kZrKeyIccProfile, 16, 19, back), 1014);
  // The size would do, but the holder contains a path, and bytes cannot be read from it.
  EXPECT_EQ(Get(kZrKeyIccProfile, 1, 21, back), 1014);
  // 260 letters and a NUL: terminated, yet too long for a path.
  std::vector<char> longName(261, 'a');
  longName.back() = 0;
  EXPECT_EQ(Set(kZrKeyIccProfile, 16, 261, longName.data()), 1014);
  EXPECT_EQ(Set(kZrKeyIccProfile, 16, 3, "abc"), 1014);  // no NUL within the size
  EXPECT_EQ(Set(kZrKeyIccProfile, 2, 3, "ab"), 1014);
  // A buffer larger than the path record receives the record only.
  std::vector<char> big(400, 'z');
  ASSERT_EQ(Get(kZrKeyIccProfile, 16, 400, big.data()), 0);
  EXPECT_STREQ(big.data(), path.c_str());
  // Index 260 is the 261st byte; it still holds the filler, so the copy stopped before it.
  EXPECT_EQ(big[260], 'z');

  const uint8_t profile[5] = {1, 2, 3, 4, 5};
  // Setting bytes replaces the path and moves the type from 16 to 1. Unlike a UserComment, this
  // holder may change its type again.
  ASSERT_EQ(Set(kZrKeyIccProfile, 1, 5, profile), 0);
  EXPECT_EQ(store.GetValueType(kZrKeyIccProfile, 0), 1u);
  EXPECT_EQ(store.GetValueSize(kZrKeyIccProfile, 0), 5u);
  uint8_t got[5] = {0};
  ASSERT_EQ(Get(kZrKeyIccProfile, 1, 5, got), 0);
  EXPECT_EQ(std::memcmp(got, profile, 5), 0);
}

TEST_F(Holders, ImageInfoRecord) {
  Declare(kZrKeyImageInfoBlock);
  // The size is that of the record, 20, and is already reported before a value is set.
  EXPECT_EQ(store.GetValueSize(kZrKeyImageInfoBlock, 0), 20u);
  uint8_t data[6] = {9, 8, 7, 6, 5, 4};
  ZrImageInfoBlock in = {6, 0x1234, {1, 2, 3, 4, 5}, 0, 0x5678, 0x9ABC, data};
  ASSERT_EQ(Set(kZrKeyImageInfoBlock, 270, 20, &in), 0);
  ZrImageInfoBlock q = {};
  // With data null the read fills in the length and the words and leaves data null; this is how a
  // caller learns how much to allocate.
  ASSERT_EQ(Get(kZrKeyImageInfoBlock, 270, 20, &q), 0);
  EXPECT_EQ(q.dataLength, 6u);
  EXPECT_EQ(q.firstWord, 0x1234);
  EXPECT_EQ(q.fiveBytes[4], 5);
  EXPECT_EQ(q.thirdWord, 0x9ABC);
  EXPECT_EQ(q.data, nullptr);
  uint8_t out[6] = {0};
  q.data = out;
  // Six bytes are stored, so a stated length of 5 is refused although the buffer itself has six.
  q.dataLength = 5;
  EXPECT_EQ(Get(kZrKeyImageInfoBlock, 270, 20, &q), 1014);
  q.dataLength = 6;
  ASSERT_EQ(Get(kZrKeyImageInfoBlock, 270, 20, &q), 0);
  EXPECT_EQ(std::memcmp(out, data, 6), 0);
  EXPECT_EQ(Get(kZrKeyImageInfoBlock, 270, 19, &q), 1014);
}

TEST_F(Holders, PrintIm) {
  Declare(kZrKeyPrintIm);
  // 99 is a leftover that the store must overwrite: an empty block answers with length 0 and no
  // error.
  ZrInfoBlockRequest req = {1, 99, nullptr};
  ASSERT_EQ(Get(kZrKeyPrintIm, 20, 12, &req), 0);
  EXPECT_EQ(req.length, 0u);
  uint8_t block[4] = {'P', 'r', 'i', 'n'};
  ZrInfoBlockRequest set = {1, 4, block};
  ASSERT_EQ(Set(kZrKeyPrintIm, 20, 12, &set), 0);
  uint8_t out[4] = {0};
  // The length states the buffer's room, and 3 is too little for the 4-byte block.
  ZrInfoBlockRequest get = {1, 3, out};
  EXPECT_EQ(Get(kZrKeyPrintIm, 20, 12, &get), 1014);
  get.length = 4;
  ASSERT_EQ(Get(kZrKeyPrintIm, 20, 12, &get), 0);
  EXPECT_EQ(std::memcmp(out, block, 4), 0);
  // Request 0 with data null reports a length of 8; once data is set, length comes back as 1.
  ZrInfoBlockRequest caps = {0, 0, nullptr};
  ASSERT_EQ(Get(kZrKeyPrintIm, 20, 12, &caps), 0);
  EXPECT_EQ(caps.length, 8u);
  caps.data = out;
  ASSERT_EQ(Get(kZrKeyPrintIm, 20, 12, &caps), 0);
  EXPECT_EQ(caps.subRequest, 0u);
  EXPECT_EQ(caps.length, 1u);
  // A request number the holder does not know gives 1013 for reading and setting alike, apart from
  // the 1014 used for bad sizes.
  ZrInfoBlockRequest other = {2, 0, nullptr};
  EXPECT_EQ(Get(kZrKeyPrintIm, 20, 12, &other), 1013);
  EXPECT_EQ(Set(kZrKeyPrintIm, 20, 12, &other), 1013);
  EXPECT_EQ(Get(kZrKeyPrintIm, 20, 8, &get), 1014);
}

// The first field of a request selects the target: 1 is the whole block, 0 the list of supported
// requests, and other values combine record and dataset as record * 0x10000 + dataset. So 0x20005
// is 2:5, 0x20019 is 2:25 and 0x20078 is 2:120.
TEST_F(Holders, IptcRequests) {
  Declare(kZrKeyIptc);
  std::vector<uint8_t> bytes =
      zrtest::IptcBuilder().Add(2, 5, "obj").Add(2, 25, "one").Add(2, 25, "two").Bytes();
  ZrInfoBlockRequest set = {1, static_cast<uint32_t>(bytes.size()), bytes.data()};
  ASSERT_EQ(Set(kZrKeyIptc, 263, 12, &set), 0);

  uint32_t caps[5] = {0};
  ZrInfoBlockRequest capq = {0, 0, nullptr};
  ASSERT_EQ(Get(kZrKeyIptc, 263, 12, &capq), 0);
  // Five 32-bit entries make 20 bytes, the size of caps.
  EXPECT_EQ(capq.length, 20u);
  capq.data = caps;
  ASSERT_EQ(Get(kZrKeyIptc, 263, 12, &capq), 0);
  EXPECT_EQ(caps[2], 0x20078u);
  EXPECT_EQ(caps[4], 0x20005u);

  ZrInfoBlockRequest name = {0x20005, 0, nullptr};
  ASSERT_EQ(Get(kZrKeyIptc, 263, 12, &name), 0);
  EXPECT_EQ(name.length, 4u);
  char nameBuf[8];
  name.data = nameBuf;
  // Must equal the 4 that was reported, "obj" and its NUL; 5 is refused even though nameBuf has 8
  // bytes.
  name.length = 5;
  EXPECT_EQ(Get(kZrKeyIptc, 263, 12, &name), 1014);
  name.length = 4;
  ASSERT_EQ(Get(kZrKeyIptc, 263, 12, &name), 0);
  EXPECT_STREQ(nameBuf, "obj");

  // Index 0xFFFFFFFF asks for the number of keywords, which comes back in length. A real index
  // with data null gives that keyword's size instead.
  ZrIptcKeywordRecord kw = {0xFFFFFFFFu, 0, nullptr};
  ZrInfoBlockRequest kwq = {0x20019, 12, &kw};
  ASSERT_EQ(Get(kZrKeyIptc, 263, 12, &kwq), 0);
  EXPECT_EQ(kw.length, 2u);
  kw.index = 1;
  ASSERT_EQ(Get(kZrKeyIptc, 263, 12, &kwq), 0);
  EXPECT_EQ(kw.length, 4u);
  char kwBuf[4];
  kw.data = kwBuf;
  // Relies on the length of 4 left in kw by the call before.
  ASSERT_EQ(Get(kZrKeyIptc, 263, 12, &kwq), 0);
  EXPECT_STREQ(kwBuf, "two");
  // Two keywords are stored, so index 2 is one past the last.
  kw.index = 2;
  EXPECT_EQ(Get(kZrKeyIptc, 263, 12, &kwq), 1014);

  // Edits through the holder reach the whole block at once.
  ZrInfoBlockRequest cap = {0x20078, 4, const_cast<char*>("cap")};
  ASSERT_EQ(Set(kZrKeyIptc, 263, 12, &cap), 0);
  // When setting, index 0xFFFFFFFF appends a keyword. The 6 counts the NUL, which does not go into
  // the block.
  ZrIptcKeywordRecord add = {0xFFFFFFFFu, 6, const_cast<char*>("three")};
  ZrInfoBlockRequest addq = {0x20019, 12, &add};
  ASSERT_EQ(Set(kZrKeyIptc, 263, 12, &addq), 0);
  ZrInfoBlockRequest whole = {1, 0, nullptr};
  ASSERT_EQ(Get(kZrKeyIptc, 263, 12, &whole), 0);
  std::vector<uint8_t> out(whole.length);
  whole.data = out.data();
  ASSERT_EQ(Get(kZrKeyIptc, 263, 12, &whole), 0);
  // New datasets join at the end in the order they were set, so "three" stands behind the caption
  // and not beside the other keywords.
  EXPECT_EQ(out, zrtest::IptcBuilder()
                     .Add(2, 5, "obj")
                     .Add(2, 25, "one")
                     .Add(2, 25, "two")
                     .Add(2, 120, "cap")
                     .Add(2, 25, "three")
                     .Bytes());

  // The object name can be read but not set through a request, hence 1013; a whole-block set with
  // a length but no data is a bad argument, 1014.
  ZrInfoBlockRequest objSet = {0x20005, 4, const_cast<char*>("new")};
  EXPECT_EQ(Set(kZrKeyIptc, 263, 12, &objSet), 1013);
  ZrInfoBlockRequest nullSet = {1, 4, nullptr};
  EXPECT_EQ(Set(kZrKeyIptc, 263, 12, &nullSet), 1014);
  ZrInfoBlockRequest unknown = {0x20006, 0, nullptr};
  EXPECT_EQ(Get(kZrKeyIptc, 263, 12, &unknown), 1013);
  EXPECT_EQ(Get(kZrKeyIptc, 262, 12, &whole), 1014);
}
