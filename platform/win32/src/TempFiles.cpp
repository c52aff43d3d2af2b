// The temporary folder and temporary file names.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KernelObjects.h"
#include "zrwin/windows.h"
#include "zrwin/zrpath.h"

namespace {

std::atomic<uint32_t> g_tempCounter{0};

}  // namespace

// $TMPDIR, else /tmp, with a trailing separator.
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = (dir != nullptr && *dir != '\0') ? dir : "/tmp";
  if (path.back() != '/' && path.back() != '\\') path += '/';
  const DWORD length = static_cast<DWORD>(path.size());
  if (lpBuffer == nullptr || nBufferLength <= length) return length + 1;
  std::memcpy(lpBuffer, path.c_str(), path.size() + 1);
  return length;
}

// The name is the folder, a separator where it lacks one, up to three
// characters of the prefix, a hexadecimal number and ".tmp". A non-zero
// unique number is used as given (its low 16 bits, as the system does) and
// nothing is created. With 0 the number is made of the process id and a
// per-process counter, so that the name is unique to the process and the
// call, and the file is created empty; a name that exists already is skipped.
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (lpPathName == nullptr || lpTempFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string base(lpPathName);
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  if (lpPrefixString != nullptr) base.append(lpPrefixString, strnlen(lpPrefixString, 3));

  char number[24];
  if (uUnique != 0) {
    std::snprintf(number, sizeof number, "%X", uUnique & 0xFFFFu);
    const std::string name = base + number + ".tmp";
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
    return uUnique;
  }

  const unsigned pid = static_cast<unsigned>(::getpid());
  for (int attempt = 0; attempt < 65536; ++attempt) {
    uint32_t n = ++g_tempCounter;
    if (n == 0) n = ++g_tempCounter;
    std::snprintf(number, sizeof number, "%X%04X", pid, n);
    const std::string name = base + number + ".tmp";
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    const int fd = ::open(zrwin::NativePath(name.c_str()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    if (errno != EEXIST) {
      zrwin::detail::SetLastErrorFromErrno();
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
