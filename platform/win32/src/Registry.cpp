// The registry values the library reads, taken from the environment so that
// a deployment and every test can set them:
//   HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion
//     "CommonFilesDir" (REG_SZ) from ZRFL_COMMON_FILES_DIR.
// An unset or empty variable is a missing value. Key and value names compare
// case-insensitively, as the registry's do.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Ascii.h"
#include "KernelObjects.h"
#include "zrwin/windows.h"

namespace {

using zrwin::detail::KernelObject;
using zrwin::detail::ObjectKind;

constexpr const char* kCurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";

struct RegistryValue {
  const char* name;
  const char* environmentVariable;
};

constexpr RegistryValue kCurrentVersionValues[] = {
    {"CommonFilesDir", "ZRFL_COMMON_FILES_DIR"},
};

// The one key that has values.
class KeyObject : public KernelObject {
 public:
  KeyObject() : KernelObject(ObjectKind::RegKey) {}
};

}  // namespace

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  const char* sub = lpSubKey != nullptr ? lpSubKey : "";
  bool found = false;
  if (hKey == HKEY_LOCAL_MACHINE) {
    found = zrwin::detail::CompareNoCase(sub, kCurrentVersionKey) == 0;
  } else if (zrwin::detail::FindHandle(hKey, ObjectKind::RegKey)) {
    found = *sub == '\0';  // the key itself; it has no sub-keys
  } else {
    return ERROR_INVALID_HANDLE;
  }
  if (!found) return ERROR_FILE_NOT_FOUND;
  std::shared_ptr<KeyObject> key;
  try {
    key = std::make_shared<KeyObject>();
  } catch (...) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  HANDLE h = zrwin::detail::AddHandle(key);
  if (h == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  *phkResult = static_cast<HKEY>(h);
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData) {
  if (!zrwin::detail::FindHandle(hKey, ObjectKind::RegKey)) return ERROR_INVALID_HANDLE;
  if (lpData != nullptr && lpcbData == nullptr) return ERROR_INVALID_PARAMETER;
  const char* name = lpValueName != nullptr ? lpValueName : "";
  const char* text = nullptr;
  for (const RegistryValue& v : kCurrentVersionValues) {
    if (zrwin::detail::CompareNoCase(name, v.name) == 0) {
      text = std::getenv(v.environmentVariable);
      break;
    }
  }
  if (text == nullptr || *text == '\0') return ERROR_FILE_NOT_FOUND;
  const size_t needed = std::strlen(text) + 1;
  if (needed > 0xFFFFFFFFu) return ERROR_MORE_DATA;
  if (lpType != nullptr) *lpType = REG_SZ;
  if (lpData == nullptr) {
    if (lpcbData != nullptr) *lpcbData = static_cast<DWORD>(needed);
    return ERROR_SUCCESS;
  }
  if (*lpcbData < needed) {
    *lpcbData = static_cast<DWORD>(needed);
    return ERROR_MORE_DATA;
  }
  std::memcpy(lpData, text, needed);
  *lpcbData = static_cast<DWORD>(needed);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY hKey) {
  // The predefined keys are never opened and need no closing.
  if (hKey == HKEY_LOCAL_MACHINE || hKey == HKEY_CURRENT_USER || hKey == HKEY_CLASSES_ROOT || hKey == HKEY_USERS)
    return ERROR_SUCCESS;
  return zrwin::detail::RemoveHandle(hKey, ObjectKind::RegKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
