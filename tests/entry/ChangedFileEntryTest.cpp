// Files that change on disk under an open session, and paths that name
// something other than a regular file, through the C entry: a file cut
// short (inside its image data, inside its headers, to nothing) answers
// errors and the library goes on with the next file; a file rewritten in
// place never crashes it; a file renamed over or deleted keeps decoding its
// old content; a FIFO, a folder or a device answers command 3 at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "../filelib/SessionProfileFolder.h"
#include "support/develop/DevelopFiles.h"
#include "support/filelib/EntryModule.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/formats/PngFixture.h"
#include "support/raw/RawFileBuilder.h"
#include "support/sample/MakeSample.h"
#include "support/tiff/RgbTiff.h"
#include "zrwin/zrabi.h"

namespace {

using zrtest::EntryModule;

int Call(int command, uint32_t* block) { return EntryModule()(command, block); }

std::vector<uint8_t> RawFile(uint32_t width, uint32_t height) {
  rawtest::RawFileSpec spec = devtest::RawSpec("ZERIN R7S", width, height, {});
  spec.thumbnailWidth = 160;
  spec.thumbnailHeight = 120;
  return rawtest::BuildRawFile(spec);
}

// Test files of some hundred KiB, so that a cut leaves whole pages of the
// former content behind it.
struct Format {
  const char* name;
  const char* suffix;
  std::vector<uint8_t> bytes;
  uint32_t headerCut;  // a size inside the file's headers
  // The thumbnail lies in the block the stream read ahead at open (a JPEG's
  // Exif thumbnail, inside its first 64 KiB).
  bool thumbnailReadAhead;
};

std::vector<Format> Formats() {
  zrtest::SampleOptions sample;
  sample.width = 1600;
  sample.height = 1200;
  sample.quality = 95;
  return {
      {"JPEG", ".jpg", zrtest::MakeSampleJpeg({}, sample), 30, true},
      {"TIFF", ".tif", tifftest::RgbTiffWithThumbnail(400, 300, 16, 12), 20, false},
      {"raw", ".qrw", RawFile(768, 512), 20, false},
      {"PNG", ".png", pngfix::Write(pngfix::Noise(400, 300, 8, pngfix::kRgb)), 20, false},
  };
}

// Results of the commands that read a session's file.
struct Answers {
  int describe = -1, measure = -1, decode = -1, thumbInfo = -1, thumbDecode = -1, property = -1, close = -1;
  bool guardsIntact = true;
};

class ChangedFiles : public ::testing::Test {
 protected:
  ChangedFiles()
      : tmpEnv("TMPDIR", tmp.Path().c_str()),
        profiles({"ZRsRGB.icm", "ZRAdobe.icm", "ZRNTSC.icm", "ZrCMYK.icm", "ZRGrayG22.icm", "ZRLab.icm", "ZrLch2.icm",
                  "ZRRBase_QRW.icm", "ZRR7_QRW.icm", "Zr0080.lns"}) {}
  void SetUp() override {
    ASSERT_NE(EntryModule(), nullptr);
    zrtest::StartBlock start(zrtest::StartBlock::kVersion, 64u << 20);
    ASSERT_EQ(Call(1, start.Data()), 0);
    otherPath = tmp.Write("other.jpg", zrtest::MakeSampleJpeg({}));
  }
  void TearDown() override {
    uint32_t stop[2] = {8, 0};
    Call(2, stop);
  }
  uint32_t Open(const std::string& path, int* result) {
    uint32_t block[5] = {20, 0, 1, ZrPtrToWord(path.c_str()), 0};
    *result = Call(3, block);
    return block[1];
  }
  int Close(uint32_t handle) {
    uint32_t block[2] = {8, handle};
    return Call(4, block);
  }
  // Commands 17, 18 (size, then the whole image into a guarded buffer), 33,
  // 34 and 82, then 4.
  Answers ReadAndClose(uint32_t handle, std::vector<uint8_t>* pixels = nullptr) {
    Answers a;
    uint32_t describe[10] = {40, handle};
    a.describe = Call(17, describe);
    const uint32_t w = describe[3], h = describe[4];
    uint32_t measure[11] = {44, handle, 0, 0, 0, w, h, 0, 0, 0, 0};
    a.measure = Call(18, measure);
    if (a.describe == 0 && a.measure == 0) {
      std::vector<uint8_t> buffer(measure[7] + 64, 0xA5);
      uint32_t decode[11] = {44, handle, 0, 0, 0, w, h, 0, ZrPtrToWord(buffer.data()), 0, 0};
      a.decode = Call(18, decode);
      for (size_t i = measure[7]; i < buffer.size(); ++i) a.guardsIntact = a.guardsIntact && buffer[i] == 0xA5;
      if (pixels) pixels->assign(buffer.begin(), buffer.begin() + measure[7]);
    }
    uint32_t info[8] = {32, handle, 1};
    a.thumbInfo = Call(33, info);
    const uint32_t tw = a.thumbInfo == 0 ? info[3] : 16, th = a.thumbInfo == 0 ? info[4] : 12;
    const size_t thumbBytes = static_cast<size_t>(tw) * th * 3;
    std::vector<uint8_t> thumb(thumbBytes + 64, 0xA5);
    uint32_t region[9] = {36, handle, 1, 0, 0, tw, th, 0, ZrPtrToWord(thumb.data())};
    a.thumbDecode = Call(34, region);
    for (size_t i = thumbBytes; i < thumb.size(); ++i) a.guardsIntact = a.guardsIntact && thumb[i] == 0xA5;
    uint32_t property[7] = {28, handle, 256, 0, 0, 0, 0};
    a.property = Call(82, property);
    a.close = Close(handle);
    return a;
  }
  void CutFilesAnswerErrors();
  // The whole road on an unchanged file; its thumbnail, where it has one.
  void WholeFileWorks(const std::string& path) {
    int r = -1;
    const uint32_t h = Open(path, &r);
    ASSERT_EQ(r, 0);
    const Answers a = ReadAndClose(h);
    EXPECT_EQ(a.decode, 0);
    if (a.thumbInfo != 4) {
      EXPECT_EQ(a.thumbDecode, 0);
    }
    EXPECT_EQ(a.close, 0);
  }
  void OtherFileWorks() { WholeFileWorks(otherPath); }

  zrtest::TempFolder tmp;
  zrtest::ScopedEnv tmpEnv;
  zrtest::SessionProfileFolder profiles;
  std::string otherPath;
};

// Every format cut at every size under an open session: the decode and the
// thumbnail answer errors (the thumbnail may survive a cut behind it, and
// one held in the block read ahead at open decodes from those bytes, as
// every read of them does), nothing writes past the host's buffers, and the
// next file works.
void ChangedFiles::CutFilesAnswerErrors() {
  for (const Format& f : Formats()) {
    WholeFileWorks(tmp.Write(std::string("intact") + f.suffix, f.bytes));
    const uint32_t cuts[3] = {static_cast<uint32_t>(f.bytes.size() / 2), f.headerCut, 0};
    for (uint32_t cut : cuts) {
      SCOPED_TRACE(std::string(f.name) + " cut to " + std::to_string(cut) + " of " + std::to_string(f.bytes.size()));
      const std::string path = tmp.Write(std::string("photo") + f.suffix, f.bytes);
      int r = -1;
      const uint32_t h = Open(path, &r);
      ASSERT_EQ(r, 0);
      ASSERT_EQ(truncate(path.c_str(), cut), 0);
      const Answers a = ReadAndClose(h);
      EXPECT_NE(a.describe == 0 && a.measure == 0 ? a.decode : 1, 0);
      if (f.thumbnailReadAhead) {
        EXPECT_EQ(a.thumbDecode, 0);
      } else if (cut <= f.headerCut) {
        EXPECT_NE(a.thumbDecode, 0);
      }
      EXPECT_TRUE(a.guardsIntact);
      EXPECT_EQ(a.close, 0);
      OtherFileWorks();
    }
  }
}

TEST_F(ChangedFiles, FilesCutShortUnderAnOpenSessionAnswerErrors) { CutFilesAnswerErrors(); }

// The same road in a child process: it ends by returning, not by a signal.
TEST_F(ChangedFiles, NoSignalEndsTheProcess) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CutFilesAnswerErrors();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Content rewritten in place at the same size may decode to other pixels or
// fail; it never writes past the host's buffers.
TEST_F(ChangedFiles, FilesRewrittenInPlaceNeverCrash) {
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.name);
    const std::string path = tmp.Write(std::string("photo") + f.suffix, f.bytes);
    int r = -1;
    const uint32_t h = Open(path, &r);
    ASSERT_EQ(r, 0);
    std::vector<uint8_t> changed = f.bytes;
    for (size_t i = f.headerCut; i < changed.size(); ++i) changed[i] = static_cast<uint8_t>(i * 131 + 7);
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, changed.data(), changed.size(), 0), static_cast<ssize_t>(changed.size()));
    close(fd);
    const Answers a = ReadAndClose(h);
    EXPECT_TRUE(a.guardsIntact);
    EXPECT_EQ(a.close, 0);
    OtherFileWorks();
  }
}

// A file renamed over, or deleted, while its session is open decodes its old
// content.
TEST_F(ChangedFiles, FilesRenamedOverOrDeletedKeepTheirContent) {
  const std::vector<uint8_t> jpeg = zrtest::MakeSampleJpeg({});
  std::vector<uint8_t> expected;
  int r = -1;
  ASSERT_EQ(ReadAndClose(Open(tmp.Write("kept.jpg", jpeg), &r), &expected).decode, 0);
  ASSERT_FALSE(expected.empty());
  for (bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted" : "renamed over");
    const std::string path = tmp.Write("photo.jpg", jpeg);
    const uint32_t h = Open(path, &r);
    ASSERT_EQ(r, 0);
    if (deleted) {
      ASSERT_EQ(unlink(path.c_str()), 0);
    } else {
      const std::string other = tmp.Write("new.jpg", std::vector<uint8_t>(jpeg.size() / 3, 0x55));
      ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);
    }
    std::vector<uint8_t> pixels;
    const Answers a = ReadAndClose(h, &pixels);
    EXPECT_EQ(a.decode, 0);
    EXPECT_EQ(a.thumbDecode, 0);
    EXPECT_TRUE(pixels == expected);
  }
}

// Command 3 on a path that is no regular file answers an error within a
// second; a FIFO that blocked it is released by opening its other end.
TEST_F(ChangedFiles, PathsThatAreNotRegularFilesAnswerAtOnce) {
  const std::string fifo = tmp.File("photo.jpg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = tmp.File("folder.jpg");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  for (const std::string& path : {fifo, folder, std::string("/dev/null"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    std::future<std::pair<int, uint32_t>> opened = std::async(std::launch::async, [&] {
      int r = -1;
      const uint32_t h = Open(path, &r);
      return std::make_pair(r, h);
    });
    if (opened.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
      ADD_FAILURE() << "command 3 still waits";
      // Each open of the other end lets one waiting open or read go on.
      do {
        const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
      } while (opened.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
    }
    const std::pair<int, uint32_t> result = opened.get();
    EXPECT_NE(result.first, 0);
    if (result.first == 0) Close(result.second);
    OtherFileWorks();
  }
}

}  // namespace
