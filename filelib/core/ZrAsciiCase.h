// Case folding of the ASCII letters only, as the C locale folds them,
// whatever locale the host has set: model names and other texts of the file
// formats compare the same under every host locale (a Turkish locale, for
// one, folds 'I' and 'i' apart).
#pragma once

inline unsigned char ZrAsciiUpper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// Whether two NUL-terminated texts are equal with ASCII letters folded.
inline bool ZrEqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char x = ZrAsciiUpper(static_cast<unsigned char>(*a));
    if (x != ZrAsciiUpper(static_cast<unsigned char>(*b))) return false;
    if (x == 0) return true;
  }
}

// Whether text starts with prefix, ASCII letters folded.
inline bool ZrStartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (ZrAsciiUpper(static_cast<unsigned char>(*text)) != ZrAsciiUpper(static_cast<unsigned char>(*prefix)))
      return false;
  }
  return true;
}
