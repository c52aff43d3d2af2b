// File search by wildcard: '*' matches any run of characters, '?' any one,
// case-insensitively as the system's file names compare. The folder is read
// once at FindFirstFileA, so that files found can be deleted while the search
// goes on; names come in byte order.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Ascii.h"
#include "FileTimes.h"
#include "KernelObjects.h"
#include "zrwin/windows.h"
#include "zrwin/zrpath.h"

namespace {

using zrwin::detail::CreationTimeOf;
using zrwin::detail::FoldAscii;
using zrwin::detail::KernelObject;
using zrwin::detail::ObjectKind;
using zrwin::detail::ToFileTime;

// The state of one search: a finished list of results and the position of the next one to hand
// out. No folder stays open behind the handle.
class SearchObject : public KernelObject {
 public:
  SearchObject() : KernelObject(ObjectKind::Find) {}
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
};

// The whole name must match, not just a part of it. On a mismatch the last '*' takes one more
// character and matching resumes after it; earlier stars never need another try.
bool MatchWildcard(const char* pattern, const char* name) {
  // Iterative matching with back-tracking to the last '*'.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      // The star first stands for nothing; resume marks where the text after it was tried.
      resume = name;
    } else if (*pattern == '?' || (*pattern != '\0' && FoldAscii(*pattern) == FoldAscii(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      // With "*ab" and "aab", 'b' fails against the second 'a'; the star then takes the first 'a'
      // and "ab" matches the rest.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // The name is used up, so only stars may be left in the pattern: "a*" matches "a", but "a?" does
  // not.
  return *pattern == '\0';
}

// As on the system, a pattern ending in ".*" also matches names without an
// extension ("*.*" matches every name).
bool MatchName(const std::string& pattern, const char* name) {
  if (MatchWildcard(pattern.c_str(), name)) return true;
  // "readme.*" matches "README" this way: the name has no dot, so the pattern is tried again as
  // "readme".
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 && std::strchr(name, '.') == nullptr)
    return MatchWildcard(pattern.substr(0, pattern.size() - 2).c_str(), name);
  return false;
}

// Builds one result from the file's current state. It returns false when stat fails, as for a file
// just deleted or a link without a target, and the caller then leaves that name out.
bool FillEntry(const std::string& path, const char* name, WIN32_FIND_DATAA* out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  std::memset(out, 0, sizeof *out);
  if (S_ISDIR(st.st_mode)) {
    // Folders keep the size of zero set by the memset.
    out->dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  } else {
    out->dwFileAttributes = (st.st_mode & S_IWUSR) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(size);
  }
  out->ftCreationTime = CreationTimeOf(st);
  out->ftLastAccessTime = ToFileTime(st.st_atim);
  out->ftLastWriteTime = ToFileTime(st.st_mtim);
  // Relies on the caller: FindFirstFileA passes only names shorter than MAX_PATH, which fit
  // cFileName with their terminator.
  std::strcpy(out->cFileName, name);
  return true;
}

}  // namespace

// Collects all matches at once, returns the first and keeps the list behind the handle for
// FindNextFileA.
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (lpFileName == nullptr || lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string spec(lpFileName);
  // With one kind of separator left, a single search finds the last one: "logs\*.txt" splits into
  // the folder "logs" and the pattern "*.txt". Wildcards work only in that last part.
  std::replace(spec.begin(), spec.end(), '\\', '/');
  const size_t slash = spec.find_last_of('/');
  const std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string folder = slash == std::string::npos ? std::string(".") : spec.substr(0, slash);
  if (folder.empty()) folder = "/";
  folder = zrwin::NativePath(folder.c_str());

  std::shared_ptr<SearchObject> find;
  try {
    find = std::make_shared<SearchObject>();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    while (struct dirent* entry = ::readdir(dir)) {
      // "." and ".." are matched like other names, so "*" returns them too.
      if (std::strlen(entry->d_name) < MAX_PATH && MatchName(pattern, entry->d_name)) names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    // readdir promises no order, so the sort is what makes the results repeatable.
    std::sort(names.begin(), names.end());
    const std::string prefix = folder == "/" ? folder : folder + "/";
    for (const std::string& name : names) {
      WIN32_FIND_DATAA data;
      if (FillEntry(prefix + name, name.c_str(), &data)) find->entries.push_back(data);
    }
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  // Also reached when names matched but none of them could be examined.
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *lpFindFileData = find->entries[0];
  // Entry 0 has just been delivered, so the next call starts with entry 1.
  find->next = 1;
  HANDLE h = zrwin::detail::AddHandle(find);
  if (h == nullptr) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  auto find = zrwin::detail::FindObject<SearchObject>(hFindFile, ObjectKind::Find);
  if (!find) return FALSE;
  if (lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // One search is used by one thread at a time, as on the system.
  if (find->next >= find->entries.size()) {
    // This is the normal end of a search. The position does not move, so further calls give the
    // same answer.
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *lpFindFileData = find->entries[find->next++];
  return TRUE;
}

// The folder was closed in FindFirstFileA already, so only the handle and its stored results
// remain to be released.
BOOL FindClose(HANDLE hFindFile) {
  return zrwin::detail::RemoveHandle(hFindFile, ObjectKind::Find) ? TRUE : FALSE;
}
