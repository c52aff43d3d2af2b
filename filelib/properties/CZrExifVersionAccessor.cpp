#include "filelib/properties/CZrExifVersionAccessor.h"

#include <cstring>

ZrflResult CZrExifVersionAccessor::Get(uint32_t* block) {
  uint32_t capacity = block[kPropWordSize];
  ZrflResult r = GenericGet(block);
  uint8_t* buffer = BufferOf(block);
  if (r != kZrflOk || !buffer) return r;
  uint32_t size = block[kPropWordSize];
  if (size > 4) return kZrflOk;  // the generic reading filled the buffer
  if (capacity < size) return kZrflBadParameter;
  std::memcpy(buffer, &block[kPropWordValue], size);
  return kZrflOk;
}

ZrflResult CZrExifVersionAccessor::Set(uint32_t*) { return kZrflUnsupported; }
