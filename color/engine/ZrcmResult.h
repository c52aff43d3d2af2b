// Result codes of the colour engine: every engine function returns one.
#pragma once
#include <cstdint>

enum ZrcmResult : int32_t {
  kZrcmOk = 0,
  kZrcmBadArgument = 1,     // null handle or pointer, value out of range
  kZrcmOutOfMemory = 2,
  kZrcmBadProfile = 9,      // bad or unsupported profile or profile combination
  kZrcmTagAbsent = 10,      // a required tag is absent
  kZrcmFileError = 11,      // a profile file could not be opened or read
};
