// Handle table, CloseHandle and the per-thread last error.
#include "KernelObjects.h"

#include <cerrno>
#include <mutex>
#include <new>
#include <unordered_map>


namespace zrwin {
namespace detail {
namespace {

thread_local DWORD t_lastError = 0;

struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  // Handle values are multiples of 4 from 0x1000 on, as the system's are;
  // a value is not reused until the counter wraps.
  uintptr_t next = 0x1000;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // outlives static destructors
  return *table;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  try {
    uintptr_t value;
    do {
      value = t.next;
      t.next += 4;
      if (t.next >= 0x7FFFFFF0u) t.next = 0x1000;
    } while (t.objects.count(value) != 0);
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

std::shared_ptr<KernelObject> FindHandle(HANDLE handle, ObjectKind kind) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end() || it->second->Kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

bool RemoveHandle(HANDLE handle, ObjectKind kind) {
  std::shared_ptr<KernelObject> object;  // released outside the table lock
  HandleTable& t = Table();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end() || it->second->Kind() != kind) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    object = std::move(it->second);
    t.objects.erase(it);
  }
  return true;
}

DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC: return ERROR_DISK_FULL;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL:
    case EOVERFLOW: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
  }
}

void SetLastErrorFromErrno() { SetLastError(ErrorFromErrno(errno)); }

}  // namespace detail
}  // namespace zrwin

using zrwin::detail::ObjectKind;

DWORD GetLastError() { return zrwin::detail::t_lastError; }
void SetLastError(DWORD dwErrCode) { zrwin::detail::t_lastError = dwErrCode; }

// Closes a mutex, file or mapping handle. Find handles close with FindClose,
// registry keys with RegCloseKey.
BOOL CloseHandle(HANDLE hObject) {
  for (ObjectKind kind : {ObjectKind::Mutex, ObjectKind::File, ObjectKind::Mapping}) {
    if (zrwin::detail::RemoveHandle(hObject, kind)) return TRUE;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
