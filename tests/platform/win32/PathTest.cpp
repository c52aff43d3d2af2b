/*
 * Checks that file calls taking Windows-style paths reach the right files on a POSIX file system.
 * Each test makes its own TempDir, mostly sets files up through native paths and then reaches them
 * through backslashes or another case, so a call that skips the name conversion fails. Three small
 * readers fetch a file's content through CreateFileA, _open and fopen, which lets one table of
 * names run against all of them. Error codes are read directly after the call they belong to,
 * since a later call may change them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <string>

#include "TempDir.h"
#include "zrwin/windows.h"
#include "zrwin/zrcrt.h"
#include "zrwin/zrpath.h"

namespace {

// Reads from the current position to the end in pieces of up to 256 bytes and leaves closing to
// the caller. A read error ends the loop as the end of the file does.
std::string ReadAll(FILE* f) {
  std::string s;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

// Returns at most 63 bytes, enough for the short contents used here. A failed open gives a marker
// text, so that success and failure can be compared in the same way.
std::string ReadWithCreateFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<failed>";
  char buf[64] = {};
  DWORD got = 0;
  ReadFile(h, buf, sizeof buf - 1, &got, nullptr);
  CloseHandle(h);
  return std::string(buf, got);
}

std::string ReadWithOpen(const std::string& path) {
  const int fd = zrwin::_open(path.c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) return "<failed>";
  char buf[64] = {};
  const int got = zrwin::_read(fd, buf, sizeof buf - 1);
  zrwin::_close(fd);
  return std::string(buf, got > 0 ? got : 0);
}

std::string ReadWithFopen(const std::string& path) {
  FILE* f = zrwin::fopen(path.c_str(), "rb");
  if (f == nullptr) return "<failed>";
  std::string s = ReadAll(f);
  std::fclose(f);
  return s;
}

// Every file call resolves backslashes and a last component that differs in
// case, and prefers the exact spelling where both exist.
TEST(Paths, BackslashesAndCaseDifferingNamesOpenTheRightFile) {
  TempDir dir;
  ::mkdir((dir.Path() + "/Zerin").c_str(), 0755);
  ::mkdir((dir.Path() + "/Zerin/Profiles").c_str(), 0755);
  dir.Write("Zerin/Profiles/ZRsRGB.icm", "srgb");
  // This name and the next differ only in case, so the test needs a file system that keeps them
  // apart.
  dir.Write("Zerin/Profiles/zrlab.icm", "lab-lower");
  dir.Write("Zerin/Profiles/ZRLab.icm", "lab-upper");
  const std::string folder = dir.WinPath() + "\\Zerin\\Profiles\\";

  // For ZRLAB.ICM neither spelling is exact. 'Z' is 0x5A and 'z' is 0x7A, so ZRLab.icm sorts first
  // and its content is expected.
  struct Case {
    std::string name;
    std::string content;
  } cases[] = {
      {"ZRsRGB.icm", "srgb"},      // exact, through backslashes
      {"zrsrgb.ICM", "srgb"},      // differs in case
      {"ZRLab.icm", "lab-upper"},  // exact spelling wins over another match
      {"zrlab.icm", "lab-lower"},
      {"ZRLAB.ICM", "lab-upper"},  // several matches: the first in byte order
  };
  for (const Case& c : cases) {
    const std::string path = folder + c.name;
    SCOPED_TRACE(path);
    EXPECT_EQ(ReadWithFopen(path), c.content);
    EXPECT_EQ(ReadWithOpen(path), c.content);
    EXPECT_EQ(ReadWithCreateFile(path), c.content);
    FILE* f = zrwin::_fsopen(path.c_str(), "rb", _SH_DENYWR);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), c.content);
    std::fclose(f);
    // The struct keyword is needed because _stat names a function as well as a type.
    struct zrwin::_stat st;
    ASSERT_EQ(zrwin::_stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<long>(c.content.size()));
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  EXPECT_EQ(ReadWithFopen(folder + "ZRNTSC.icm"), "<failed>");
  EXPECT_EQ(GetFileAttributesA((folder + "ZRNTSC.icm").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Paths, NewFilesAreCreatedUnderTheConvertedName) {
  TempDir dir;
  const std::string path = dir.WinPath() + "\\Zrblp_U00000001.icm";
  FILE* f = zrwin::_fsopen(path.c_str(), "wb", _SH_DENYWR);
  ASSERT_NE(f, nullptr);
  std::fputs("data", f);
  std::fclose(f);
  // Checked with the native path: had the backslash been kept, it would be part of a file name and
  // the file would lie elsewhere.
  EXPECT_TRUE(TempDir::Exists(dir.Path() + "/Zrblp_U00000001.icm"));

  HANDLE h = CreateFileA((dir.WinPath() + "\\written.icm").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(h, "profile", 7, &written, nullptr));
  EXPECT_EQ(written, 7u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(ReadWithFopen(dir.Path() + "/written.icm"), "profile");
  // Created again over an existing file: replaced, and reported as existing.
  h = CreateFileA((dir.WinPath() + "\\WRITTEN.icm").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS succeeds here and still sets an error code, so only the handle tells whether the
  // call worked.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(h);
  // Empty, because WRITTEN.icm led to written.icm and cut it to nothing. A second file under the
  // new spelling would have left "profile" here.
  EXPECT_EQ(ReadWithFopen(dir.Path() + "/written.icm"), "");
}

TEST(Paths, DeletionResolvesTheNameAndRefusesFolders) {
  TempDir dir;
  dir.Write("Zrblp_U00000007.icm", "x");
  dir.Write("other.icm", "y");
  EXPECT_TRUE(DeleteFileA((dir.WinPath() + "\\ZRBLP_U00000007.ICM").c_str()));
  EXPECT_FALSE(TempDir::Exists(dir.Path() + "/Zrblp_U00000007.icm"));
  EXPECT_FALSE(DeleteFileA((dir.WinPath() + "\\Zrblp_U00000007.icm").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(zrwin::remove((dir.WinPath() + "\\OTHER.icm").c_str()), 0);
  EXPECT_FALSE(TempDir::Exists(dir.Path() + "/other.icm"));
  ::mkdir((dir.Path() + "/sub").c_str(), 0755);
  EXPECT_FALSE(DeleteFileA((dir.WinPath() + "\\sub").c_str()));
  EXPECT_NE(zrwin::remove((dir.WinPath() + "\\sub").c_str()), 0);
  EXPECT_TRUE(TempDir::Exists(dir.Path() + "/sub"));
  EXPECT_EQ(GetFileAttributesA((dir.WinPath() + "\\sub").c_str()), FILE_ATTRIBUTE_DIRECTORY);
}

// Folders, FIFOs, devices and sockets are refused by every open, for
// reading and for writing, at once: an open of a FIFO would otherwise wait
// for its other end (the alarm ends a test that waits).
TEST(Paths, OnlyRegularFilesOpen) {
  TempDir dir;
  // The .jpg names make the point that the kind of file decides, not its extension.
  const std::string fifo = dir.Path() + "/photo.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketPath = dir.Path() + "/socket.jpg";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // address starts zeroed and the copy stops one byte short, so the path stays terminated even
  // when it is cut.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::alarm(10);
  for (const std::string& path : {dir.WinPath(), fifo, socketPath, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(zrwin::fopen(path.c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(zrwin::fopen(path.c_str(), "wb"), nullptr);
    EXPECT_EQ(zrwin::_fsopen(path.c_str(), "r+b", _SH_DENYWR), nullptr);
    EXPECT_EQ(zrwin::_open(path.c_str(), _O_RDONLY | _O_BINARY), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(zrwin::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC), -1);
    for (DWORD access : {GENERIC_READ, GENERIC_WRITE}) {
      for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS}) {
        // Five of the six combinations remain; reading with CREATE_ALWAYS is left out.
        if (access == GENERIC_READ && disposition == CREATE_ALWAYS) continue;
        EXPECT_EQ(CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
      }
    }
  }
  ::alarm(0);
  ::close(sock);
}

// The C runtime's mode letters open as they do there.
TEST(Crt, OpenModes) {
  TempDir dir;
  const std::string path = dir.WinPath() + "\\m.txt";
  // Gives false only when the open fails, so the checks below tell refused modes from accepted
  // ones. The file is closed each time, which flushes the text before read() looks at it.
  auto write = [&](const char* mode, const char* text) {
    FILE* f = zrwin::fopen(path.c_str(), mode);
    if (!f) return false;
    std::fputs(text, f);
    std::fclose(f);
    return true;
  };
  auto read = [&] {
    FILE* f = zrwin::fopen(path.c_str(), "rb");
    if (!f) return std::string("<none>");
    const std::string s = ReadAll(f);
    std::fclose(f);
    return s;
  };
  EXPECT_FALSE(write("r+", "x"));  // nothing to update yet
  EXPECT_TRUE(write("wx", "abc"));
  EXPECT_FALSE(write("wbx", "zzz"));  // exists already
  EXPECT_EQ(read(), "abc");
  // Appending turns "abc" into "abcde"; r+b then overwrites from the start without cutting, giving
  // "Xbcde", and w+ cuts the file first, leaving just "new".
  EXPECT_TRUE(write("a", "de"));
  EXPECT_EQ(read(), "abcde");
  EXPECT_TRUE(write("r+b", "X"));
  EXPECT_EQ(read(), "Xbcde");
  EXPECT_TRUE(write("w+", "new"));
  EXPECT_EQ(read(), "new");
  EXPECT_EQ(zrwin::fopen(path.c_str(), "q"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  // Descriptors opened here block on reads again: the file's own flags.
  const int fd = zrwin::_open(path.c_str(), _O_RDONLY);
  ASSERT_GE(fd, 0);
  // The flags are asked of the descriptor itself, so a non-blocking flag used during the open and
  // left on would show.
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  zrwin::_close(fd);
}

TEST(Paths, FullPathNames) {
  TempDir dir;
  dir.Write("Profile.icm", "p");
  char buf[MAX_PATH];
  char* part = nullptr;
  // In the third case "." is dropped, "x\.." cancels out although no folder x exists, and the
  // double separator becomes one. new.icm does not exist either and keeps its spelling. A path
  // that ends in a separator has no file part.
  struct Case {
    std::string in;
    std::string out;
    std::string filePart;
  } cases[] = {
      {dir.WinPath() + "\\Profile.icm", dir.Path() + "/Profile.icm", "Profile.icm"},
      {dir.WinPath() + "\\PROFILE.ICM", dir.Path() + "/Profile.icm", "Profile.icm"},
      {dir.WinPath() + "\\.\\x\\..\\\\Profile.icm", dir.Path() + "/Profile.icm", "Profile.icm"},
      {dir.WinPath() + "\\new.icm", dir.Path() + "/new.icm", "new.icm"},
      {dir.WinPath() + "\\", dir.Path() + "/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const DWORD n = GetFullPathNameA(c.in.c_str(), sizeof buf, buf, &part);
    ASSERT_EQ(n, c.out.size());
    EXPECT_EQ(std::string(buf), c.out);
    // A null part and an empty one both count as no file part.
    EXPECT_EQ(part == nullptr ? std::string() : std::string(part), c.filePart);
  }
  // Relative names are taken from the current folder.
  char cwd[MAX_PATH];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  const DWORD n = GetFullPathNameA("profile.icm", sizeof buf, buf, &part);
  // The current folder is shared by the whole process, so it is put back before the result is
  // checked.
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(std::string(buf, n), dir.Path() + "/Profile.icm");

  // A buffer too small gets nothing and the size needed, NUL included.
  const std::string in = dir.WinPath() + "\\Profile.icm";
  const DWORD needed = GetFullPathNameA(in.c_str(), 0, nullptr, nullptr);
  EXPECT_EQ(needed, dir.Path().size() + std::strlen("/Profile.icm") + 1);
  std::memset(buf, 'z', sizeof buf);
  // needed counts the NUL and the later success does not: for a path of 40 characters needed is
  // 41, a buffer of 40 is refused with 41, and one of 41 returns 40.
  EXPECT_EQ(GetFullPathNameA(in.c_str(), needed - 1, buf, nullptr), needed);
  EXPECT_EQ(buf[0], 'z');
  EXPECT_EQ(GetFullPathNameA(in.c_str(), needed, buf, nullptr), needed - 1);
  EXPECT_EQ(GetFullPathNameA("", sizeof buf, buf, nullptr), 0u);
}

TEST(Crt, LowLevelReadingSeeksAndTells) {
  TempDir dir;
  dir.Write("lens.lns", "0123456789");
  const int fd = zrwin::_open((dir.WinPath() + "\\LENS.lns").c_str(), _O_RDONLY | _O_BINARY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(zrwin::_lseek(fd, 0, SEEK_END), 10);
  EXPECT_EQ(zrwin::_tell(fd), 10);
  EXPECT_EQ(zrwin::_lseek(fd, 4, SEEK_SET), 4);
  char buf[8] = {};
  // Reading 4 bytes at offset 4 gives "4567" and moves to 8, so the next read finds only the 2
  // bytes left of 10.
  EXPECT_EQ(zrwin::_read(fd, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "4567");
  EXPECT_EQ(zrwin::_tell(fd), 8);
  EXPECT_EQ(zrwin::_read(fd, buf, 8), 2);  // short read at the end
  EXPECT_EQ(zrwin::_read(fd, buf, 8), 0);
  EXPECT_EQ(zrwin::_lseek(fd, -1, SEEK_SET), -1);  // before the start: refused, position kept
  EXPECT_EQ(zrwin::_tell(fd), 10);
  EXPECT_EQ(zrwin::_close(fd), 0);
  EXPECT_EQ(zrwin::_open((dir.WinPath() + "\\missing.lns").c_str(), _O_RDONLY | _O_BINARY), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(Crt, StatGivesSizeAndTimes) {
  TempDir dir;
  dir.Write("a.icm", std::string(1234, 'a'));
  struct zrwin::_stat st;
  ASSERT_EQ(zrwin::_stat((dir.WinPath() + "\\A.ICM").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 1234);
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFREG);
  EXPECT_NE(st.st_mode & _S_IWRITE, 0);
  const time_t now = std::time(nullptr);
  EXPECT_LE(st.st_ctime, now);
  // One hour is wide enough for a slow run and still catches a time in the wrong unit or from
  // another starting point.
  EXPECT_GT(st.st_ctime, now - 3600);
  // In the Windows C runtime st_ctime is the creation time, so it may not come after the last
  // write.
  EXPECT_LE(st.st_ctime, st.st_mtime);
  EXPECT_EQ(zrwin::_stat((dir.WinPath() + "\\b.icm").c_str(), &st), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(Crt, WindowsModeLettersAreAccepted) {
  TempDir dir;
  FILE* f = zrwin::fopen((dir.WinPath() + "\\t.txt").c_str(), "wtc");
  ASSERT_NE(f, nullptr);
  std::fputs("text", f);
  std::fclose(f);
  f = zrwin::fopen((dir.WinPath() + "\\T.TXT").c_str(), "rt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "text");
  std::fclose(f);
}

TEST(Paths, NativePathOnlyConvertsWhereNothingMatches) {
  TempDir dir;
  EXPECT_EQ(zrwin::NativePath("a\\b\\c.txt"), "a/b/c.txt");
  EXPECT_EQ(zrwin::NativePath((dir.WinPath() + "\\nothing\\x.txt").c_str()), dir.Path() + "/nothing/x.txt");
  EXPECT_EQ(zrwin::NativePath(""), "");
  EXPECT_EQ(zrwin::NativePath(nullptr), "");
}

}  // namespace
