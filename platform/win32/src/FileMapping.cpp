// Read-only file mapping: views are copies of the file's bytes.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "FileObjects.h"
#include "zrwin/windows.h"

using zrwin::detail::FileObject;
using zrwin::detail::MappingObject;
using zrwin::detail::ObjectKind;

namespace {

// Views by base address, with their lengths for munmap.
struct ViewTable {
  std::mutex lock;
  std::map<uintptr_t, size_t> views;
};

ViewTable& Views() {
  static ViewTable* table = new ViewTable;  // outlives static destructors
  return *table;
}

// Offsets of views are multiples of the system's allocation granularity.
constexpr uint64_t kAllocationGranularity = 65536;

// A view is a copy of the file's bytes, read when it is made, in memory of
// its own: a file mapped here could be cut short or fail to read under the
// view (the system forbids the first and this one cannot), and an access to
// such a page would end the process. The copy is read-only, as a view is.
// Null, with the last error set, when the bytes cannot all be read.
void* ReadView(int fd, uint64_t offset, size_t length) {
  void* view = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (view == MAP_FAILED) {
    zrwin::detail::SetLastErrorFromErrno();
    return nullptr;
  }
  uint8_t* bytes = static_cast<uint8_t*>(view);
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) {
        zrwin::detail::SetLastErrorFromErrno();
      } else {
        SetLastError(ERROR_HANDLE_EOF);  // the file became shorter than the mapping
      }
      ::munmap(view, length);
      return nullptr;
    }
    done += static_cast<size_t>(n);
  }
  ::mprotect(view, length, PROT_READ);
  return view;
}

}  // namespace

HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName) {
  // Only unnamed read-only mappings of files are provided.
  if (flProtect != PAGE_READONLY || lpName != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto file = zrwin::detail::FindObject<FileObject>(hFile, ObjectKind::File);
  if (!file) return nullptr;
  if (!file->Readable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  if (::fstat(file->Fd(), &st) != 0) {
    zrwin::detail::SetLastErrorFromErrno();
    return nullptr;
  }
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  const uint64_t asked = (static_cast<uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  const uint64_t size = asked == 0 ? fileSize : asked;
  // An empty file cannot be mapped; a read-only mapping cannot grow the file.
  if (size == 0) {
    SetLastError(ERROR_FILE_INVALID);
    return nullptr;
  }
  if (size > fileSize) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const int fd = ::fcntl(file->Fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    zrwin::detail::SetLastErrorFromErrno();
    return nullptr;
  }
  std::shared_ptr<MappingObject> mapping;
  try {
    mapping = std::make_shared<MappingObject>(fd, size);
  } catch (...) {
    ::close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE h = zrwin::detail::AddHandle(mapping);
  if (h != nullptr) SetLastError(ERROR_SUCCESS);
  return h;
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  auto mapping = zrwin::detail::FindObject<MappingObject>(hFileMappingObject, ObjectKind::Mapping);
  if (!mapping) return nullptr;
  if (dwDesiredAccess != FILE_MAP_READ) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const uint64_t offset = (static_cast<uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  if (offset % kAllocationGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  if (offset >= mapping->Size()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const uint64_t length = dwNumberOfBytesToMap == 0 ? mapping->Size() - offset : dwNumberOfBytesToMap;
  if (length > mapping->Size() - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (length > static_cast<uint64_t>(SIZE_MAX)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* view = ReadView(mapping->Fd(), offset, static_cast<size_t>(length));
  if (view == nullptr) return nullptr;
  ViewTable& t = Views();
  try {
    std::lock_guard<std::mutex> guard(t.lock);
    t.views[reinterpret_cast<uintptr_t>(view)] = static_cast<size_t>(length);
  } catch (...) {
    ::munmap(view, static_cast<size_t>(length));
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return view;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  size_t length = 0;
  ViewTable& t = Views();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.views.find(reinterpret_cast<uintptr_t>(lpBaseAddress));
    if (it == t.views.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    length = it->second;
    t.views.erase(it);
  }
  ::munmap(const_cast<void*>(lpBaseAddress), length);
  return TRUE;
}
