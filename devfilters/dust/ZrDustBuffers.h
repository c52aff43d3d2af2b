// Work buffers of the dust passes, sized in 64 bits: a size that a 32-bit
// process cannot hold, or memory that cannot be had, is error 1005 before
// anything is allocated. And the little-endian fields of the byte forms.
#pragma once
#include <cstdint>
#include <vector>

#include "devfilters/dust/ZrDustErrors.h"

namespace zrdust {

template <class T>
IPlavexError* SizeBuffer(std::vector<T>* v, int64_t n) {
  if (n < 0 || n > 0x7FFFFFFF / static_cast<int64_t>(sizeof(T))) return DUST_FAIL(zrerr::kOutOfMemory);
  try {
    v->assign(static_cast<size_t>(n), T());
  } catch (const std::exception&) {
    return DUST_FAIL(zrerr::kOutOfMemory);
  }
  return nullptr;
}

// The little-endian 32-bit field at offset of bytes of size, 0 when the
// bytes end before the field does.
inline uint32_t LoadField(const uint8_t* bytes, uint32_t size, uint32_t offset) {
  if (static_cast<uint64_t>(offset) + 4 > size) return 0;
  const uint8_t* p = bytes + offset;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace zrdust
