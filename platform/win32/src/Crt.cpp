// The C-runtime file functions that take Windows-style paths, with the C
// runtime's flags and results. They open regular files only (a folder, FIFO
// or device gives EACCES at once).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

#include "RegularFile.h"
#include "zrwin/zrcrt.h"
#include "zrwin/zrpath.h"

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The mode letters the C library here understands; the C runtime's others
// ('t', 'c', 'n', 'S', 'R', 'T', 'D', 'N', ",ccs=") only tune Windows.
std::string PortableMode(const char* mode) {
  std::string out;
  for (const char* p = mode; *p != '\0' && *p != ','; ++p) {
    if (*p == 'r' || *p == 'w' || *p == 'a' || *p == '+' || *p == 'b' || *p == 'x') out += *p;
  }
  return out;
}

// The open flags of a portable mode ("r", "w+", "ab", "wx"...), or -1.
int OpenFlags(const std::string& mode) {
  if (mode.empty()) return -1;
  const bool update = mode.find('+') != std::string::npos;
  int flags = O_CLOEXEC;
  switch (mode[0]) {
    case 'r': flags |= update ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return -1;
  }
  if (mode[0] == 'w' && mode.find('x') != std::string::npos) flags |= O_EXCL;
  return flags;
}

unsigned short CrtMode(mode_t mode) {
  unsigned short m = 0;
  if (S_ISDIR(mode)) m |= _S_IFDIR;
  if (S_ISREG(mode)) m |= _S_IFREG;
  m |= 0444;  // readable
  if ((mode & S_IWUSR) != 0) m |= 0222;
  return m;
}

}  // namespace

namespace zrwin {

FILE* fopen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  const std::string portable = PortableMode(mode);
  const int flags = OpenFlags(portable);
  if (flags < 0) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = zrwin::detail::OpenRegularFile(NativePath(path), flags, 0666);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, portable.c_str());
  if (file == nullptr) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return file;
}

FILE* _fsopen(const char* path, const char* mode, int shflag) { return zrwin::fopen(path, mode); }

int _open(const char* path, int oflag, int pmode) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  int flags = O_CLOEXEC;
  switch (oflag & (_O_RDONLY | _O_WRONLY | _O_RDWR)) {
    case _O_RDONLY: flags |= O_RDONLY; break;
    case _O_WRONLY: flags |= O_WRONLY; break;
    case _O_RDWR: flags |= O_RDWR; break;
    default: errno = EINVAL; return -1;
  }
  if ((oflag & _O_APPEND) != 0) flags |= O_APPEND;
  if ((oflag & _O_CREAT) != 0) flags |= O_CREAT;
  if ((oflag & _O_TRUNC) != 0) flags |= O_TRUNC;
  if ((oflag & _O_EXCL) != 0) flags |= O_EXCL;
  // A file created without _S_IWRITE is read-only.
  const mode_t mode = (pmode & _S_IWRITE) != 0 ? 0666 : 0444;
  return zrwin::detail::OpenRegularFile(NativePath(path), flags, mode);
}

int _close(int fd) { return ::close(fd); }

int _read(int fd, void* buffer, unsigned int count) {
  if (count > static_cast<unsigned int>(INT_MAX)) {
    errno = EINVAL;
    return -1;
  }
  ssize_t n;
  do {
    n = ::read(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  return static_cast<int>(n);
}

int _write(int fd, const void* buffer, unsigned int count) {
  if (count > static_cast<unsigned int>(INT_MAX)) {
    errno = EINVAL;
    return -1;
  }
  ssize_t n;
  do {
    n = ::write(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  return static_cast<int>(n);
}

long _lseek(int fd, long offset, int origin) {
  if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) {
    errno = EINVAL;
    return -1L;
  }
  const off_t current = ::lseek(fd, 0, SEEK_CUR);
  if (current < 0) return -1L;
  const off_t pos = ::lseek(fd, static_cast<off_t>(offset), origin);
  if (pos < 0) return -1L;
  // A position beyond what the result holds is refused; the file stays put.
  if (pos > static_cast<off_t>(LONG_MAX)) {
    ::lseek(fd, current, SEEK_SET);
    errno = EINVAL;
    return -1L;
  }
  return static_cast<long>(pos);
}

long _tell(int fd) { return _lseek(fd, 0, SEEK_CUR); }

int _stat(const char* path, struct _stat* buffer) {
  if (path == nullptr || buffer == nullptr) {
    errno = EINVAL;
    return -1;
  }
  const std::string native = NativePath(path);
  struct statx sx;
  if (::statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return -1;
  if (sx.stx_size > static_cast<unsigned long long>(LONG_MAX)) {
    errno = EOVERFLOW;
    return -1;
  }
  auto ts = [](const struct statx_timestamp& t) {
    struct timespec r;
    r.tv_sec = static_cast<time_t>(t.tv_sec);
    r.tv_nsec = static_cast<long>(t.tv_nsec);
    return r;
  };
  *buffer = {};
  buffer->st_dev = static_cast<unsigned int>((sx.stx_dev_major << 8) | sx.stx_dev_minor);
  buffer->st_ino = static_cast<unsigned int>(sx.stx_ino);
  buffer->st_mode = CrtMode(sx.stx_mode);
  buffer->st_nlink = static_cast<short>(sx.stx_nlink);
  buffer->st_rdev = static_cast<unsigned int>((sx.stx_rdev_major << 8) | sx.stx_rdev_minor);
  buffer->st_size = static_cast<long>(sx.stx_size);
  buffer->st_atim = ts(sx.stx_atime);
  buffer->st_mtim = ts(sx.stx_mtime);
  // The creation time: the birth time where the file system keeps one,
  // else the earlier of the modification and status-change times.
  if ((sx.stx_mask & STATX_BTIME) != 0 && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0)) {
    buffer->st_ctim = ts(sx.stx_btime);
  } else {
    const bool modFirst = sx.stx_mtime.tv_sec < sx.stx_ctime.tv_sec ||
                          (sx.stx_mtime.tv_sec == sx.stx_ctime.tv_sec && sx.stx_mtime.tv_nsec < sx.stx_ctime.tv_nsec);
    buffer->st_ctim = ts(modFirst ? sx.stx_mtime : sx.stx_ctime);
  }
  return 0;
}

int remove(const char* path) { return zrwin::_unlink(path); }

// As in the C runtime, only files are removed; a folder gives EACCES.
int _unlink(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  const std::string native = NativePath(path);
  if (IsDirectory(native)) {
    errno = EACCES;
    return -1;
  }
  return ::unlink(native.c_str());
}

int rename(const char* oldName, const char* newName) {
  if (oldName == nullptr || newName == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return ::rename(NativePath(oldName).c_str(), NativePath(newName).c_str());
}

}  // namespace zrwin
