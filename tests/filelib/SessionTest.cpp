// File sessions through the dispatcher of a library instance of its own:
// open by path and from memory, the handle table, close, and the commands
// that read an open file's properties and host information table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Each test gets a library of its own, started through the dispatcher in SetUp, so session counts
// begin at zero and the first handle is 1. Commands go in as arrays of 32-bit words whose first
// word is the block's size in bytes; the helpers below build these blocks, and results come back
// in the same words.
class Sessions : public ::testing::Test {
 protected:
  Sessions()
      : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    StartBlock start(StartBlock::kVersion, 64u << 20);
    // A fatal failure in SetUp keeps the test body from running, so no test works on a library
    // that did not start.
    ASSERT_EQ(Run(1, start.Data()), 0);
    jpeg = jpegfix::Encode(jpegfix::Layout("420", 96, 64));
    ASSERT_FALSE(jpeg.empty());
  }
  // Runs before the members are destroyed, so the library is stopped while its temporary and
  // profile folders still exist. This also covers a test that left early through a failed ASSERT
  // with sessions open.
  ~Sessions() override {
    while (lib.IsStarted()) lib.Stop();
  }
  int Run(int command, uint32_t* block) { return CZrflCommandTable::Dispatch(lib, command, block); }
  int OpenMemory(std::vector<uint8_t>* bytes, uint32_t* handle) {
    // Five words make 20 bytes. Word 1 receives the handle and is preset to 0xFFFF, so a value
    // left there by a failed open cannot pass for a small valid handle.
    uint32_t block[5] = {20, 0xFFFFu, 4, ZrPtrToWord(bytes->data()), static_cast<uint32_t>(bytes->size())};
    int r = Run(3, block);
    *handle = block[1];
    return r;
  }
  int OpenPath(const std::string& path, uint32_t* handle, uint32_t kind = 1) {
    // Kinds 1 and 2 both take a path. The size word stays 0 because the path is ended by its NUL.
    uint32_t block[5] = {20, 0xFFFFu, kind, ZrPtrToWord(path.c_str()), 0};
    int r = Run(3, block);
    *handle = block[1];
    return r;
  }
  int Close(uint32_t handle) {
    uint32_t block[2] = {8, handle};
    return Run(4, block);
  }
  // Asks twice: with a null pointer the command only reports the count in word 2, which sizes the
  // vector; the second call fills it. If the first call fails, the count stays 0 and the list is
  // empty.
  std::vector<uint32_t> PropertyIds(uint32_t handle) {
    uint32_t count[4] = {16, handle, 0, 0};
    EXPECT_EQ(Run(81, count), 0);
    std::vector<uint32_t> ids(count[2]);
    uint32_t list[4] = {16, handle, 0, ZrPtrToWord(ids.data())};
    EXPECT_EQ(Run(81, list), 0);
    EXPECT_EQ(list[2], ids.size());
    return ids;
  }

  // Declaration order matters here. tmp must exist before tmpEnv takes its path, and lib comes
  // after the folders so that it is destroyed ahead of them.
  TempFolder tmp;
  ScopedEnv tmpEnv;
  zrtest::SessionProfileFolder profiles;
  CZrflLibrary lib;
  std::vector<uint8_t> jpeg;
};

}  // namespace

TEST_F(Sessions, OpenFromMemoryListsTheSizeAndCloses) {
  uint32_t handle = 0;
  ASSERT_EQ(OpenMemory(&jpeg, &handle), 0);
  EXPECT_EQ(handle, 1u);
  std::vector<uint32_t> ids = PropertyIds(handle);
  ASSERT_GE(ids.size(), 2u);
  // The ids come in ascending order, which is why 256 and 257, read below as the width 96 and the
  // height 64, can be expected in the first two places.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(ids[0], 256u);
  EXPECT_EQ(ids[1], 257u);
  uint32_t w[7] = {28, handle, 256, 0, 0, 0, 0};
  ASSERT_EQ(Run(82, w), 0);
  EXPECT_EQ(w[4], 96u);
  uint32_t h[7] = {28, handle, 257, 0, 0, 0, 0};
  ASSERT_EQ(Run(82, h), 0);
  EXPECT_EQ(h[4], 64u);
  CZrflSession* s = lib.GetSessions().Find(static_cast<int32_t>(handle));
  ASSERT_NE(s, nullptr);
  int32_t nw = 0, nh = 0;
  s->GetNativeOutputSize(&nw, &nh);
  EXPECT_EQ(nw, 96);
  EXPECT_EQ(nh, 64);
  EXPECT_EQ(s->GetNativeBytesPerSample(), 1);

  EXPECT_EQ(Close(handle), 0);
  // A handle is dead after its first close, so closing it again gives 4 instead of succeeding
  // quietly.
  EXPECT_EQ(Close(handle), 4);
  EXPECT_EQ(Run(81, w), 4);
  EXPECT_EQ(lib.GetSessions().GetCount(), 0u);
}

TEST_F(Sessions, OpenByPathAndHandlesCountUpAcrossRestarts) {
  std::string path = tmp.Write("photo.jpg", jpeg);
  uint32_t a = 0, b = 0, c = 0;
  ASSERT_EQ(OpenPath(path, &a, 1), 0);
  ASSERT_EQ(OpenPath(path, &b, 2), 0);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(Close(a), 0);
  // Stopping destroys the open sessions; handles are never issued twice.
  EXPECT_EQ(Run(2, nullptr), 0);
  StartBlock start(StartBlock::kVersion, 64u << 20);
  ASSERT_EQ(Run(1, start.Data()), 0);
  EXPECT_EQ(lib.GetSessions().GetCount(), 0u);
  // b was still open when the library stopped. Its number 2 must not reach a session of the
  // restarted library.
  EXPECT_EQ(Close(b), 4);
  ASSERT_EQ(OpenPath(path, &c), 0);
  // The count goes on after 1 and 2 even though the session table was emptied by the stop.
  EXPECT_EQ(c, 3u);
}

TEST_F(Sessions, FailedOpensLeaveNoHandle) {
  std::vector<uint8_t> text(200, 'x');
  std::string longPath(300, 'a');
  // Fills the name so that the whole path has exactly 259 characters, which with the NUL is 260
  // bytes. With a folder path of 20 characters, 238 letters follow the slash: 20 + 1 + 238 = 259.
  // This path is accepted as text and fails only because the file is missing (9), while the
  // 300-character one is refused as an argument (4).
  std::string exact259 = tmp.Path() + "/" + std::string(259 - tmp.Path().size() - 1, 'b');
  struct Row {
    const char* what;
    uint32_t kind;
    const void* pointer;
    uint32_t size;
    // A negative value stands for any nonzero result.
    int result;
  } rows[] = {
      {"null pointer", 1, nullptr, 0, 4},
      {"null buffer", 4, nullptr, 10, 4},
      {"not an image", 4, text.data(), static_cast<uint32_t>(text.size()), 3},
      {"empty buffer", 4, text.data(), 0, -1},
      {"missing file", 1, "C:\\no\\such\\file.jpg", 0, 9},
      {"path without NUL in 260 bytes", 1, longPath.c_str(), 0, 4},
      {"259 characters, missing", 2, exact259.c_str(), 0, 9},
      {"source kind 3", 3, jpeg.data(), static_cast<uint32_t>(jpeg.size()), 4},
  };
  for (const Row& r : rows) {
    uint32_t block[5] = {20, 0xABCDu, r.kind, ZrPtrToWord(r.pointer), r.size};
    int result = Run(3, block);
    if (r.result < 0) {
      EXPECT_NE(result, 0) << r.what;  // not readable or not recognised
    } else {
      EXPECT_EQ(result, r.result) << r.what;
    }
    // A failed open must leave the caller's handle word as it was, here the marker 0xABCD.
    EXPECT_EQ(block[1], 0xABCDu) << r.what;
    EXPECT_EQ(lib.GetSessions().GetCount(), 0u) << r.what;
  }
  // A good open after all the failures shows that none of them left a session behind or blocked
  // the table.
  uint32_t handle = 0;
  ASSERT_EQ(OpenMemory(&jpeg, &handle), 0);
  EXPECT_EQ(lib.GetSessions().GetCount(), 1u);
}

TEST_F(Sessions, HostInformationTableOfAnOpenFile) {
  uint32_t handle = 0;
  ASSERT_EQ(OpenMemory(&jpeg, &handle), 0);
  uint32_t cellFirst[7] = {28, handle, 0, 0, 0, 0, 0};
  // Cells can be read only once command 65 has been run for the handle; before that the answer is
  // 5. The same command succeeds further down.
  EXPECT_EQ(Run(66, cellFirst), 5);
  uint32_t dims[4] = {16, handle, 0, 0};
  ASSERT_EQ(Run(65, dims), 0);
  EXPECT_GE(dims[2], 2u);
  EXPECT_EQ(dims[3], 3u);
  char text[32];
  std::memset(text, '#', sizeof text);
  // Word 4 goes in as 16 and comes back as the length of the text, here 2 for "96". No NUL is
  // written after it, so text[2] must still be '#'.
  uint32_t cell[7] = {28, handle, 0, 1, 16, 0, ZrPtrToWord(text)};
  ASSERT_EQ(Run(66, cell), 0);
  EXPECT_EQ(std::string(text, cell[4]), "96");
  EXPECT_EQ(text[cell[4]], '#');
  uint32_t small[6] = {24, handle, 0, 0, 0, 0};
  EXPECT_EQ(Run(66, small), 4);
  // Rows count from 0, so the row count itself is the first index outside the table.
  uint32_t outside[7] = {28, handle, dims[2], 0, 0, 0, 0};
  EXPECT_EQ(Run(66, outside), 4);
}

namespace {

// A file that cannot be opened and an empty one both give an empty vector, so callers check for
// that before using the bytes.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  // An int, since a char could not tell the byte 0xFF from EOF.
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

// The profile's bytes as exiftool extracts them from a file.
std::vector<uint8_t> ExiftoolProfile(const std::string& file, const std::string& out) {
  std::string command = "exiftool -q -b -ICC_Profile '" + file + "' > '" + out + "'";
  if (std::system(command.c_str()) != 0) return {};
  return ReadFile(out);
}

}  // namespace

TEST_F(Sessions, EmbeddedProfileReadsWithinTheCallersBuffer) {
  std::vector<uint8_t> profile = ReadFile("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
  ASSERT_FALSE(profile.empty());
  std::vector<uint8_t> payload = jpegfix::Bytes("ICC_PROFILE");
  // The two bytes after the signature are the chunk number and the chunk count: the profile is
  // chunk 1 of 1 and so fits in a single APP2 segment.
  payload.push_back(1);
  payload.push_back(1);
  payload.insert(payload.end(), profile.begin(), profile.end());
  std::vector<uint8_t> file = jpegfix::InsertAfterSoi(jpeg, jpegfix::Segment(0xFFE2, payload), true);
  std::string path = tmp.Write("icc.jpg", file);
  std::vector<uint8_t> reference = ExiftoolProfile(path, tmp.File("icc.bin"));
  // Checks the test file itself with an independent reader before the library is asked about it.
  ASSERT_EQ(reference, profile);

  uint32_t handle = 0;
  ASSERT_EQ(OpenMemory(&file, &handle), 0);
  std::vector<uint32_t> ids = PropertyIds(handle);
  EXPECT_NE(std::find(ids.begin(), ids.end(), 34675u), ids.end());

  // With no buffer given, the command reports the bytes needed in word 5; the read below passes
  // that number back as its buffer size.
  uint32_t query[7] = {28, handle, 34675, 0, 0, 0, 0};
  ASSERT_EQ(Run(82, query), 0);
  EXPECT_EQ(query[3], 1u);
  ASSERT_EQ(query[5], profile.size());

  const size_t kGuard = 32;
  std::vector<uint8_t> buffer(profile.size() + kGuard, 0x5A);
  uint32_t read[7] = {28, handle, 34675, 0, 0, query[5], ZrPtrToWord(buffer.data())};
  ASSERT_EQ(Run(82, read), 0);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + profile.size()), reference);
  for (size_t i = profile.size(); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0x5A) << i;

  std::fill(buffer.begin(), buffer.end(), 0x5A);
  // One byte too few must be refused before anything is copied, so the whole buffer, not just the
  // guard, has to keep its fill value.
  uint32_t small[7] = {28, handle, 34675, 0, 0, query[5] - 1, ZrPtrToWord(buffer.data())};
  EXPECT_EQ(Run(82, small), 4);
  for (size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0x5A) << i;
}

namespace {

std::string FileName(const std::string& path) {
  // Accepts both separators, as paths may mix them: "a/b\c.icm" gives "c.icm". A path without any
  // is returned whole.
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Without an embedded profile the choice follows the image's colour type: the sRGB profile for the
// colour JPEG, the grey one for the greyscale JPEG.
TEST_F(Sessions, ProfilesOfFilesWithoutEmbeddedProfiles) {
  uint32_t rgb = 0, grey = 0;
  ASSERT_EQ(OpenMemory(&jpeg, &rgb), 0);
  CZrflSession* s = lib.GetSessions().Find(static_cast<int32_t>(rgb));
  EXPECT_EQ(FileName(s->GetProfiles().GetImageProfile()), "ZRsRGB.icm");
  EXPECT_EQ(FileName(s->GetProfiles().GetSourceProfile()), "ZRsRGB.icm");
  EXPECT_EQ(FileName(s->GetProfiles().GetCmykProfile()), "ZRCMYK.icm");

  std::vector<uint8_t> greyJpeg = jpegfix::Encode(jpegfix::Layout("grey", 32, 24));
  ASSERT_EQ(OpenMemory(&greyJpeg, &grey), 0);
  CZrflSession* g = lib.GetSessions().Find(static_cast<int32_t>(grey));
  EXPECT_EQ(FileName(g->GetProfiles().GetImageProfile()), "ZRGrayG22.icm");
  EXPECT_EQ(FileName(g->GetProfiles().GetSourceProfile()), "ZRGrayG22.icm");
}

TEST_F(Sessions, EmbeddedProfileCopiedUnderTheHandleAndDeletedAtClose) {
  std::vector<uint8_t> profile = ReadFile("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
  ASSERT_FALSE(profile.empty());
  std::vector<uint8_t> payload = jpegfix::Bytes("ICC_PROFILE");
  payload.push_back(1);
  payload.push_back(1);
  payload.insert(payload.end(), profile.begin(), profile.end());
  std::vector<uint8_t> file = jpegfix::InsertAfterSoi(jpeg, jpegfix::Segment(0xFFE2, payload), true);

  // Two files open at once keep copies of their own.
  uint32_t a = 0, b = 0;
  ASSERT_EQ(OpenMemory(&file, &a), 0);
  ASSERT_EQ(OpenMemory(&file, &b), 0);
  char name[64];
  // The handle is padded to eight digits, so handle 1 gives "Zrblp_EmbeddedOut00000001.icm".
  std::snprintf(name, sizeof name, "Zrblp_EmbeddedOut%08u.icm", a);
  CZrflSession* s = lib.GetSessions().Find(static_cast<int32_t>(a));
  EXPECT_EQ(FileName(s->GetProfiles().GetImageProfile()), name);
  EXPECT_EQ(FileName(s->GetProfiles().GetSourceProfile()), name);
  EXPECT_EQ(ReadFile(profiles.Profile(name)), profile);
  std::snprintf(name, sizeof name, "Zrblp_EmbeddedOut%08u.icm", b);
  EXPECT_EQ(FileName(lib.GetSessions().Find(static_cast<int32_t>(b))->GetProfiles().GetImageProfile()), name);
  // Two copies on top of the folder's five standing profiles; each close below takes one away.
  EXPECT_EQ(profiles.List().size(), 7u);

  EXPECT_EQ(Close(a), 0);
  EXPECT_EQ(profiles.List().size(), 6u);
  // name was overwritten with b's file name above, so this shows that closing a left b's copy in
  // place.
  EXPECT_EQ(ReadFile(profiles.Profile(name)), profile);
  EXPECT_EQ(Close(b), 0);
  EXPECT_EQ(profiles.List().size(), 5u);
}

TEST_F(Sessions, WithoutAProfileFolderAFileDoesNotOpen) {
  // Set only after SetUp has started the library, so it is the open itself that needs the folder
  // and fails with 6.
  ScopedEnv none("ZRFL_COMMON_FILES_DIR", nullptr);
  uint32_t handle = 0xFFFF;
  EXPECT_EQ(OpenMemory(&jpeg, &handle), 6);
  EXPECT_EQ(lib.GetSessions().GetCount(), 0u);
}
