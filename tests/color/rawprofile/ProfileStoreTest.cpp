// Keeping a camera profile in the profile folder: reuse of a file with the
// same bytes, replacement of any other, and failed writes that leave no
// partial file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <csignal>
#include <string>
#include <vector>

#include "RawProfileTestSupport.h"
#include "color/rawprofile/ZrRawProfileStore.h"
#include "support/filelib/TempFolder.h"

using namespace rawtest;

namespace {

// The fixture builds the expected bytes and file name from kR7, and Store builds again with its
// own builder, so the tests rest on equal parameters giving equal bytes. Each outcome is checked
// by error code and reuse flag, then against the disk. The folder listing is compared too, because
// a leftover temporary file would carry another name.
const ZrRawProfileParams kR7 = Params({{W::kLegacyFormat, 1}, {W::kFamily, 1}, {W::kColourMode, 2},
                                       {W::kHostColourMode, 1}, {W::kWbSource, 4}, {W::kColourTemperature, 5000},
                                       {W::kToneCurve, 3}});

struct Outcome {
  long code;
  std::string text;
  bool reused;
};

// The text is copied into the outcome before Release, after which the error object must not be
// touched.
Outcome Store(const std::string& path) {
  CZrRawProfileBuilder builder(&kR7);
  Outcome o{0, "", false};
  IPlavexError* err = ZrStoreRawProfile(builder, path.c_str(), &o.reused);
  if (err) {
    o.code = err->GetCode();
    o.text = err->GetText();
    err->Release();
  }
  return o;
}

class ProfileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CZrRawProfileBuilder builder(&kR7);
    expected = BuildProfile(builder);
    // BuildProfile returns an empty vector on failure. Stopping here keeps the tests from
    // comparing against nothing or indexing into it.
    ASSERT_FALSE(expected.empty());
    name = FileName(builder);
    path = folder.File(name);
  }
  std::vector<std::string> Files() const { return folder.List(); }

  // As a member it is in place before SetUp builds and lasts through the test, since Store's
  // builder needs the base profile as well.
  BuildFolderEnv env;
  zrtest::TempFolder folder;
  std::vector<uint8_t> expected;
  std::string name, path;
};

TEST_F(ProfileStoreTest, WritesANewFile) {
  const Outcome o = Store(path);
  EXPECT_EQ(o.code, 0);
  EXPECT_FALSE(o.reused);
  EXPECT_EQ(folder.Read(name), expected);
  EXPECT_EQ(Files(), std::vector<std::string>{name}) << "no temporary file left";
}

TEST_F(ProfileStoreTest, ReusesAFileWithTheSameBytesUntouched) {
  folder.Write(name, expected);
  // A time far in the past makes any rewrite show in st_mtime, and the inode number shows a
  // replacement by a new file.
  struct utimbuf old = {1000000000, 1000000000};
  ASSERT_EQ(utime(path.c_str(), &old), 0);
  struct stat before, after;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  const Outcome o = Store(path);
  EXPECT_EQ(o.code, 0);
  EXPECT_TRUE(o.reused);
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  EXPECT_EQ(Files(), std::vector<std::string>{name});
}

TEST_F(ProfileStoreTest, ReplacesAFileOfTheSameNameAndSizeWithOtherBytes) {
  std::vector<uint8_t> other = expected;
  // One flipped bit keeps name and size, so only a comparison of the contents can tell the files
  // apart.
  other[other.size() / 2] ^= 1;  // another build's table data
  folder.Write(name, other);
  const Outcome o = Store(path);
  EXPECT_EQ(o.code, 0);
  EXPECT_FALSE(o.reused);
  EXPECT_EQ(folder.Read(name), expected);
  folder.Write(name, {1, 2, 3});
  EXPECT_EQ(Store(path).code, 0);
  EXPECT_EQ(folder.Read(name), expected);
  EXPECT_EQ(Files(), std::vector<std::string>{name});
}

TEST_F(ProfileStoreTest, FailuresReportErrorWritingProfile) {
  {
    SCOPED_TRACE("a folder that does not exist");
    const Outcome o = Store(folder.File("missing/" + name));
    EXPECT_EQ(o.code, 1101);
    EXPECT_EQ(o.text, "Error writing profile.");
    EXPECT_TRUE(Files().empty());
  }
  {
    SCOPED_TRACE("a path of 260 characters");
    std::string longPath = folder.Path() + "/";
    // Pads to exactly 260 characters whatever the folder: a prefix of 31 gets 229. The prefix must
    // be shorter than 260, as the subtraction is unsigned.
    longPath += std::string(260 - longPath.size(), 'x');
    const Outcome o = Store(longPath);
    EXPECT_EQ(o.code, 1100);
    EXPECT_EQ(o.text, "Error writing profile.");
  }
  {
    SCOPED_TRACE("no base profile");
    zrtest::ScopedEnv none("ZRFL_COMMON_FILES_DIR", nullptr);
    const Outcome o = Store(path);
    EXPECT_EQ(o.code, 1100);
    EXPECT_EQ(o.text, "Error writing profile.");
    EXPECT_TRUE(Files().empty());
  }
  {
    SCOPED_TRACE("a folder of the profile's name");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    const Outcome o = Store(path);
    EXPECT_EQ(o.code, 1102);
    EXPECT_EQ(Files(), std::vector<std::string>{name});
    rmdir(path.c_str());
  }
}

// A write that fails part-way (a file-size limit, in a child process) leaves
// nothing under the name, and an earlier file as it was.
TEST_F(ProfileStoreTest, FailedWriteLeavesNoPartialFile) {
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier file" : "no earlier file");
    // These bytes differ from the profile, so the store has to attempt a write and cannot reuse
    // the file.
    const std::vector<uint8_t> previous = {'o', 'l', 'd'};
    if (earlier) folder.Write(name, previous);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // By default SIGXFSZ ends the process; ignored, the write past the limit fails with an error
      // that Store can report.
      std::signal(SIGXFSZ, SIG_IGN);
      // The profile must be larger than 100000 bytes for the write to fail. The limit stays in the
      // child and cannot hamper later tests.
      const struct rlimit limit = {100000, 100000};
      setrlimit(RLIMIT_FSIZE, &limit);
      const Outcome o = Store(path);
      // _exit skips the fixture's teardown and the exit handlers, which belong to the parent. The
      // exit status carries the result, since a gtest failure recorded here would not reach the
      // parent.
      _exit(o.code == 1102 && o.text == "Error writing profile." ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's store did not fail as a write failure";
    if (earlier) {
      EXPECT_EQ(folder.Read(name), previous);
      EXPECT_EQ(Files(), std::vector<std::string>{name});
    } else {
      EXPECT_TRUE(Files().empty());
    }
  }
}

}  // namespace
