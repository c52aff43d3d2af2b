/*
 * Holds an array of doubles as raw bytes, which Set stores and Get returns through memcpy. The
 * block is reused while a new value fits its capacity, and a failed allocation leaves the holder
 * empty.
 */
#include "filelib/core/CZrInfoDoubleValue.h"

#include <cstring>
#include <new>

#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"

CZrInfoDoubleValue::~CZrInfoDoubleValue() { delete[] m_block; }

IPlavexError* CZrInfoDoubleValue::Get(uint32_t type, uint32_t size, void* buffer) const {
  if (type != kZrTypeDoubles || size != m_count * 8) return Fail(zrerr::kBadArgument);
  if (size) std::memcpy(buffer, m_block, size);
  return nullptr;
}

IPlavexError* CZrInfoDoubleValue::Set(uint32_t type, uint32_t size, const void* data) {
  if (type != kZrTypeDoubles) return Fail(zrerr::kBadArgument);
  if (size > m_capacity) {
    delete[] m_block;
    m_block = nullptr;
    m_capacity = 0;
    m_count = 0;
    m_block = new (std::nothrow) uint8_t[size];
    if (!m_block) return Fail(zrerr::kOutOfMemory);
    m_capacity = size;
  }
  // Counts whole doubles only: 24 bytes give 3, and 20 bytes give 2, so GetSize then reports 16.
  m_count = size / 8;
  if (size) std::memcpy(m_block, data, size);
  return nullptr;
}
