// The settings commands of an open file (5, 23, 279, 273).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/CZrflCommandTable.h"
#include "filelib/CZrflLibrary.h"
#include "filelib/CZrflSession.h"
#include "filelib/SessionProfileFolder.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"
#include "zrwin/zrabi.h"

using zrtest::ScopedEnv;
using zrtest::StartBlock;
using zrtest::TempFolder;

namespace {

// Starts a library and opens one 120 x 80 JPEG for each test, then sends commands through the
// dispatcher as a host would. The order of the members matters: tmp comes before tmpEnv, which
// needs its path, and the library comes after the folders and environment settings, so it is
// destroyed before them.
class Settings : public ::testing::Test {
 protected:
  Settings() : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    StartBlock start(StartBlock::kVersion, 64u << 20);
    ASSERT_EQ(Run(1, start.Data()), 0);
    handle = Open(jpegfix::Layout("444", 120, 80));
    ASSERT_NE(handle, 0u);
    // The library owns the session; the fixture only borrows the pointer, which must not be used
    // after the library has stopped.
    session = lib.GetSessions().Find(static_cast<int32_t>(handle));
    ASSERT_NE(session, nullptr);
  }
  // Runs before the members are destroyed, so the library stops while the file bytes and folders
  // still exist. It also runs when SetUp fails, and then the loop may have nothing to do.
  ~Settings() override {
    while (lib.IsStarted()) lib.Stop();
  }
  int Run(int command, uint32_t* block) { return CZrflCommandTable::Dispatch(lib, command, block); }
  uint32_t Open(const jpegfix::EncodeOptions& options) {
    // The block below passes the address of these bytes, so they are kept for the life of the
    // fixture. When the outer vector grows it moves the inner ones, which leaves their buffers at
    // the same address.
    files.push_back(jpegfix::Encode(options));
    std::vector<uint8_t>& bytes = files.back();
    uint32_t block[5] = {20, 0, 4, ZrPtrToWord(bytes.data()), static_cast<uint32_t>(bytes.size())};
    // The new handle comes back in word 1. A failed open gives 0, which the tests treat as no
    // handle.
    return Run(3, block) == 0 ? block[1] : 0;
  }
  // Get and Set send the same four words, 16 bytes, and differ only in the command: 23 reads a
  // record, 279 writes it. The record starts with its own size in bytes.
  int Get(uint32_t sub, void* record) {
    uint32_t block[4] = {16, handle, sub, ZrPtrToWord(record)};
    return Run(23, block);
  }
  int Set(uint32_t sub, void* record) {
    uint32_t block[4] = {16, handle, sub, ZrPtrToWord(record)};
    return Run(279, block);
  }
  int Geometry(uint32_t width, uint32_t height, uint32_t bytes, uint32_t orientation) {
    uint32_t block[8] = {32, handle, 0, width, height, bytes, 0, orientation};
    return Run(273, block);
  }
  // The pair (0, 0) means that no size of its own is requested and the image's native size
  // applies.
  std::pair<int32_t, int32_t> Requested() const {
    std::pair<int32_t, int32_t> r;
    session->GetRequestedDecodeSize(&r.first, &r.second);
    return r;
  }

  TempFolder tmp;
  ScopedEnv tmpEnv;
  zrtest::SessionProfileFolder profiles;
  CZrflLibrary lib;
  std::vector<std::vector<uint8_t>> files;
  uint32_t handle = 0;
  CZrflSession* session = nullptr;
};

// A 272-byte colour-options record.
struct ColourOptions {
  // 68 words of 4 bytes: the size in word 0, the mode in word 1, 260 bytes of path from word 2,
  // and the intent in word 67, since 2 + 260 / 4 = 67.
  uint32_t w[68];
  ColourOptions(uint32_t mode, const std::string& path, uint32_t intent) {
    std::memset(w, 0, sizeof w);
    w[0] = 272;
    w[1] = mode;
    // A shorter path is ended by the zeros set above. One of 260 characters or more fills the
    // field and leaves no terminator, which the refusal test below relies on.
    std::memcpy(&w[2], path.data(), path.size() < 260 ? path.size() : 260);
    w[67] = intent;
  }
};

}  // namespace

TEST_F(Settings, FileKindOfJpegFiles) {
  uint32_t block[3] = {12, handle, 0};
  ASSERT_EQ(Run(5, block), 0);
  EXPECT_EQ(block[2], 0x20u);
  // The host has no code for a progressive JPEG: command 5 answers 4 and
  // leaves the word alone.
  jpegfix::EncodeOptions progressive = jpegfix::Layout("420", 64, 48);
  progressive.progressive = true;
  uint32_t p = Open(progressive);
  ASSERT_NE(p, 0u);
  // The odd start value shows whether a failed command wrote to the word.
  uint32_t kind[3] = {12, p, 0xABCD};
  EXPECT_EQ(Run(5, kind), 4);
  EXPECT_EQ(kind[2], 0xABCDu);
}

TEST_F(Settings, DecodeOptionsReadAndChecked) {
  uint32_t rec[5] = {20, 0, 0, 0, 0};
  ASSERT_EQ(Get(1, rec), 0);
  // Only the low byte of this word is compared; the other bits are left open.
  EXPECT_EQ(rec[1] & 0xFF, 1u);
  EXPECT_EQ(rec[2], 4u);
  EXPECT_EQ(rec[3], 1u);
  EXPECT_EQ(rec[4], 2u);

  struct Row {
    // Each row differs from the accepted values 4, 1, 2 in a single place, so a refusal can be
    // traced to that one value.
    uint32_t quality, scale, mode;
  } bad[] = {{7, 1, 2}, {2, 1, 2}, {4, 3, 2}, {4, 16, 2}, {4, 1, 4}, {4, 1, 0}};
  for (const Row& r : bad) {
    uint32_t set[5] = {20, 0, r.quality, r.scale, r.mode};
    EXPECT_EQ(Set(1, set), 4) << r.quality << " " << r.scale << " " << r.mode;
    // Reading back after each refusal shows that the valid values of a refused record were not
    // stored either.
    uint32_t now[5] = {20, 0, 0, 0, 0};
    ASSERT_EQ(Get(1, now), 0);
    EXPECT_EQ(now[2], 4u);
    EXPECT_EQ(now[3], 1u);
    EXPECT_EQ(now[4], 2u);
  }
  uint32_t wrongSize[5] = {24, 0, 4, 1, 2};
  EXPECT_EQ(Set(1, wrongSize), 4);
  EXPECT_EQ(Get(1, wrongSize), 4);
  EXPECT_EQ(Get(1, nullptr), 4);
  // An unknown subcommand answers 3, while a bad record answers 4. Subcommand 4096 can be read but
  // not set.
  EXPECT_EQ(Get(2, rec), 3);
  EXPECT_EQ(Set(4096, rec), 3);

  // Scale 0 means 1 and is written back; the quality of a JPEG is not kept.
  uint32_t set[5] = {20, 0, 6, 0, 3};
  ASSERT_EQ(Set(1, set), 0);
  EXPECT_EQ(set[3], 1u);
  ASSERT_EQ(Get(1, rec), 0);
  EXPECT_EQ(rec[2], 4u);
  EXPECT_EQ(rec[4], 3u);
}

TEST_F(Settings, DecodeScaleKeepsTheOutputAtFullSize) {
  uint32_t half[5] = {20, 0, 4, 2, 2};
  ASSERT_EQ(Set(1, half), 0);
  // Scale 2 alone would halve the output, so the full size is recorded as the requested one. Going
  // back to scale 1 clears it again.
  EXPECT_EQ(Requested(), std::make_pair(120, 80));
  EXPECT_TRUE(session->IsDecodePending());
  EXPECT_EQ(session->GetHeadImage(), nullptr);  // decoded again at the next output
  uint32_t full[5] = {20, 0, 4, 1, 2};
  ASSERT_EQ(Set(1, full), 0);
  EXPECT_EQ(Requested(), std::make_pair(0, 0));
}

TEST_F(Settings, RawFormatClassOfAJpeg) {
  uint32_t rec[2] = {8, 0};
  ASSERT_EQ(Get(4096, rec), 0);
  EXPECT_EQ(rec[1], 26u);
}

TEST_F(Settings, ColourOptions) {
  ColourOptions sixteen(2, "C:\\out.icm", 0);
  EXPECT_EQ(Set(257, sixteen.w), 4);  // an 8-bit image
  ColourOptions badIntent(1, "C:\\out.icm", 4), badMode(6, "", 0);
  EXPECT_EQ(Set(257, badIntent.w), 4);
  EXPECT_EQ(Set(257, badMode.w), 4);
  ColourOptions unterminated(1, std::string(260, 'p'), 0);
  EXPECT_EQ(Set(257, unterminated.w), 4);
  // None of the four refused records has changed the session.
  EXPECT_EQ(session->GetBytesOverride(), 0);

  ColourOptions ok(1, "C:\\Profiles\\out.icm", 2);
  ASSERT_EQ(Set(257, ok.w), 0);
  EXPECT_EQ(session->GetBytesOverride(), 1);
  // Only the size in word 0 matters on the way in; the rest is filled by the command.
  ColourOptions back(0, "", 0);
  ASSERT_EQ(Get(257, back.w), 0);
  EXPECT_EQ(back.w[1], 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&back.w[2]), "C:\\Profiles\\out.icm");
  EXPECT_EQ(back.w[67], 2u);
}

TEST_F(Settings, OutputGeometry) {
  // More bytes per sample than the image has: refused, orientation kept.
  EXPECT_EQ(Geometry(0, 0, 2, 6), 4);
  // The orientation is stored although the call answered 4, so a refusal here does not mean that
  // nothing changed.
  EXPECT_EQ(session->GetOutputOrientation(), 6);
  ASSERT_EQ(Geometry(60, 40, 1, 1), 0);
  EXPECT_EQ(Requested(), std::make_pair(60, 40));
  // A request for exactly the native size is stored as no request.
  ASSERT_EQ(Geometry(120, 80, 1, 1), 0);
  EXPECT_EQ(Requested(), std::make_pair(0, 0));
  // One zero side drops the whole request, including the 60 x 40 that could have been left from
  // before; the missing side is not worked out from the other.
  ASSERT_EQ(Geometry(60, 0, 1, 1), 0);
  EXPECT_EQ(Requested(), std::make_pair(0, 0));
  // At scale 2 a zero request keeps the native size.
  uint32_t half[5] = {20, 0, 4, 2, 2};
  ASSERT_EQ(Set(1, half), 0);
  ASSERT_EQ(Geometry(0, 0, 1, 0), 0);
  EXPECT_EQ(Requested(), std::make_pair(120, 80));
}

