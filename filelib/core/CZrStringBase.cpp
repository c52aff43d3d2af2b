#include "filelib/core/CZrStringBase.h"

#include <cstring>

uint32_t CZrStringBase::GetLength() const {
  uint32_t capacity = GetCapacity();
  const char* buffer = GetBuffer();
  if (capacity == 0 || !buffer) return 0;
  const void* nul = std::memchr(buffer, 0, capacity);
  return nul ? static_cast<uint32_t>(static_cast<const char*>(nul) - buffer) : 0;
}
