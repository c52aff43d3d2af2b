// Opening a path as a file: a Windows path names a file or a folder, while
// here it may name a FIFO, a device or a socket, whose open or reads can
// wait for ever. Every file open of the stand-in goes through this.
#pragma once
#include <sys/types.h>

#include <string>

namespace zrwin {
namespace detail {

// open(path, flags, mode) for a regular file only. The open does not wait
// (O_NONBLOCK, taken off again once the file is known to be regular), and
// anything else, found before the open or by the opened descriptor, is
// refused with EACCES without being read. existed, when given, tells whether
// the path named something before the call. Returns the descriptor, or -1
// with errno set.
int OpenRegularFile(const std::string& path, int flags, mode_t mode, bool* existed = nullptr);

}  // namespace detail
}  // namespace zrwin
