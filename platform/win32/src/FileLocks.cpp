// Byte-range locks of file handles and the identity of the file behind a
// handle. The locks are the system's open-file-description locks, which
// belong to the open file as the handle's locks do, so that a process's
// own reads of the file (which open and close it again) leave them held.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "FileObjects.h"
#include "FileTimes.h"
#include "zrwin/windows.h"

using zrwin::detail::FileObject;
using zrwin::detail::ObjectKind;

namespace {

// The range of the call as a lock record; false (with the last error set)
// for a range the system cannot lock.
bool MakeRange(DWORD low, DWORD high, const OVERLAPPED* at, short type, struct flock* out) {
  // The offset comes only from the OVERLAPPED record, so the record is required even for a waiting
  // lock.
  if (at == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const uint64_t start = static_cast<uint64_t>(at->OffsetHigh) << 32 | at->Offset;
  const uint64_t length = static_cast<uint64_t>(high) << 32 | low;
  const uint64_t limit = static_cast<uint64_t>(INT64_MAX);
  // A length of zero must be refused because l_len 0 would mean everything up to the end of the
  // file, however far it grows. Testing start first keeps the subtraction from wrapping, and
  // comparing with limit - start avoids a sum that could overflow.
  if (length == 0 || start >= limit || length > limit - start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Open-file-description locks require l_pid to be zero, or fcntl fails with EINVAL.
  std::memset(out, 0, sizeof *out);
  out->l_type = type;
  // Counted from the start of the file, so the file pointer has no influence. Start 100 with
  // length 50 covers bytes 100 to 149.
  out->l_whence = SEEK_SET;
  out->l_start = static_cast<off_t>(start);
  out->l_len = static_cast<off_t>(length);
  return true;
}

}  // namespace

// Takes a shared or exclusive lock on the range and, unless LOCKFILE_FAIL_IMMEDIATELY is given,
// blocks the calling thread until it is free.
BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD dwReserved, DWORD nNumberOfBytesToLockLow,
                DWORD nNumberOfBytesToLockHigh, LPOVERLAPPED lpOverlapped) {
  auto file = zrwin::detail::FindObject<FileObject>(hFile, ObjectKind::File);
  if (!file) return FALSE;
  const bool exclusive = (dwFlags & LOCKFILE_EXCLUSIVE_LOCK) != 0;
  if (dwReserved != 0 || (dwFlags & ~(LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // fcntl needs a descriptor open for writing for a write lock and for reading for a read lock.
  // Testing it here gives ERROR_ACCESS_DENIED, so a handle opened only for reading can take shared
  // locks only.
  if (exclusive ? !file->Writable() : !file->Readable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct flock range;
  if (!MakeRange(nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh, lpOverlapped,
                 static_cast<short>(exclusive ? F_WRLCK : F_RDLCK), &range))
    return FALSE;
  // F_OFD_SETLKW waits for a conflicting lock to go; F_OFD_SETLK returns at once.
  const int command = (dwFlags & LOCKFILE_FAIL_IMMEDIATELY) != 0 ? F_OFD_SETLK : F_OFD_SETLKW;
  while (::fcntl(file->Fd(), command, &range) != 0) {
    // A signal can break off the wait; the request is then made again, as the caller asked to
    // wait.
    if (errno == EINTR && command == F_OFD_SETLKW) continue;
    // Either code can mean that another open file holds a conflicting lock.
    if (errno == EAGAIN || errno == EACCES) {
      SetLastError(ERROR_LOCK_VIOLATION);
    } else {
      zrwin::detail::SetLastErrorFromErrno();
    }
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Releases a range described in the same way as for LockFileEx, through the same MakeRange checks.
BOOL UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nNumberOfBytesToUnlockLow, DWORD nNumberOfBytesToUnlockHigh,
                  LPOVERLAPPED lpOverlapped) {
  auto file = zrwin::detail::FindObject<FileObject>(hFile, ObjectKind::File);
  if (!file) return FALSE;
  if (dwReserved != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct flock range;
  if (!MakeRange(nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh, lpOverlapped, F_UNLCK, &range)) return FALSE;
  // Giving up a lock never has to wait, so the form that returns at once is enough.
  if (::fcntl(file->Fd(), F_OFD_SETLK, &range) != 0) {
    zrwin::detail::SetLastErrorFromErrno();
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Fills the record from a single fstat, so its fields come from one query of the open file and not
// of its name.
BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  auto file = zrwin::detail::FindObject<FileObject>(hFile, ObjectKind::File);
  if (!file) return FALSE;
  if (lpFileInformation == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (::fstat(file->Fd(), &st) != 0) {
    zrwin::detail::SetLastErrorFromErrno();
    return FALSE;
  }
  BY_HANDLE_FILE_INFORMATION& info = *lpFileInformation;
  std::memset(&info, 0, sizeof info);
  // Same rule as GetFileAttributesA, without a folder case since CreateFileA refuses folders.
  info.dwFileAttributes = (st.st_mode & S_IWUSR) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  info.ftCreationTime = zrwin::detail::CreationTimeOf(st);
  info.ftLastAccessTime = zrwin::detail::ToFileTime(st.st_atim);
  info.ftLastWriteTime = zrwin::detail::ToFileTime(st.st_mtim);
  const uint64_t device = static_cast<uint64_t>(st.st_dev);
  // Folds the device number into 32 bits so that its high half still counts: 0x100000803 gives
  // 0x802.
  info.dwVolumeSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info.nFileSizeLow = static_cast<DWORD>(size);
  info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  // The inode number, split in two halves, serves as the file index. Two handles on the same file
  // get equal serial and index values, even when opened through different hard links.
  const uint64_t index = static_cast<uint64_t>(st.st_ino);
  info.nFileIndexHigh = static_cast<DWORD>(index >> 32);
  info.nFileIndexLow = static_cast<DWORD>(index);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
