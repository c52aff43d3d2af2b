// Handle table and error state shared by the services of the stand-in.
#pragma once
#include <memory>

#include "zrwin/windows.h"

namespace zrwin {
namespace detail {

enum class ObjectKind { Mutex, File, Mapping, Find, RegKey };

// An object behind a handle. Its destructor releases what it holds.
class KernelObject {
 public:
  explicit KernelObject(ObjectKind kind) : m_kind(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  ObjectKind Kind() const { return m_kind; }

 private:
  ObjectKind m_kind;
};

// Enters an object into the table and returns its new handle (never null
// nor INVALID_HANDLE_VALUE); null when memory runs out.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object of a handle if it is open and of that kind, else null (the
// last error is then ERROR_INVALID_HANDLE). The caller's reference keeps the
// object alive while another thread closes the handle.
std::shared_ptr<KernelObject> FindHandle(HANDLE handle, ObjectKind kind);
// Removes a handle of that kind from the table; false when there is none.
bool RemoveHandle(HANDLE handle, ObjectKind kind);

template <typename T>
std::shared_ptr<T> FindObject(HANDLE handle, ObjectKind kind) {
  return std::static_pointer_cast<T>(FindHandle(handle, kind));
}

// The Win32 error code for an errno value.
DWORD ErrorFromErrno(int err);
// SetLastError(ErrorFromErrno(errno)).
void SetLastErrorFromErrno();

}  // namespace detail
}  // namespace zrwin
