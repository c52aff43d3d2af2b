/*
 * Raw memory copies without byte-order conversion; a count of zero or less copies nothing and
 * still returns 1.
 */
#include "develop/IZrState.h"

#include <cstring>

int CopyStateBytes(const void* source, void* destination, int32_t count) {
  if (count > 0) std::memmove(destination, source, (size_t)count);
  return 1;
}

// Unlike in CopyStateBytes, the two areas must not overlap.
void CopyStateField(const void* source, void* destination, int32_t width) {
  if (width == 1 || width == 2 || width == 4 || width == 8) std::memcpy(destination, source, (size_t)width);
}
