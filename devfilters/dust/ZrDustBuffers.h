// Work buffers of the dust passes, sized in 64 bits: a size that a 32-bit
// process cannot hold, or memory that cannot be had, is error 1005 before
// anything is allocated.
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

}  // namespace zrdust
