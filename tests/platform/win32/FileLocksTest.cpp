// Byte-range locks of file handles and the identity of the file behind a
// handle: locks belong to the handle's open file, conflict between handles
// of one process as between processes, and survive the closing of other
// handles of the same file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "TempDir.h"
#include "zrwin/windows.h"

namespace {

HANDLE Open(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

OVERLAPPED At(DWORD offset, DWORD high = 0) {
  OVERLAPPED o;
  std::memset(&o, 0, sizeof o);
  o.Offset = offset;
  o.OffsetHigh = high;
  return o;
}

const DWORD kNow = LOCKFILE_FAIL_IMMEDIATELY;
const DWORD kExclusiveNow = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;

BOOL Lock(HANDLE h, DWORD flags, DWORD offset, DWORD length = 1) {
  OVERLAPPED o = At(offset);
  return LockFileEx(h, flags, 0, length, 0, &o);
}

class FileLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.Write("held.icm", "profile");
    a = Open(path, GENERIC_READ | GENERIC_WRITE);
    b = Open(path, GENERIC_READ | GENERIC_WRITE);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    CloseHandle(a);
    CloseHandle(b);
  }
  TempDir dir;
  std::string path;
  HANDLE a = INVALID_HANDLE_VALUE, b = INVALID_HANDLE_VALUE;
};

TEST_F(FileLocks, HandlesOfOneProcessConflictByKindAndRange) {
  struct Case {
    DWORD first, second;
    DWORD secondOffset;
    bool conflict;
  } cases[] = {
      {kExclusiveNow, kExclusiveNow, 100, true},
      {kExclusiveNow, kNow, 100, true},
      {kNow, kExclusiveNow, 100, true},
      {kNow, kNow, 100, false},
      {kExclusiveNow, kExclusiveNow, 101, false},  // the next byte is free
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second << " at " << c.secondOffset);
    ASSERT_TRUE(Lock(a, c.first, 100));
    SetLastError(0);
    EXPECT_EQ(Lock(b, c.second, c.secondOffset) != FALSE, !c.conflict);
    if (c.conflict) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    } else {
      OVERLAPPED o = At(c.secondOffset);
      EXPECT_TRUE(UnlockFileEx(b, 0, 1, 0, &o));
    }
    OVERLAPPED o = At(100);
    ASSERT_TRUE(UnlockFileEx(a, 0, 1, 0, &o));
    // Unlocked, the range is free for the other handle.
    EXPECT_TRUE(Lock(b, kExclusiveNow, 100));
    ASSERT_TRUE(UnlockFileEx(b, 0, 1, 0, &o));
  }
}

TEST_F(FileLocks, ClosingAnotherHandleOfTheFileKeepsTheLock) {
  ASSERT_TRUE(Lock(a, kExclusiveNow, 0xFFFFFFFFu));
  // A reader of the same process opens and closes the file, as a colour
  // engine reading the profile does.
  HANDLE reader = Open(path, GENERIC_READ);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  char bytes[8] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(reader, bytes, 7, &read, nullptr));
  EXPECT_EQ(std::string(bytes, read), "profile");
  EXPECT_TRUE(CloseHandle(reader));
  EXPECT_FALSE(Lock(b, kExclusiveNow, 0xFFFFFFFFu));
  // Closing the holder's handle lets the lock go.
  EXPECT_TRUE(CloseHandle(a));
  a = INVALID_HANDLE_VALUE;
  EXPECT_TRUE(Lock(b, kExclusiveNow, 0xFFFFFFFFu));
}

TEST_F(FileLocks, AnotherProcessSeesTheLockUntilItsHolderEnds) {
  ASSERT_TRUE(Lock(a, kExclusiveNow, 0xFFFFFFFFu));
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child drops the handles it inherited and opens the file afresh:
    // the parent's lock holds it.
    CloseHandle(a);
    CloseHandle(b);
    HANDLE mine = Open(path, GENERIC_READ | GENERIC_WRITE);
    char answer = Lock(mine, kExclusiveNow, 0xFFFFFFFFu) ? 'y' : 'n';
    char go = 0;
    if (write(toParent[1], &answer, 1) != 1 || read(toChild[0], &go, 1) != 1) _exit(2);
    // The parent has closed its handle: the lock is free now.
    answer = Lock(mine, kExclusiveNow, 0xFFFFFFFFu) ? 'y' : 'n';
    _exit(write(toParent[1], &answer, 1) == 1 ? 0 : 2);
  }
  char answer = 0;
  ASSERT_EQ(read(toParent[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'n');
  EXPECT_TRUE(CloseHandle(a));
  a = INVALID_HANDLE_VALUE;
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  ASSERT_EQ(read(toParent[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

TEST_F(FileLocks, BadRequestsAreRefused) {
  HANDLE readOnly = Open(path, GENERIC_READ);
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  OVERLAPPED o = At(0);
  OVERLAPPED far = At(0, 0x80000000u);
  struct Case {
    HANDLE h;
    DWORD flags, low, high;
    OVERLAPPED* at;
    DWORD error;
  } cases[] = {
      {readOnly, kExclusiveNow, 1, 0, &o, ERROR_ACCESS_DENIED},
      {a, kExclusiveNow, 0, 0, &o, ERROR_INVALID_PARAMETER},
      {a, kExclusiveNow, 1, 0, nullptr, ERROR_INVALID_PARAMETER},
      {a, kExclusiveNow, 1, 0, &far, ERROR_INVALID_PARAMETER},
      {a, kExclusiveNow, 0, 0x80000000u, &o, ERROR_INVALID_PARAMETER},
      {a, 0x10, 1, 0, &o, ERROR_INVALID_PARAMETER},
      {nullptr, kExclusiveNow, 1, 0, &o, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << c.low << " " << c.high);
    SetLastError(0);
    EXPECT_FALSE(LockFileEx(c.h, c.flags, 0, c.low, c.high, c.at));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A shared lock needs read access only.
  EXPECT_TRUE(LockFileEx(readOnly, kNow, 0, 1, 0, &o));
  EXPECT_TRUE(CloseHandle(readOnly));
}

TEST_F(FileLocks, FileInformationNamesTheFile) {
  BY_HANDLE_FILE_INFORMATION ia, ib, ic;
  ASSERT_TRUE(GetFileInformationByHandle(a, &ia));
  ASSERT_TRUE(GetFileInformationByHandle(b, &ib));
  EXPECT_EQ(ia.dwVolumeSerialNumber, ib.dwVolumeSerialNumber);
  EXPECT_EQ(ia.nFileIndexHigh, ib.nFileIndexHigh);
  EXPECT_EQ(ia.nFileIndexLow, ib.nFileIndexLow);
  EXPECT_EQ(ia.nFileSizeLow, 7u);
  EXPECT_EQ(ia.nNumberOfLinks, 1u);
  // Deleted and made again, the name leads to another file.
  EXPECT_TRUE(DeleteFileA(path.c_str()));
  ASSERT_TRUE(GetFileInformationByHandle(a, &ia));
  EXPECT_EQ(ia.nNumberOfLinks, 0u);
  dir.Write("held.icm", "other");
  HANDLE c = Open(path, GENERIC_READ);
  ASSERT_NE(c, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(GetFileInformationByHandle(c, &ic));
  EXPECT_FALSE(ic.nFileIndexHigh == ia.nFileIndexHigh && ic.nFileIndexLow == ia.nFileIndexLow);
  EXPECT_TRUE(CloseHandle(c));
  EXPECT_FALSE(GetFileInformationByHandle(a, nullptr));
}

}  // namespace
