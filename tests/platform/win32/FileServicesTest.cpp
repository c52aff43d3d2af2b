/*
 * Exercises the Win32-style calls for file mapping, reading, moving, searching, temporary names
 * and the registry on a POSIX host. The file tests work in a TempDir of their own, act through the
 * API with backslash or slash paths, and check the outcome through return values, error codes and
 * native calls such as stat. GetLastError is state shared by the file calls, so a test reads it
 * directly after the call it judges. Registry calls return their status instead, and the values
 * tested there follow environment variables, which ScopedEnv changes for one block and then puts
 * back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "TempDir.h"
#include "zrwin/windows.h"
#include "zrwin/zrpath.h"

namespace {

// OPEN_EXISTING makes a missing file an error instead of creating it. Failure comes back as
// INVALID_HANDLE_VALUE, not null, so callers compare with that; on success the caller has to close
// the handle.
HANDLE OpenForReading(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

TEST(FileMapping, MapsAWholeFileReadOnly) {
  TempDir dir;
  std::string content(100000, '\0');
  // The cast keeps the low byte: index 37 gives 259, stored as 3. Neighbouring bytes therefore
  // differ, and a view shifted by one byte would fail the comparison.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  dir.Write("Image.QRW", content);
  // Written as Image.QRW and opened as image.qrw through a backslash path, so the open succeeds
  // only if separators are translated and the name is matched without regard to case.
  HANDLE file = OpenForReading(dir.WinPath() + "\\image.qrw");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Starts at a value the size cannot have, so the check for 0 proves that the call writes the
  // high half.
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(file, &high), content.size());
  EXPECT_EQ(high, 0u);
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  // The view outlives the handles it was made from.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(std::memcmp(view, content.data(), content.size()), 0);
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The same address a second time has to be refused: a view is released once, and its address
  // means nothing to the API afterwards.
  EXPECT_FALSE(UnmapViewOfFile(view));
}

// A view holds the bytes the file had when it was made: a file cut short or
// rewritten afterwards leaves it readable and unchanged. A file cut short
// before the view is made fails the view.
TEST(FileMapping, ViewsSurviveTheFileChanging) {
  TempDir dir;
  const std::string content(300000, 'v');
  const std::string path = dir.Write("photo.jpg", content);
  HANDLE file = OpenForReading(path);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The file shrinks to nothing and then grows to 5 bytes while the view still spans 300000. With
  // a plain shared mmap, touching pages beyond the new end would raise SIGBUS, so this comparison
  // needs a view that does not depend on the file's present length.
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  dir.Write("photo.jpg", "other");
  EXPECT_EQ(std::string(view, content.size()), content);
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The mapping was made for 300000 bytes but the file now has 5, so a new view of the whole can't
  // be filled. The earlier view's success does not carry over to later views from the same
  // mapping.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
  CloseHandle(mapping);
  CloseHandle(file);
}

TEST(FileMapping, RefusesWhatTheSystemRefuses) {
  TempDir dir;
  dir.Write("empty.jpg", "");
  dir.Write("small.jpg", "abc");
  HANDLE empty = OpenForReading(dir.Path() + "/empty.jpg");
  ASSERT_NE(empty, INVALID_HANDLE_VALUE);
  // A zero maximum size means the file's own size, and a mapping of no bytes is not allowed, so
  // the empty file is refused here and not later at the view.
  EXPECT_EQ(CreateFileMappingA(empty, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
  CloseHandle(empty);

  HANDLE small = OpenForReading(dir.Path() + "/small.jpg");
  ASSERT_NE(small, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileMappingA(small, nullptr, PAGE_READONLY, 0, 4, nullptr), nullptr);  // larger than the file
  HANDLE mapping = CreateFileMappingA(small, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4), nullptr);      // past the end
  // The offset is a multiple of the 64 KB allocation granularity, so only its place beyond the 3
  // bytes can cause the refusal. The next call is the reverse: offset 1 with length 1 lies inside
  // the file, and alignment alone is wrong.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 0), nullptr);  // offset past the end
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 1, 1), nullptr);      // unaligned offset
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
  EXPECT_EQ(CreateFileMappingA(mapping, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);  // not a file
  CloseHandle(mapping);
  CloseHandle(small);
  // Nothing is opened between the close and this call, so the old handle value cannot have been
  // given to a new object and must be recognised as stale.
  EXPECT_EQ(CreateFileMappingA(small, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);  // closed
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(OpenForReading(dir.Path() + "/missing.jpg"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Files, PositionsAndSizes) {
  TempDir dir;
  dir.Write("f.bin", "0123456789");
  HANDLE h = OpenForReading(dir.Path() + "/f.bin");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Traces one pointer through the test: seek to 3, read 4 bytes and stand at 7, seek to 2 before
  // the end and stand at 8, read the last 2 and stand at 10.
  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
  char buf[16] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, buf, 4, &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "3456");
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
  EXPECT_TRUE(ReadFile(h, buf, 16, &got, nullptr));  // end of file: success, fewer bytes
  EXPECT_EQ(std::string(buf, got), "89");
  // From 10, a move of -20 would land at -10, before the start of the file. The zero move that
  // follows is the way to ask for the position without changing it.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);  // unchanged after the refusal
  EXPECT_FALSE(WriteFile(h, "x", 1, &got, nullptr));            // opened for reading only
  CloseHandle(h);
}

// A read with an offset reads there and leaves the file pointer after it;
// an offset at the end or beyond fails with ERROR_HANDLE_EOF.
TEST(Files, ReadsAtAnOffset) {
  TempDir dir;
  HANDLE h = OpenForReading(dir.Write("f.bin", "0123456789"));
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The pointer column is the offset plus the bytes read: 8 with a count of 5 yields 2 bytes and
  // ends at 10. A refused read still moves the pointer to its offset, as 99 shows, and a count of
  // 0 inside the file succeeds.
  const struct {
    DWORD offset, count;
    BOOL ok;
    std::string bytes;
    DWORD pointer;
  } cases[] = {
      {3, 4, TRUE, "3456", 7}, {0, 2, TRUE, "01", 2}, {8, 5, TRUE, "89", 10},
      {10, 1, FALSE, "", 10},  {99, 1, FALSE, "", 99}, {5, 0, TRUE, "", 5},
  };
  // All cases share one handle, so each begins where the last one left the pointer. The second
  // starts at 7 yet must read from 0, which shows that the offset overrides the pointer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    char buf[16] = {};
    // A non-zero start proves that a failed read resets the count to 0; left at 77, the string
    // built below would run past the 16-byte buffer.
    DWORD got = 77;
    OVERLAPPED at = {};
    at.Offset = c.offset;
    SetLastError(0);
    EXPECT_EQ(ReadFile(h, buf, c.count, &got, &at), c.ok);
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
    }
    EXPECT_EQ(std::string(buf, got), c.bytes);
    EXPECT_EQ(at.InternalHigh, got);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), c.pointer);
  }
  CloseHandle(h);
}

// Collects the names a pattern finds, in the spelling the search reports. A failed start gives an
// empty set whether nothing matched or the folder is missing, so tests that care about the reason
// call FindFirstFileA themselves.
std::set<std::string> Search(const std::string& pattern) {
  std::set<std::string> found;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return found;
  do {
    found.insert(data.cFileName);
  } while (FindNextFileA(h, &data));
  // The loop ends on any FALSE from FindNextFileA; only this code tells a finished search from a
  // broken one. It has to be read before FindClose, which may change it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  return found;
}

// Reads through stdio, not the API under test, so it needs a native path. A file that can't be
// opened yields an empty string, which fails a comparison with real content.
std::string ReadAll(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

TEST(Files, MoveReplacesOnlyWhenAsked) {
  TempDir dir;
  dir.Write("new.tmp", "new");
  dir.Write("Profile.icm", "old");
  const std::string from = dir.WinPath() + "\\new.tmp";
  // The existing name in another case is the same file on Windows.
  const std::string to = dir.WinPath() + "\\PROFILE.ICM";
  // Without the replace flag the move must stop at the name that differs only in case, and leave
  // the old content in place.
  EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(ReadAll(dir.Path() + "/Profile.icm"), "old");
  EXPECT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  // The replaced file keeps its existing spelling, Profile.icm; the PROFILE.ICM of the request
  // does not become a second file beside it.
  EXPECT_EQ(ReadAll(dir.Path() + "/Profile.icm"), "new");
  EXPECT_FALSE(TempDir::Exists(dir.Path() + "/new.tmp"));
  // A new name is taken as given.
  EXPECT_TRUE(MoveFileExA(to.c_str(), (dir.WinPath() + "\\Other.icm").c_str(), 0));
  EXPECT_EQ(ReadAll(dir.Path() + "/Other.icm"), "new");
}

// A query-only handle opens what reading could not (no permission), refuses
// a pipe without waiting for a writer as every open does, and names the file
// a link leads to; a file created with it as template takes its permission
// bits.
TEST(Files, QueryHandlesResolveLinksAndServeAsTemplates) {
  TempDir dir;
  const std::string real = dir.Write("Real.jpg", "x");
  // An unusual mode, so that finding it on the created file later points to the template and not
  // to a default.
  ASSERT_EQ(0, ::chmod(real.c_str(), 0640));
  ASSERT_EQ(0, ::symlink("Real.jpg", (dir.Path() + "/link.jpg").c_str()));
  ASSERT_EQ(0, ::mkfifo((dir.Path() + "/pipe").c_str(), 0600));
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA((dir.WinPath() + "\\pipe").c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  HANDLE h = CreateFileA((dir.WinPath() + "\\LINK.JPG").c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char small[4];
  // Two meanings of the result: when the buffer is too small it is the size needed including the
  // terminator, on success the length without it. A caller must compare it with the buffer size
  // before using the text.
  EXPECT_EQ(real.size() + 1, GetFinalPathNameByHandleA(h, small, sizeof small, 0));
  char path[MAX_PATH];
  EXPECT_EQ(real.size(), GetFinalPathNameByHandleA(h, path, MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS));
  EXPECT_EQ(real, std::string(path));
  DWORD got = 0;
  EXPECT_FALSE(ReadFile(h, small, 1, &got, nullptr));
  const std::string made = dir.Path() + "/made.tmp";
  HANDLE m = CreateFileA(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, h);
  ASSERT_NE(m, INVALID_HANDLE_VALUE);
  CloseHandle(m);
  struct stat st;
  ASSERT_EQ(0, ::stat(made.c_str(), &st));
  // The mask drops the file type bits of st_mode and leaves the permission bits.
  EXPECT_EQ(0640u, st.st_mode & 07777);
  // Once the file has no name the handle's path is gone.
  ASSERT_EQ(0, ::unlink(real.c_str()));
  EXPECT_EQ(0u, GetFinalPathNameByHandleA(h, path, MAX_PATH, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  CloseHandle(h);
}

TEST(Files, MoveRefusesWhatTheSystemRefuses) {
  TempDir dir;
  dir.Write("a.tmp", "a");
  ::mkdir((dir.Path() + "/folder").c_str(), 0755);
  const std::string a = dir.WinPath() + "\\a.tmp";
  EXPECT_FALSE(MoveFileExA((dir.WinPath() + "\\missing").c_str(), a.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The replace flag covers files only: an existing folder as target is refused even with it.
  EXPECT_FALSE(MoveFileExA(a.c_str(), (dir.WinPath() + "\\folder").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(MoveFileExA(a.c_str(), (dir.WinPath() + "\\none\\b.tmp").c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFileExA(nullptr, a.c_str(), 0));
  EXPECT_FALSE(MoveFileExA(a.c_str(), a.c_str(), 0x4));  // delay until reboot: not offered
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // After all these refusals the source still has its name and content, so a failed move loses
  // nothing.
  EXPECT_EQ(ReadAll(dir.Path() + "/a.tmp"), "a");
}

TEST(FileSearch, WildcardsMatchCaseInsensitively) {
  TempDir dir;
  for (const char* name : {"Zrblp_U00000001.icm", "zrblp_u00000002.ICM", "Zrblp_U1.icm.bak", "Zrblp_EmbeddedIn00000001.icm",
                           "ZRsRGB.icm", "README"}) {
    dir.Write(name, "x");
  }
  const std::string folder = dir.WinPath() + "\\";
  // The pattern must cover the whole name, so Zrblp_U1.icm.bak fails *.icm although it contains
  // .icm. A question mark stands for one character, and a trailing .* also accepts a name with no
  // dot, as README shows.
  struct Case {
    std::string pattern;
    std::set<std::string> expected;
  } cases[] = {
      {"Zrblp_U*.icm", {"Zrblp_U00000001.icm", "zrblp_u00000002.ICM"}},
      {"*.icm", {"Zrblp_U00000001.icm", "zrblp_u00000002.ICM", "Zrblp_EmbeddedIn00000001.icm", "ZRsRGB.icm"}},
      {"zrblp_u0000000?.icm", {"Zrblp_U00000001.icm", "zrblp_u00000002.ICM"}},
      {"ZRSRGB.ICM", {"ZRsRGB.icm"}},
      {"README.*", {"README"}},
      {"*.tif", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(Search(folder + c.pattern), c.expected);
  }
  const std::set<std::string> all = Search(folder + "*");
  EXPECT_EQ(all.size(), 8u);  // the six files with "." and ".."

  WIN32_FIND_DATAA data;
  EXPECT_EQ(FindFirstFileA((folder + "*.tif").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A missing folder is told apart from a folder without matches: path not found here, file not
  // found above.
  EXPECT_EQ(FindFirstFileA((folder + "nofolder\\*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// The start-up clean-up deletes each found file while the search goes on.
TEST(FileSearch, DeletingDuringTheSearchFindsEveryFile) {
  TempDir dir;
  // File number i holds i + 1 bytes, which ties each name to its own size for the check in the
  // loop.
  for (int i = 0; i < 5; ++i) dir.Write("Zrblp_U0000000" + std::to_string(i) + ".icm", std::string(i + 1, 'x'));
  const std::string folder = dir.WinPath() + "\\";
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((folder + "Zrblp_U*.icm").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  int deleted = 0;
  do {
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    // Index 14 is the digit after the 14 characters of Zrblp_U0000000; for digit 3 the expected
    // size is 4. Size and name must thus come from the same entry.
    EXPECT_EQ(data.nFileSizeLow, static_cast<DWORD>(data.cFileName[14] - '0' + 1));
    EXPECT_TRUE(DeleteFileA((folder + data.cFileName).c_str()));
    ++deleted;
  } while (FindNextFileA(h, &data));
  FindClose(h);
  // A skipped file would make the count smaller, and one reported twice would fail its second
  // deletion.
  EXPECT_EQ(deleted, 5);
  EXPECT_TRUE(Search(folder + "*.icm").empty());
}

// Sets a variable, or removes it when the value is null, and restores the former state at the end
// of the block, also when an ASSERT leaves the test early. The environment belongs to the whole
// process, so tests that use it can't share a process with threads reading it at the same time.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    // Copied before the variable is changed, because setenv may invalidate the pointer getenv
    // returned. m_had keeps a variable that was unset apart from one that was set to an empty
    // value.
    if (m_had) m_old = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_had) {
      ::setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
      ::unsetenv(m_name.c_str());
    }
  }

 private:
  std::string m_name;
  std::string m_old;
  bool m_had = false;
};

TEST(TempFiles, TempPathFollowsTmpdirWithASeparator) {
  char buf[MAX_PATH];
  {
    ScopedEnv env("TMPDIR", "/var/tmp");
    // The 8 characters of /var/tmp and the added slash make 9, without the terminator. A buffer of
    // 9 therefore lacks one byte, and the answer changes to 10, terminator included.
    EXPECT_EQ(GetTempPathA(sizeof buf, buf), 9u);
    EXPECT_STREQ(buf, "/var/tmp/");
    EXPECT_EQ(GetTempPathA(9, buf), 10u);  // too small: the size needed
  }
  {
    ScopedEnv env("TMPDIR", "/var/tmp/");
    GetTempPathA(sizeof buf, buf);
    EXPECT_STREQ(buf, "/var/tmp/");
  }
  {
    ScopedEnv env("TMPDIR", nullptr);
    GetTempPathA(sizeof buf, buf);
    EXPECT_STREQ(buf, "/tmp/");
  }
}

TEST(TempFiles, UniqueZeroCreatesADistinctFileEachCall) {
  TempDir dir;
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    char name[MAX_PATH];
    // Number 0 asks the call to pick a free number and create the file, which keeps the name taken
    // for the next round. Only the first three characters of the prefix are used.
    ASSERT_NE(GetTempFileNameA(dir.WinPath().c_str(), "ZrPxyz", 0, name), 0u);
    names.insert(name);
    const std::string native = zrwin::NativePath(name);
    EXPECT_TRUE(TempDir::Exists(native));
    const std::string base = native.substr(native.find_last_of('/') + 1);
    EXPECT_EQ(base.compare(0, 3, "ZrP"), 0) << base;
    EXPECT_EQ(base.substr(base.size() - 4), ".tmp");
    // Everything between prefix and extension must be upper-case hex digits: in a name such as
    // ZrP1A2B.tmp the first other character is the dot at 7, which is the length 11 less 4.
    EXPECT_EQ(base.find_first_not_of("0123456789ABCDEF", 3), base.size() - 4) << base;
  }
  EXPECT_EQ(names.size(), 3u);
}

TEST(TempFiles, FixedUniqueNumberFormsTheNameOnly) {
  char name[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA("/tmp/", "Zrv", 1, name), 1u);
  EXPECT_STREQ(name, "/tmp/Zrv1.tmp");
  // The name takes only ABCD, but the return value is the whole number passed in. The folder came
  // without a separator, so one is added.
  EXPECT_EQ(GetTempFileNameA("/tmp", "Zrvx", 0x1ABCD, name), 0x1ABCDu);  // low 16 bits, 3 prefix characters
  EXPECT_STREQ(name, "/tmp/ZrvABCD.tmp");
  // With number 0 a file has to be created, so the missing folder matters; with a fixed number
  // only the text is formed.
  EXPECT_EQ(GetTempFileNameA("/no/such/folder", "Zrv", 0, name), 0u);
  EXPECT_EQ(GetTempFileNameA(std::string(MAX_PATH, 'a').c_str(), "Zrv", 1, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
}

// The size goes in as the buffer's capacity and comes back as the value's length, so callers must
// set it again before each query. The key is closed whether or not the query succeeds.
LSTATUS ReadCommonFilesDir(char* buf, DWORD* size, DWORD* type) {
  HKEY key = nullptr;
  LSTATUS rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegQueryValueExA(key, "CommonFilesDir", nullptr, type, reinterpret_cast<LPBYTE>(buf), size);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  return rc;
}

TEST(Registry, CommonFilesDirComesFromTheEnvironment) {
  char buf[260];
  DWORD size = sizeof buf;
  DWORD type = 0;
  {
    ScopedEnv env("ZRFL_COMMON_FILES_DIR", "/opt/Common Files");
    ASSERT_EQ(ReadCommonFilesDir(buf, &size, &type), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "/opt/Common Files");
    // 17 characters and the terminator, which a string value counts in its size.
    EXPECT_EQ(size, 18u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Too long for the caller's buffer: no value, and the size it needs.
    size = 10;
    EXPECT_EQ(ReadCommonFilesDir(buf, &size, &type), ERROR_MORE_DATA);
    EXPECT_EQ(size, 18u);
    size = 0;
    // A null buffer asks for the size alone and succeeds, unlike the short buffer above, which
    // reports ERROR_MORE_DATA.
    EXPECT_EQ(ReadCommonFilesDir(nullptr, &size, &type), ERROR_SUCCESS);
    EXPECT_EQ(size, 18u);
  }
  // The cast gives both list elements the type const char*; a bare nullptr beside a string literal
  // would leave the list's type undeducible.
  for (const char* absent : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv env("ZRFL_COMMON_FILES_DIR", absent);
    size = sizeof buf;
    EXPECT_EQ(ReadCommonFilesDir(buf, &size, &type), ERROR_FILE_NOT_FOUND);
  }
}

// Same open, query and close sequence for a binary value, whose size has no terminator in it.
LSTATUS ReadRawTableKey(BYTE* buf, DWORD* size, DWORD* type) {
  HKEY key = nullptr;
  LSTATUS rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zerin\\File Library", 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegQueryValueExA(key, "RawTableKey", nullptr, type, buf, size);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  return rc;
}

TEST(Registry, RawTableKeyIsInstalledAndTheEnvironmentReplacesIt) {
  BYTE installed[32], buf[32];
  DWORD size = sizeof installed, type = 0;
  {
    ScopedEnv env("ZRFL_RAW_TABLE_KEY", nullptr);
    // Read with the variable removed, this is the value the next block compares against.
    ASSERT_EQ(ReadRawTableKey(installed, &size, &type), ERROR_SUCCESS);
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  }
  {
    ScopedEnv env("ZRFL_RAW_TABLE_KEY", "");
    size = sizeof buf;
    ASSERT_EQ(ReadRawTableKey(buf, &size, &type), ERROR_SUCCESS);
    EXPECT_EQ(0, std::memcmp(buf, installed, 32));
  }
  {
    // Two hex digits make one byte, in order, and the digits appear in both cases, so byte i must
    // equal i.
    ScopedEnv env("ZRFL_RAW_TABLE_KEY", "000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F");
    size = sizeof buf;
    ASSERT_EQ(ReadRawTableKey(buf, &size, &type), ERROR_SUCCESS);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(i, buf[i]);
    size = 8;
    EXPECT_EQ(ReadRawTableKey(buf, &size, &type), ERROR_MORE_DATA);
    EXPECT_EQ(size, 32u);
  }
  // One value is too short and the other has characters that are not hex digits. A malformed
  // variable makes the value absent; it does not fall back to the installed one, so the mistake
  // shows.
  for (const char* bad : {"0011", "zz0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"}) {
    ScopedEnv env("ZRFL_RAW_TABLE_KEY", bad);
    size = sizeof buf;
    EXPECT_EQ(ReadRawTableKey(buf, &size, &type), ERROR_FILE_NOT_FOUND) << bad;
  }
}

TEST(Registry, OnlyTheKnownKeyAndValueExist) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Other", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key),
            ERROR_INVALID_HANDLE);
  // The key path matches in another case, and the right to query values is enough to open it.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, KEY_QUERY_VALUE, &key),
            ERROR_SUCCESS);
  char buf[16];
  DWORD size = sizeof buf;
  EXPECT_EQ(RegQueryValueExA(key, "ProgramFilesDir", nullptr, nullptr, reinterpret_cast<LPBYTE>(buf), &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // The variable still holds the closed key's value; both a second close and a query through it
  // must be refused.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(key, "CommonFilesDir", nullptr, nullptr, reinterpret_cast<LPBYTE>(buf), &size),
            ERROR_INVALID_HANDLE);
}

}  // namespace
