/*
 * Takes, keeps and deletes files that several processes compete for, settling each contest with a
 * one-byte lock. OpenHeld is the one way to that lock: Claim walks its series of names through it
 * until one is taken, and the static deletes pass through it too. A successful claim keeps the
 * open handle, the path and a copy of the bytes together, and the handle alone tells whether the
 * object holds anything. Deletion comes before the handle is closed, because closing gives up the
 * lock.
 */
#include "filelib/core/CZrClaimedFile.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

// The byte whose lock holds a file: beyond any data written here.
const DWORD kHoldOffset = 0xFFFFFFFFu;
// Share modes decide nothing here: the hold does.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Claim goes on to the next name after kHeld but gives up after kFailed.
enum class Take { kTaken, kHeld, kFailed };

// Whether path leads to the file open as file.
bool NamesFile(HANDLE file, const std::string& path) {
  HANDLE again =
      CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (again == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a, b;
  // The volume serial number and the two halves of the file index identify a file on Windows;
  // equal paths alone would not show that a file had been replaced.
  const bool same = GetFileInformationByHandle(file, &a) && GetFileInformationByHandle(again, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(again);
  return same;
}

// Opens path with the disposition and holds its file: kHeld when another
// object holds it or the name no longer leads to it once it is locked.
Take OpenHeld(const std::string& path, DWORD disposition, HANDLE* out) {
  *out = INVALID_HANDLE_VALUE;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // A sharing violation means that someone has the file open with narrower share modes, so the
  // name counts as held and the claim can go on.
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? Take::kHeld : Take::kFailed;
  OVERLAPPED at;
  std::memset(&at, 0, sizeof at);
  at.Offset = kHoldOffset;
  // Without LOCKFILE_FAIL_IMMEDIATELY a claim would wait for the holder instead of trying the next
  // name.
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    const DWORD error = GetLastError();
    CloseHandle(h);
    return error == ERROR_LOCK_VIOLATION ? Take::kHeld : Take::kFailed;
  }
  if (!NamesFile(h, path)) {
    CloseHandle(h);
    return Take::kHeld;
  }
  *out = h;
  return Take::kTaken;
}

}  // namespace

CZrClaimedFile::~CZrClaimedFile() { Release(); }

CZrClaimedFile::CZrClaimedFile(CZrClaimedFile&& other) noexcept
    : m_file(other.m_file), m_path(std::move(other.m_path)), m_bytes(std::move(other.m_bytes)) {
  // Without this the source's destructor would delete and close the file that now belongs to this
  // object.
  other.m_file = INVALID_HANDLE_VALUE;
  other.m_path.clear();
  other.m_bytes.clear();
}

CZrClaimedFile& CZrClaimedFile::operator=(CZrClaimedFile&& other) noexcept {
  if (this != &other) {
    // Releasing first leaves this object empty, so the swaps hand that empty state to other.
    Release();
    std::swap(m_file, other.m_file);
    m_path.swap(other.m_path);
    m_bytes.swap(other.m_bytes);
  }
  return *this;
}

bool CZrClaimedFile::Claim(const NameSeries& names, const void* bytes, size_t size) {
  Release();
  if ((!bytes && size != 0) || size > 0xFFFFFFFFu) return false;
  // The copy is made before any name is tried, so running out of memory here leaves no file
  // behind.
  std::vector<uint8_t> copy;
  try {
    copy.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint32_t attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const std::string path = names(attempt);
    // The terminating NUL counts towards MAX_PATH (260), so the longest path accepted has 259
    // characters.
    if (path.empty() || path.size() >= MAX_PATH) return false;
    HANDLE h = INVALID_HANDLE_VALUE;
    const Take take = OpenHeld(path, OPEN_ALWAYS, &h);
    if (take == Take::kHeld) continue;
    if (take == Take::kFailed) return false;
    // The file is this object's now; a leftover's bytes go.
    DWORD written = 0;
    // Cutting the file at position 0 first keeps the tail of a longer leftover from surviving
    // behind shorter new data.
    const bool ok = SetFilePointer(h, 0, nullptr, FILE_BEGIN) == 0 && SetEndOfFile(h) &&
                    (size == 0 || (WriteFile(h, copy.data(), static_cast<DWORD>(size), &written, nullptr) &&
                                   written == size));
    if (!ok) {
      DeleteFileA(path.c_str());
      CloseHandle(h);
      return false;
    }
    m_file = h;
    m_path = path;
    m_bytes.swap(copy);
    return true;
  }
  return false;
}

bool CZrClaimedFile::Holds(const void* bytes, size_t size) const {
  // Compares with the copy kept by Claim, not with the file on disk; for size 0 the pointer is not
  // read.
  return IsHeld() && size == m_bytes.size() && (size == 0 || std::memcmp(bytes, m_bytes.data(), size) == 0);
}

bool CZrClaimedFile::IsIntact() const { return IsHeld() && NamesFile(m_file, m_path); }

void CZrClaimedFile::Release() {
  if (!IsHeld()) return;
  // Deleted while still held, so that no other object can have taken it.
  if (IsIntact()) DeleteFileA(m_path.c_str());
  CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  m_path.clear();
  // Swapping with a temporary gives the memory back, which clear() need not do.
  std::vector<uint8_t>().swap(m_bytes);
}

bool CZrClaimedFile::DeleteUnheld(const char* path) {
  if (!path || !path[0]) return false;
  HANDLE h = INVALID_HANDLE_VALUE;
  // OPEN_EXISTING keeps a delete from creating the very file it is asked to remove.
  if (OpenHeld(path, OPEN_EXISTING, &h) != Take::kTaken) return false;
  const bool deleted = DeleteFileA(path) != FALSE;
  CloseHandle(h);
  return deleted;
}

void CZrClaimedFile::DeleteUnheldFiles(const char* folder, const char* pattern) {
  if (!folder || !pattern) return;
  const std::string base(folder);
  if (base.size() + std::strlen(pattern) >= MAX_PATH) return;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((base + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE || !search) return;
  do {
    const size_t length = strnlen(found.cFileName, sizeof found.cFileName);
    // In a do-while loop continue jumps to the condition, so the search moves on to the next file.
    if (length == 0 || base.size() + length >= MAX_PATH) continue;
    DeleteUnheld((base + std::string(found.cFileName, length)).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}
