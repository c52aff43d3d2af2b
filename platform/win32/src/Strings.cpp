// The string functions of the system. Comparisons are by byte value, the
// case-insensitive one folding ASCII letters only. Null strings count as
// empty, as the system treats them.
#include <cstring>

#include "Ascii.h"
#include "zrwin/windows.h"

namespace {
const char* OrEmpty(const char* s) { return s != nullptr ? s : ""; }
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
}  // namespace

int lstrlenA(LPCSTR lpString) { return lpString != nullptr ? static_cast<int>(std::strlen(lpString)) : 0; }

int lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
  return Sign(std::strcmp(OrEmpty(lpString1), OrEmpty(lpString2)));
}

int lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  return Sign(zrwin::detail::CompareNoCase(OrEmpty(lpString1), OrEmpty(lpString2)));
}

LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
  if (lpString1 == nullptr) return nullptr;
  std::strcpy(lpString1, OrEmpty(lpString2));
  return lpString1;
}

// Copies at most iMaxLength - 1 characters and always terminates.
LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
  if (lpString1 == nullptr || iMaxLength <= 0) return lpString1;
  const char* src = OrEmpty(lpString2);
  int i = 0;
  for (; i < iMaxLength - 1 && src[i] != '\0'; ++i) lpString1[i] = src[i];
  lpString1[i] = '\0';
  return lpString1;
}

LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
  if (lpString1 == nullptr) return nullptr;
  std::strcat(lpString1, OrEmpty(lpString2));
  return lpString1;
}
