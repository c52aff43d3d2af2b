// The registry values the library reads, taken from the environment so that
// a deployment and every test can set them:
//   HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion
//     "CommonFilesDir" (REG_SZ) from ZRFL_COMMON_FILES_DIR; an unset or
//     empty variable is a missing value.
//   HKEY_LOCAL_MACHINE\Software\Zerin\File Library
//     "RawTableKey" (REG_BINARY, 32 bytes) from ZRFL_RAW_TABLE_KEY, written
//     as 64 hexadecimal digits; unset or empty it is the value the library
//     installs; any other text is a missing value.
// Key and value names compare case-insensitively, as the registry's do.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Ascii.h"
#include "KernelObjects.h"
#include "zrwin/windows.h"

namespace {

using zrwin::detail::KernelObject;
using zrwin::detail::ObjectKind;

// The installed value of RawTableKey: the sequence that unscrambles the
// Huffman table specification of compressed raw strips.
constexpr BYTE kInstalledRawTableKey[32] = {
    0x5A, 0xC3, 0x17, 0x9E, 0x2B, 0xF0, 0x64, 0x81, 0xD9, 0x3C, 0xA7, 0x46, 0x0E, 0x95, 0x72, 0xEB,
    0x38, 0x6D, 0xC1, 0x0A, 0xB4, 0x59, 0xE6, 0x23, 0x8F, 0x70, 0x1D, 0xCA, 0x47, 0xB2, 0x9B, 0x04,
};

struct RegistryValue {
  const char* name;
  const char* environmentVariable;
  DWORD type;                 // REG_SZ or REG_BINARY (hexadecimal digits in the variable)
  DWORD binaryLength;         // bytes of a REG_BINARY value
  const BYTE* installed;      // value when the variable is unset, or null
};

struct RegistryKey {
  const char* path;
  const RegistryValue* values;
  size_t count;
};

constexpr RegistryValue kCurrentVersionValues[] = {
    {"CommonFilesDir", "ZRFL_COMMON_FILES_DIR", REG_SZ, 0, nullptr},
};
constexpr RegistryValue kFileLibraryValues[] = {
    {"RawTableKey", "ZRFL_RAW_TABLE_KEY", REG_BINARY, 32, kInstalledRawTableKey},
};
constexpr RegistryKey kKeys[] = {
    {"Software\\Microsoft\\Windows\\CurrentVersion", kCurrentVersionValues, 1},
    {"Software\\Zerin\\File Library", kFileLibraryValues, 1},
};

// An open key: which of the keys above.
class KeyObject : public KernelObject {
 public:
  explicit KeyObject(const RegistryKey* k) : KernelObject(ObjectKind::RegKey), key(k) {}
  const RegistryKey* key;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of value v: false when it has none.
bool ValueBytes(const RegistryValue& v, BYTE* binary, const BYTE** data, size_t* size) {
  const char* text = std::getenv(v.environmentVariable);
  const bool unset = text == nullptr || *text == '\0';
  if (v.type == REG_SZ) {
    if (unset) return false;
    *data = reinterpret_cast<const BYTE*>(text);
    *size = std::strlen(text) + 1;
    return true;
  }
  if (unset) {
    if (!v.installed) return false;
    *data = v.installed;
    *size = v.binaryLength;
    return true;
  }
  if (std::strlen(text) != 2 * static_cast<size_t>(v.binaryLength)) return false;
  for (DWORD i = 0; i < v.binaryLength; ++i) {
    const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    binary[i] = static_cast<BYTE>(hi * 16 + lo);
  }
  *data = binary;
  *size = v.binaryLength;
  return true;
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  const char* sub = lpSubKey != nullptr ? lpSubKey : "";
  const RegistryKey* found = nullptr;
  if (hKey == HKEY_LOCAL_MACHINE) {
    for (const RegistryKey& k : kKeys) {
      if (zrwin::detail::CompareNoCase(sub, k.path) == 0) found = &k;
    }
  } else if (auto open = zrwin::detail::FindHandle(hKey, ObjectKind::RegKey)) {
    // The key itself; keys have no sub-keys.
    if (*sub == '\0') found = static_cast<const KeyObject*>(open.get())->key;
  } else {
    return ERROR_INVALID_HANDLE;
  }
  if (!found) return ERROR_FILE_NOT_FOUND;
  std::shared_ptr<KeyObject> key;
  try {
    key = std::make_shared<KeyObject>(found);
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
  auto open = zrwin::detail::FindHandle(hKey, ObjectKind::RegKey);
  if (!open) return ERROR_INVALID_HANDLE;
  if (lpData != nullptr && lpcbData == nullptr) return ERROR_INVALID_PARAMETER;
  const RegistryKey* key = static_cast<const KeyObject*>(open.get())->key;
  const char* name = lpValueName != nullptr ? lpValueName : "";
  const RegistryValue* value = nullptr;
  for (size_t i = 0; i < key->count; ++i) {
    if (zrwin::detail::CompareNoCase(name, key->values[i].name) == 0) value = &key->values[i];
  }
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;
  BYTE binary[64];
  const BYTE* text = nullptr;
  size_t needed = 0;
  if (value->binaryLength > sizeof binary || !ValueBytes(*value, binary, &text, &needed)) {
    return ERROR_FILE_NOT_FOUND;
  }
  if (needed > 0xFFFFFFFFu) return ERROR_MORE_DATA;
  if (lpType != nullptr) *lpType = value->type;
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
