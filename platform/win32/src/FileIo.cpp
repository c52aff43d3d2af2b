// File handles: creation and opening, reading, writing, positioning, size,
// attributes, deletion and full path names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FileObjects.h"
#include "RegularFile.h"
#include "zrwin/windows.h"
#include "zrwin/zrpath.h"

using zrwin::detail::FileObject;
using zrwin::detail::ObjectKind;

namespace {
// A created file takes the template file's permission bits, owner and group
// as far as the process may give them: bits of a group it could not keep are
// dropped, and the set-id bits need both owner and group.
void TakeAttributes(int templateFd, int fd) {
  // Works on open descriptors, so renaming either file meanwhile changes nothing. If the template
  // cannot be examined or is not a regular file, the new file keeps the mode it was created with.
  struct stat model;
  if (::fstat(templateFd, &model) != 0 || !S_ISREG(model.st_mode)) return;
  // Ownership goes first because a change of owner or group can clear the set-id bits; the mode
  // set at the end then stands.
  bool owner = ::fchown(fd, model.st_uid, model.st_gid) == 0;
  // An owner of -1 leaves the owner alone. A process that may not give files away can often still
  // set a group it belongs to, so the group is tried separately.
  bool group = owner || ::fchown(fd, static_cast<uid_t>(-1), model.st_gid) == 0;
  mode_t mode = model.st_mode & 07777;
  // The group bits were meant for the template's group, not for the one the file ended up with: a
  // template of 0664 gives 0604 here.
  if (!group) mode &= ~static_cast<mode_t>(S_IRWXG);
  if (!owner || !group) mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  ::fchmod(fd, mode);
}
}  // namespace

// Turns the access and disposition into open flags, opens the file through OpenRegularFile and
// wraps the descriptor in a FileObject that the new handle refers to. Every failure returns
// INVALID_HANDLE_VALUE, not null.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  if (lpFileName == nullptr || *lpFileName == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const bool readable = (dwDesiredAccess & GENERIC_READ) != 0;
  const bool writable = (dwDesiredAccess & GENERIC_WRITE) != 0;
  // No access rights on an existing file means the caller only wants to ask about it. O_PATH needs
  // no read permission on the file itself, and its descriptor still serves fstat, which
  // GetFileSize relies on.
  const bool queryOnly = dwDesiredAccess == 0 && dwCreationDisposition == OPEN_EXISTING;
  int flags = O_CLOEXEC;
  // Zero access with a creating disposition ends up as O_RDONLY, but the object is still marked
  // neither readable nor writable, so ReadFile refuses it.
  flags |= queryOnly ? O_PATH : readable && writable ? O_RDWR : (writable ? O_WRONLY : O_RDONLY);
  // O_EXCL makes CREATE_NEW fail on an existing name in the same step that creates it, so two
  // callers cannot both succeed.
  switch (dwCreationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // Truncation needs write access, as on the system.
  if ((flags & O_TRUNC) != 0 && !writable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  std::shared_ptr<FileObject> model;
  // The template counts only where a file may be created; with OPEN_EXISTING or TRUNCATE_EXISTING
  // even a bad template handle is ignored.
  if (hTemplateFile != nullptr && hTemplateFile != INVALID_HANDLE_VALUE && (flags & O_CREAT) != 0) {
    model = zrwin::detail::FindObject<FileObject>(hTemplateFile, ObjectKind::File);
    if (!model) return INVALID_HANDLE_VALUE;
  }
  // Folders, FIFOs and devices are refused (ERROR_ACCESS_DENIED) without
  // waiting on them.
  bool existed = false;
  // With a template the file starts as 0600, so that nobody else can open it before TakeAttributes
  // has set the final owner and mode. Otherwise 0666 is requested, which the process's umask
  // reduces as usual.
  const int fd =
      zrwin::detail::OpenRegularFile(zrwin::NativePath(lpFileName), flags, model ? 0600 : 0666, &existed);
  if (fd < 0) {
    zrwin::detail::SetLastErrorFromErrno();
    return INVALID_HANDLE_VALUE;
  }
  // Only a file made by this call takes the template's attributes; one that was already there
  // keeps its own.
  if (model && !existed) TakeAttributes(model->Fd(), fd);
  std::shared_ptr<FileObject> object;
  try {
    // From here on the object owns the descriptor and closes it. Only when its construction throws
    // must the descriptor be closed by hand.
    object = std::make_shared<FileObject>(fd, readable, writable);
  } catch (...) {
    ::close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = zrwin::detail::AddHandle(object);
  // No close is needed here: the descriptor goes with the last reference to the object.
  if (h == nullptr) return INVALID_HANDLE_VALUE;
  // An existing file is no failure for these two dispositions: the handle is valid and the last
  // error alone tells the caller. OPEN_EXISTING reports ERROR_SUCCESS, since there the file was
  // expected.
  const bool reportExisting =
      existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// Repeats the system read until the request is filled, the file ends or an error occurs, so a
// short read by the system is not passed on as the end of the file.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  // Cleared first, so that the early failures below report zero bytes and not an old value.
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  auto file = zrwin::detail::FindObject<FileObject>(hFile, ObjectKind::File);
  if (!file) return FALSE;
  if (!file->Readable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Handles are synchronous: an OVERLAPPED record gives the offset to read
  // at, and the file pointer then stands after the bytes read.
  const bool positioned = lpOverlapped != nullptr;
  // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32.
  // OffsetHigh 1 with Offset 16 gives 4294967312.
  const off_t start = positioned ? static_cast<off_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) |
                                                      lpOverlapped->Offset)
                                 : 0;
  char* out = static_cast<char*>(lpBuffer);
  DWORD done = 0;
  bool ok = true;
  while (done < nNumberOfBytesToRead) {
    const size_t want = nNumberOfBytesToRead - done;
    // pread leaves the file pointer where it was, which is why the positioned case moves it
    // explicitly after the loop.
    const ssize_t n = positioned ? ::pread(file->Fd(), out + done, want, start + done)
                                 : ::read(file->Fd(), out + done, want);
    if (n < 0) {
      // A signal arrived before any byte was read; nothing is lost by asking again.
      if (errno == EINTR) continue;
      zrwin::detail::SetLastErrorFromErrno();
      ok = false;
      break;
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    done += static_cast<DWORD>(n);
  }
  if (positioned) {
    lpOverlapped->Internal = 0;
    lpOverlapped->InternalHigh = done;
    ::lseek(file->Fd(), start + done, SEEK_SET);
    // Nothing at all to read there is an error with an offset, as on the system.
    if (ok && done == 0 && nNumberOfBytesToRead > 0) {
      // A plain read at the end of the file returns TRUE with a count of zero instead, so callers
      // must test for the end differently in the two cases.
      SetLastError(ERROR_HANDLE_EOF);
      ok = false;
    }
  }
  // Set on failure too: bytes read before an error are already in the buffer and are counted.
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = done;
  return ok ? TRUE : FALSE;
}

// Writes at the file pointer and goes on after partial writes, so TRUE means that the whole
// request was handed to the system.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  auto file = zrwin::detail::FindObject<FileObject>(hFile, ObjectKind::File);
  if (!file) return FALSE;
  // Refused rather than ignored: the data would otherwise land at the file pointer and not at the
  // offset asked for.
  if (lpOverlapped != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!file->Writable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const char* in = static_cast<const char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    const ssize_t n = ::write(file->Fd(), in + done, nNumberOfBytesToWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      zrwin::detail::SetLastErrorFromErrno();
      // Part of the data may already be in the file, and the caller learns how much.
      if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = done;
  return TRUE;
}

// Moves the pointer with lseek and returns the low 32 bits of the new position; the high 32 bits
// go out through lpDistanceToMoveHigh, which is both input and output.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                     DWORD dwMoveMethod) {
  auto file = zrwin::detail::FindObject<FileObject>(hFile, ObjectKind::File);
  if (!file) return INVALID_SET_FILE_POINTER;
  int whence;
  switch (dwMoveMethod) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
  }
  // Without a high word the distance is a signed 32-bit value.
  int64_t distance = lDistanceToMove;
  if (lpDistanceToMoveHigh != nullptr) {
    // Both halves pass through uint32_t so that the sign of the low one does not spread into the
    // high one. High -1 with low -16 gives -16, while high 0 with low -1 gives 4294967295.
    distance = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                    static_cast<uint32_t>(lDistanceToMove));
  }
  // Kept so that a move whose result cannot be returned can be undone.
  const off_t current = ::lseek(file->Fd(), 0, SEEK_CUR);
  const off_t target = ::lseek(file->Fd(), static_cast<off_t>(distance), whence);
  if (target < 0) {
    if (current >= 0) ::lseek(file->Fd(), current, SEEK_SET);
    // lseek answers EINVAL for a target before the start of the file, such as -5 from FILE_BEGIN.
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : zrwin::detail::ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  const uint64_t pos = static_cast<uint64_t>(target);
  if (lpDistanceToMoveHigh != nullptr) {
    *lpDistanceToMoveHigh = static_cast<LONG>(pos >> 32);
  } else if (pos > 0xFFFFFFFEu) {
    // The position does not fit the result: refuse and stay, as the system does.
    ::lseek(file->Fd(), current, SEEK_SET);
    // 0xFFFFFFFF is refused along with larger positions because it equals
    // INVALID_SET_FILE_POINTER.
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high word, a valid position such as 0x1FFFFFFFF has the same low half as the failure
  // value. The cleared last error is what tells them apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(pos);
}

// Asks the descriptor and not the name, so the answer holds after a rename, and leaves the file
// pointer alone.
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto file = zrwin::detail::FindObject<FileObject>(hFile, ObjectKind::File);
  if (!file) return INVALID_FILE_SIZE;
  struct stat st;
  if (::fstat(file->Fd(), &st) != 0) {
    zrwin::detail::SetLastErrorFromErrno();
    return INVALID_FILE_SIZE;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // A file of 5368709120 bytes gives high 1 and low 1073741824.
  if (lpFileSizeHigh != nullptr) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  // A size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE, so success has to be visible
  // in the last error.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

// WriteFile keeps no buffer of its own, so fsync on the descriptor covers everything written.
BOOL FlushFileBuffers(HANDLE hFile) {
  auto file = zrwin::detail::FindObject<FileObject>(hFile, ObjectKind::File);
  if (!file) return FALSE;
  if (::fsync(file->Fd()) != 0) {
    zrwin::detail::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

// Makes the current file pointer the end of the file, so callers place it with SetFilePointer
// first.
BOOL SetEndOfFile(HANDLE hFile) {
  auto file = zrwin::detail::FindObject<FileObject>(hFile, ObjectKind::File);
  if (!file) return FALSE;
  if (!file->Writable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const off_t here = ::lseek(file->Fd(), 0, SEEK_CUR);
  // This can also lengthen the file: with the pointer at 100 in a file of 40 bytes, the 60 new
  // bytes read as zeros.
  if (here < 0 || ::ftruncate(file->Fd(), here) != 0) {
    zrwin::detail::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string path = zrwin::NativePath(lpFileName);
  struct stat st;
  // stat follows symbolic links, so a link reports the attributes of its target, and one whose
  // target is gone counts as missing.
  if (::stat(path.c_str(), &st) != 0) {
    zrwin::detail::SetLastErrorFromErrno();
    return INVALID_FILE_ATTRIBUTES;
  }
  // Tested before the write bit, so a folder never reports FILE_ATTRIBUTE_READONLY.
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Only the owner's write bit counts, not whether this process could write: 0444 is read-only,
  // 0644 is normal.
  if ((st.st_mode & S_IWUSR) == 0) return FILE_ATTRIBUTE_READONLY;
  return FILE_ATTRIBUTE_NORMAL;
}

BOOL DeleteFileA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = zrwin::NativePath(lpFileName);
  struct stat st;
  // lstat looks at the name itself, so a symbolic link to a folder is removed as a link while a
  // real folder is refused. If lstat fails, unlink below reports the reason.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(path.c_str()) != 0) {
    zrwin::detail::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

// Renames within one file system. Checks made beforehand choose the error codes, while the rename
// call itself decides whether an existing target may be replaced.
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr ||
      (dwFlags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string from = zrwin::NativePath(lpExistingFileName);
  const std::string to = zrwin::NativePath(lpNewFileName);
  struct stat st;
  // Done before the names are compared, so that moving a missing file onto itself is still an
  // error.
  if (::lstat(from.c_str(), &st) != 0) {
    zrwin::detail::SetLastErrorFromErrno();
    return FALSE;
  }
  // Both names lead to the same file (they differ at most in case).
  if (from == to) return TRUE;
  struct stat target;
  if (::lstat(to.c_str(), &target) == 0) {
    if ((dwFlags & MOVEFILE_REPLACE_EXISTING) == 0) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    // A folder is never replaced, even with MOVEFILE_REPLACE_EXISTING.
    if (S_ISDIR(target.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  int done;
  if ((dwFlags & MOVEFILE_REPLACE_EXISTING) != 0) {
    // rename swaps the target in one step: others see either the old file or the new one under
    // that name.
    done = ::rename(from.c_str(), to.c_str());
  } else {
    // No replacing even when the name appears meanwhile.
    done = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // The target appeared after the lstat above; the caller gets the same error as if it had been
    // there from the start.
    if (done != 0 && errno == EEXIST) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
  }
  if (done != 0) {
    // There is no falling back to copy and delete; the source stays as it was.
    if (errno == EXDEV) {
      SetLastError(ERROR_NOT_SAME_DEVICE);
    } else {
      zrwin::detail::SetLastErrorFromErrno();
    }
    return FALSE;
  }
  if ((dwFlags & MOVEFILE_WRITE_THROUGH) != 0) {
    const size_t slash = to.find_last_of('/');
    // The new name is stored in the folder, so the folder is what gets synced: "a/b.txt" gives
    // "a", "/b.txt" gives "/" and "b.txt" gives ".".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : to.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Finds the name through the link that /proc keeps for each open descriptor, then checks that this
// name still leads to the same file.
DWORD GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags) {
  auto file = zrwin::detail::FindObject<FileObject>(hFile, ObjectKind::File);
  if (!file) return 0;
  if (dwFlags != (FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<char> link(4096);
  const std::string self = "/proc/self/fd/" + std::to_string(file->Fd());
  const ssize_t n = ::readlink(self.c_str(), link.data(), link.size());
  // readlink cuts long names without saying so and adds no terminator, so a completely filled
  // buffer is treated as a failure.
  if (n <= 0 || static_cast<size_t>(n) >= link.size()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const std::string path(link.data(), static_cast<size_t>(n));
  // The name must still lead to this file (not once it is deleted or moved).
  struct stat byName, byHandle;
  // Linux adds " (deleted)" to the link of a removed file, and another file may since have taken
  // the name; comparing device and inode catches both.
  if (path[0] != '/' || ::stat(path.c_str(), &byName) != 0 || ::fstat(file->Fd(), &byHandle) != 0 ||
      byName.st_dev != byHandle.st_dev || byName.st_ino != byHandle.st_ino) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const DWORD length = static_cast<DWORD>(path.size());
  // The returned length leaves out the terminator, but the size needed includes it. For "/a/b" a
  // buffer of 4 returns 5 and writes nothing, and a buffer of 5 returns 4.
  if (lpszFilePath == nullptr || cchFilePath <= length) return length + 1;
  std::memcpy(lpszFilePath, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return length;
}

// Works on the text of the path only: the file need not exist and symbolic links are not resolved.
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
  if (lpFilePart != nullptr) *lpFilePart = nullptr;
  if (lpFileName == nullptr || *lpFileName == '\0') {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string path = zrwin::NativePath(lpFileName);
  if (path[0] != '/') {
    std::vector<char> cwd(4096);
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
      // ERANGE only means that the buffer is too small, so it is doubled and the call repeated;
      // other errors end the call.
      if (errno != ERANGE) {
        zrwin::detail::SetLastErrorFromErrno();
        return 0;
      }
      cwd.resize(cwd.size() * 2);
    }
    path = std::string(cwd.data()) + "/" + path;
  }
  // Fold "." and ".." and repeated separators lexically, as the system does;
  // a trailing separator stays.
  std::vector<std::string> parts;
  // For "/a/./b//../c" the parts go a, b, back to a, then c, which gives "/a/c". A ".." at the
  // root has nothing to remove, so "/../a" gives "/a".
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    const std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string full;
  for (const std::string& part : parts) full += "/" + part;
  // A final "/." names the folder, so "/a/b/." becomes "/a/b/". A final ".." adds no separator:
  // "/a/b/.." becomes "/a".
  const bool trailing = path.back() == '/' || (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0);
  if (full.empty() || trailing) full += "/";

  const DWORD length = static_cast<DWORD>(full.size());
  // Same convention as in GetFinalPathNameByHandleA; the file part stays null when the buffer is
  // too small.
  if (lpBuffer == nullptr || nBufferLength <= length) return length + 1;
  std::memcpy(lpBuffer, full.c_str(), full.size() + 1);
  if (lpFilePart != nullptr) {
    // The file part points into the caller's own buffer and is null when the path ends in a
    // separator.
    const size_t slash = full.find_last_of('/');
    *lpFilePart = slash + 1 < full.size() ? lpBuffer + slash + 1 : nullptr;
  }
  return length;
}
