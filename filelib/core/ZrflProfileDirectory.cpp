#include "filelib/core/ZrflProfileDirectory.h"

#include <cstring>
#include <vector>

#include "filelib/core/CZrString.h"
#include "zrwin/windows.h"

namespace {

const char kProfileSubfolder[] = "Zerin\\Profiles\\";

}  // namespace

bool ZrflGetProfileDirectory(char* buffer, uint32_t size) {
  if (!buffer || size == 0) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  char value[MAX_PATH];
  DWORD type = 0;
  DWORD bytes = sizeof value;
  LSTATUS status = RegQueryValueExA(key, "CommonFilesDir", nullptr, &type,
                                    reinterpret_cast<LPBYTE>(value), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  size_t length = strnlen(value, bytes < sizeof value ? bytes : sizeof value);
  // No terminator within the buffer, or an empty value: no folder.
  if (length == sizeof value || length == 0) return false;
  bool hasSeparator = value[length - 1] == '\\' || value[length - 1] == '/';
  size_t total = length + (hasSeparator ? 0 : 1) + (sizeof kProfileSubfolder - 1);
  if (total + 1 > size) return false;
  std::memcpy(buffer, value, length);
  if (!hasSeparator) buffer[length++] = '\\';
  std::memcpy(buffer + length, kProfileSubfolder, sizeof kProfileSubfolder);
  return true;
}

bool ZrflGetProfilePath(const char* fileName, char* buffer, uint32_t size) {
  if (!fileName || !ZrflGetProfileDirectory(buffer, size)) return false;
  const size_t folder = std::strlen(buffer);
  const size_t name = std::strlen(fileName);
  if (folder + name + 1 > size) return false;
  std::memcpy(buffer + folder, fileName, name + 1);
  return true;
}

void GetProfileFolder(CZrString& folder) {
  std::vector<char> value;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_QUERY_VALUE,
                    &key) == ERROR_SUCCESS) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExA(key, "CommonFilesDir", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0) {
      value.resize(bytes + 1, '\0');
      DWORD got = bytes;
      if (RegQueryValueExA(key, "CommonFilesDir", nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &got) !=
          ERROR_SUCCESS)
        value.clear();
    }
    RegCloseKey(key);
  }
  const char* text = value.empty() ? "" : value.data();
  folder.Assign(text);
  const size_t length = std::strlen(text);
  if (length == 0 || (text[length - 1] != '\\' && text[length - 1] != '/')) folder.Append("\\");
  folder.Append(kProfileSubfolder);
}
