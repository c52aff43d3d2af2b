// The default ICC profile of a file: the profile folder's standard profile
// for the camera's colour mode, answered as property 34675.
#pragma once
#include <cstdint>

#include "filelib/core/ZrflResult.h"

class IZrImageInfo;

class CZrDefaultIccProfile {
 public:
  // The file name of the standard profile of a colour mode (after the
  // exposure settings' override: 0 none, 1 to 4) for a camera model code.
  static const char* ProfileName(uint32_t storedMode, uint32_t overrideMode, uint32_t modelCode);
  // Words 5 and 6 of a command-82 block: the profile's size, and with a
  // buffer its bytes. 9 without a profile folder or readable file, 4 for an
  // unknown model or a film scanner, and for a buffer smaller than the
  // profile (word 5 then gives the size), 8 on a short read.
  static ZrflResult Answer(const IZrImageInfo* store, uint32_t overrideMode, uint32_t* block);
};
