/*
 * Holds an array of 32-bit integers, with a single integer in a member and other lengths in a heap
 * block. The stored size alone tells Get where the value lies, and Get demands exactly that size.
 */
#include "filelib/core/CZrInfoIntValue.h"

#include <cstring>
#include <new>

#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"

CZrInfoIntValue::~CZrInfoIntValue() { delete[] m_block; }

IPlavexError* CZrInfoIntValue::Get(uint32_t type, uint32_t size, void* buffer) const {
  if (type != kZrTypeInts || size != m_size) return Fail(zrerr::kBadArgument);
  if (size == 4) {
    std::memcpy(buffer, &m_inline, 4);
  } else if (size) {
    std::memcpy(buffer, m_block, size);
  }
  return nullptr;
}

IPlavexError* CZrInfoIntValue::Set(uint32_t type, uint32_t size, const void* data) {
  if (type != kZrTypeInts) return Fail(zrerr::kBadArgument);
  if (size == 4) {
    std::memcpy(&m_inline, data, 4);
    // The heap block is of no use once the value is inline.
    delete[] m_block;
    m_block = nullptr;
    m_blockSize = 0;
    m_size = 4;
    return nullptr;
  }
  // A block that is large enough is reused: 12 bytes followed by 8 keeps the 12-byte block and
  // sets m_size to 8.
  if (m_block && m_blockSize < size) {
    delete[] m_block;
    m_block = nullptr;
    m_blockSize = 0;
  }
  if (!m_block && size) {
    m_block = new (std::nothrow) uint8_t[size];
    if (!m_block) return Fail(zrerr::kOutOfMemory);
    m_blockSize = size;
  }
  if (size) std::memcpy(m_block, data, size);
  m_size = size;
  return nullptr;
}
