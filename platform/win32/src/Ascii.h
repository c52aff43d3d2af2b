// Locale-independent ASCII case folding, as file-name comparison needs it.
#pragma once

namespace zrwin {
namespace detail {

inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// <0, 0 or >0 as strcmp, comparing case-insensitively.
inline int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char ca = static_cast<unsigned char>(FoldAscii(*a));
    const unsigned char cb = static_cast<unsigned char>(FoldAscii(*b));
    if (ca != cb || ca == 0) return static_cast<int>(ca) - static_cast<int>(cb);
  }
}

}  // namespace detail
}  // namespace zrwin
