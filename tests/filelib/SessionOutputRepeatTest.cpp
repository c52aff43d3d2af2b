// Opening, decoding and closing the same file many times with the
// session's output classes leaves no open file, no growing memory and no
// temporary profile behind.
#include <gtest/gtest.h>
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SessionProfileFolder.h"
#include "SessionViewFixture.h"
#include "filelib/CZrflEmbeddedImages.h"
#include "filelib/CZrflMainImageDecoder.h"
#include "filelib/CZrflSessionProfiles.h"
#include "support/jpeg/JpegFixture.h"
#include "zrwin/zrabi.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif

// The count includes the entries "." and ".." and the descriptor that opendir itself holds. That
// surplus is the same at each call, so two results can be compared, but one result is not the
// exact number of open files. It is 0 when /proc cannot be read.
int OpenFileCount() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++count;
    closedir(d);
  }
  return count;
}

// Resident memory in kB, or -1.
long ResidentKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f)) {
    // The label is 6 characters long, so atol starts at the blanks before the number, skips them
    // and stops at the "kB" that follows.
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
  }
  std::fclose(f);
  return kb;
}

}  // namespace

TEST(SessionOutputRepeat, ThousandOpenDecodeCloseCyclesLeaveNothingBehind) {
  zrtest::SessionProfileFolder folder;
  std::vector<uint8_t> icc = sessionfix::ReadFile(folder.Profile("ZRAdobe.icm"));
  std::vector<uint8_t> payload = jpegfix::Bytes("JFXX");
  // In a JFXX segment the code 0x10 announces a thumbnail stored as JPEG, so a complete encoded
  // file follows it.
  payload.push_back(0x10);
  std::vector<uint8_t> thumb = jpegfix::Encode(jpegfix::Layout("444", 16, 12));
  payload.insert(payload.end(), thumb.begin(), thumb.end());
  std::vector<uint8_t> jpeg = jpegfix::InsertAfterSoi(jpegfix::Encode(jpegfix::Layout("420", 96, 64)),
                                                      sessionfix::IccSegments(icc), true);
  jpeg = jpegfix::InsertAfterSoi(jpeg, jpegfix::Segment(0xFFE0, payload), true);
  std::vector<uint8_t> buffer(96 * 64 * 3);
  std::vector<uint8_t> thumbBuffer(16 * 12 * 3);
  std::string output;

  // An ASSERT that fails in here returns from the lambda alone, not from the test, which is why
  // the measured loop asks HasFatalFailure after each call.
  auto cycle = [&](int handle) {
    sessiontest::OpenedFile file;
    ASSERT_TRUE(file.Open(jpeg));
    // The handle becomes part of the temporary profile's name. With a new number each time, a copy
    // left behind stays as a file of its own instead of being overwritten by the next cycle.
    file.view.handle = handle;
    CZrflSessionProfiles profiles;
    ASSERT_EQ(profiles.ChooseInputProfile(file.view), 0);
    if (output.empty()) {
      output = profiles.GetImageProfile();
      // Keeps the folder up to and including the last backslash and puts another file name after
      // it: "X\Zrblp_EmbeddedOut00000001.icm" becomes "X\ZRsRGB.icm". This is done in the first
      // cycle, and the string outlives all cycles.
      output = output.substr(0, output.find_last_of('\\') + 1) + "ZRsRGB.icm";
    }
    file.view.sourceProfile = profiles.GetSourceProfile();
    file.view.imageProfile = profiles.GetImageProfile();
    file.view.outputProfile = output.c_str();
    file.view.cmsMode = 1;
    {
      // The inner block destroys the decoder and the thumbnail reader before DeleteTempFiles
      // removes the profile they were given.
      CZrflMainImageDecoder decoder;
      // The first word is the block's size in bytes, 11 words of 4. Word 7 goes in as 0 and comes
      // back as the number of bytes written, here 96 * 64 * 3 = 18432.
      uint32_t block[11] = {44, 1, 0, 0, 0, 96, 64, 0, ZrPtrToWord(buffer.data()), 0, 0};
      ASSERT_EQ(decoder.DecodeImage(file.view, block, &profiles), 0);
      ASSERT_EQ(block[7], buffer.size());
      CZrflEmbeddedImages images;
      uint32_t sub[9] = {36, 1, 1, 0, 0, 16, 12, 0, ZrPtrToWord(thumbBuffer.data())};
      ASSERT_EQ(images.Decode(file.view, sub), 0);
      decoder.ReleaseOutputFilters();
    }
    profiles.DeleteTempFiles();
  };

  // Memory and files that are set up once and then kept appear in these first cycles, so the
  // baseline is taken after them.
  for (int i = 1; i <= 50; ++i) cycle(i);
  const int files = OpenFileCount();
  const long before = ResidentKb();
  // 950 cycles lie between the two readings, so against the limit of 4096 kB a steady loss of
  // about 4.4 kB per cycle is enough to fail.
  for (int i = 51; i <= 1000; ++i) {
    cycle(i);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(OpenFileCount(), files);
  const long after = ResidentKb();
  // Each cycle allocates far more than this; a leak of one image per cycle
  // would add tens of megabytes. (AddressSanitizer holds freed memory back
  // in its quarantine, so there only its leak report counts.)
  if (!kSanitized && before > 0 && after > 0) EXPECT_LT(after - before, 4096) << before << " kB -> " << after << " kB";
  for (const std::string& name : folder.List()) EXPECT_EQ(name.find("Zrblp_"), std::string::npos) << name;
}
