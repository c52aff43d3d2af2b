// File times as the system reports them.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <ctime>

#include "zrwin/windows.h"

namespace zrwin {
namespace detail {

inline FILETIME ToFileTime(const struct timespec& ts) {
  // 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
  const int64_t kEpochDelta = 116444736000000000LL;
  const int64_t t = static_cast<int64_t>(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100 + kEpochDelta;
  const uint64_t u = t < 0 ? 0 : static_cast<uint64_t>(t);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(u);
  ft.dwHighDateTime = static_cast<DWORD>(u >> 32);
  return ft;
}

// The creation time: the earlier of the modification and status-change
// times, which POSIX keeps.
inline FILETIME CreationTimeOf(const struct stat& st) {
  return ToFileTime(st.st_mtim.tv_sec < st.st_ctim.tv_sec ? st.st_mtim : st.st_ctim);
}

}  // namespace detail
}  // namespace zrwin
