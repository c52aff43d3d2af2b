#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zrwin {
namespace detail {

namespace {

int CloseWith(int fd, int err) {
  ::close(fd);
  errno = err;
  return -1;
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags, mode_t mode, bool* existed) {
  struct stat st;
  const bool found = ::stat(path.c_str(), &st) == 0;
  if (existed != nullptr) *existed = found;
  // Refused before the open, which for a device may already act.
  if (found && !S_ISREG(st.st_mode)) {
    errno = EACCES;
    return -1;
  }
  // The path may have changed since: the opened descriptor decides.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) return CloseWith(fd, errno);
  if (!S_ISREG(st.st_mode)) return CloseWith(fd, EACCES);
  // A query-only (O_PATH) descriptor has no status flags to restore.
  if ((flags & (O_NONBLOCK | O_PATH)) == 0) {
    const int now = ::fcntl(fd, F_GETFL);
    if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) return CloseWith(fd, errno);
  }
  return fd;
}

}  // namespace detail
}  // namespace zrwin
