// Files claimed in a folder that several processes share: the first free
// name of a series, held while the object lives, passed over by other
// claims and clean-ups of this process and of others, deleted at release.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filelib/core/CZrClaimedFile.h"
#include "support/filelib/TempFolder.h"

namespace {

class ClaimedFile : public ::testing::Test {
 protected:
  // "Zrblp_EmbeddedOut%08d.icm" of the folder, from number first on.
  CZrClaimedFile::NameSeries Series(int first) const {
    const std::string folder = dir.Path() + "/";
    return [folder, first](uint32_t attempt) {
      char name[48];
      std::snprintf(name, sizeof name, "Zrblp_EmbeddedOut%08d.icm", first + static_cast<int>(attempt));
      return folder + name;
    };
  }
  std::string Name(int n) const {
    char name[48];
    std::snprintf(name, sizeof name, "Zrblp_EmbeddedOut%08d.icm", n);
    return name;
  }
  std::vector<uint8_t> Read(int n) const { return dir.Read(Name(n)); }
  bool Exists(int n) const { return dir.Exists(Name(n)); }

  zrtest::TempFolder dir;
  const std::vector<uint8_t> mine = {1, 2, 3, 4, 5};
  const std::vector<uint8_t> theirs = {9, 8, 7};
};

TEST_F(ClaimedFile, TakesTheFirstNameNobodyHoldsAndDeletesItAtRelease) {
  CZrClaimedFile first, second;
  ASSERT_TRUE(first.Claim(Series(1), mine.data(), mine.size()));
  EXPECT_EQ(first.GetPath(), dir.Path() + "/" + Name(1));
  ASSERT_TRUE(second.Claim(Series(1), theirs.data(), theirs.size()));
  EXPECT_EQ(second.GetPath(), dir.Path() + "/" + Name(2));
  EXPECT_EQ(Read(1), mine);
  EXPECT_EQ(Read(2), theirs);
  EXPECT_TRUE(first.Holds(mine.data(), mine.size()));
  EXPECT_FALSE(first.Holds(theirs.data(), theirs.size()));
  EXPECT_TRUE(first.IsIntact());
  first.Release();
  EXPECT_FALSE(first.IsHeld());
  EXPECT_FALSE(Exists(1));
  {
    CZrClaimedFile third;
    ASSERT_TRUE(third.Claim(Series(1), theirs.data(), theirs.size()));
    EXPECT_EQ(third.GetPath(), dir.Path() + "/" + Name(1));
  }
  EXPECT_FALSE(Exists(1));  // the destructor releases
  EXPECT_EQ(Read(2), theirs);
}

TEST_F(ClaimedFile, ALeftoverNobodyHoldsIsOverwrittenWhole) {
  dir.Write(Name(1), std::vector<uint8_t>(100, 0xEE));
  CZrClaimedFile file;
  ASSERT_TRUE(file.Claim(Series(1), mine.data(), mine.size()));
  EXPECT_EQ(file.GetPath(), dir.Path() + "/" + Name(1));
  EXPECT_EQ(Read(1), mine);
}

TEST_F(ClaimedFile, ClaimsEndWithoutLeavingAFile) {
  // A folder in the way is no name to pass over.
  ASSERT_EQ(mkdir((dir.Path() + "/" + Name(1)).c_str(), 0755), 0);
  CZrClaimedFile file;
  EXPECT_FALSE(file.Claim(Series(1), mine.data(), mine.size()));
  EXPECT_FALSE(file.IsHeld());
  // A series that ends, or has no folder to write into.
  CZrClaimedFile held;
  ASSERT_TRUE(held.Claim(Series(2), mine.data(), mine.size()));
  auto one = [&](uint32_t attempt) { return attempt == 0 ? held.GetPath() : std::string(); };
  EXPECT_FALSE(file.Claim(one, theirs.data(), theirs.size()));
  auto missing = [&](uint32_t) { return dir.Path() + "/no/such/folder.icm"; };
  EXPECT_FALSE(file.Claim(missing, theirs.data(), theirs.size()));
  auto tooLong = [&](uint32_t) { return dir.Path() + "/" + std::string(300, 'x'); };
  EXPECT_FALSE(file.Claim(tooLong, theirs.data(), theirs.size()));
  EXPECT_FALSE(file.IsHeld());
  EXPECT_EQ(dir.List().size(), 2u);
}

TEST_F(ClaimedFile, CleanUpDeletesOnlyWhatNobodyHolds) {
  CZrClaimedFile held;
  ASSERT_TRUE(held.Claim(Series(1), mine.data(), mine.size()));
  dir.Write(Name(2), theirs);
  dir.Write("Zrblp_U00000003.icm", theirs);
  EXPECT_FALSE(CZrClaimedFile::DeleteUnheld(held.GetPath().c_str()));
  CZrClaimedFile::DeleteUnheldFiles((dir.Path() + "/").c_str(), "Zrblp_*.icm");
  EXPECT_EQ(Read(1), mine);
  EXPECT_FALSE(Exists(2));
  EXPECT_FALSE(dir.Exists("Zrblp_U00000003.icm"));
  EXPECT_TRUE(held.IsIntact());
}

TEST_F(ClaimedFile, AFileDeletedBehindItsBackIsNoLongerIntactAndItsNameIsLeftAlone) {
  CZrClaimedFile held;
  ASSERT_TRUE(held.Claim(Series(1), mine.data(), mine.size()));
  ASSERT_EQ(std::remove(held.GetPath().c_str()), 0);
  EXPECT_FALSE(held.IsIntact());
  // Another claim takes the free name; the first holder's release must not
  // delete the other's file.
  CZrClaimedFile other;
  ASSERT_TRUE(other.Claim(Series(1), theirs.data(), theirs.size()));
  EXPECT_EQ(other.GetPath(), held.GetPath());
  EXPECT_FALSE(held.IsIntact());
  held.Release();
  EXPECT_EQ(Read(1), theirs);
  EXPECT_TRUE(other.IsIntact());
}

// Runs body in a child process that holds its claim until the parent says
// so, and returns what the child's claim took.
class ChildHolder {
 public:
  explicit ChildHolder(const CZrClaimedFile::NameSeries& names, const std::vector<uint8_t>& bytes) {
    if (pipe(m_toChild) != 0 || pipe(m_toParent) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      CZrClaimedFile file;
      const bool ok = file.Claim(names, bytes.data(), bytes.size());
      const std::string path = ok ? file.GetPath() : std::string();
      char go = 0;
      if (write(m_toParent[1], path.c_str(), path.size() + 1) < 0 || read(m_toChild[0], &go, 1) != 1) _exit(2);
      // 'r' releases; anything else ends the process as a crash would,
      // holding the file to the last.
      if (go == 'r') file.Release();
      _exit(0);
    }
    char buffer[512] = {};
    if (m_pid > 0 && read(m_toParent[0], buffer, sizeof buffer - 1) > 0) m_path = buffer;
  }
  ~ChildHolder() {
    for (int fd : {m_toChild[0], m_toChild[1], m_toParent[0], m_toParent[1]})
      if (fd >= 0) close(fd);
  }
  const std::string& Path() const { return m_path; }
  // Tells the child to release (or to end holding) and waits for it.
  bool End(char how) {
    int status = 0;
    return write(m_toChild[1], &how, 1) == 1 && waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

 private:
  int m_toChild[2] = {-1, -1}, m_toParent[2] = {-1, -1};
  pid_t m_pid = -1;
  std::string m_path;
};

TEST_F(ClaimedFile, AnotherProcessesFileIsPassedOverUntilItEnds) {
  ChildHolder child(Series(1), theirs);
  ASSERT_EQ(child.Path(), dir.Path() + "/" + Name(1));
  CZrClaimedFile file;
  ASSERT_TRUE(file.Claim(Series(1), mine.data(), mine.size()));
  EXPECT_EQ(file.GetPath(), dir.Path() + "/" + Name(2));
  CZrClaimedFile::DeleteUnheldFiles((dir.Path() + "/").c_str(), "Zrblp_*.icm");
  EXPECT_EQ(Read(1), theirs);
  // The child ends without releasing, as a crashed host: its file is a
  // leftover now, which a clean-up takes.
  ASSERT_TRUE(child.End('x'));
  EXPECT_EQ(Read(1), theirs);
  EXPECT_TRUE(CZrClaimedFile::DeleteUnheld(child.Path().c_str()));
  EXPECT_FALSE(Exists(1));
  EXPECT_EQ(Read(2), mine);
}

TEST_F(ClaimedFile, AnotherProcessesReleaseDeletesOnlyItsOwnFile) {
  ChildHolder child(Series(1), theirs);
  CZrClaimedFile file;
  ASSERT_TRUE(file.Claim(Series(1), mine.data(), mine.size()));
  ASSERT_TRUE(child.End('r'));
  EXPECT_FALSE(Exists(1));
  EXPECT_EQ(Read(2), mine);
  EXPECT_TRUE(file.IsIntact());
}

}  // namespace
