/*
 * Holds a byte array that is replaced whole; the destructor frees it.
 */
#include "filelib/core/CZrByteBlock.h"

#include <cstring>
#include <new>

CZrByteBlock::~CZrByteBlock() { delete[] m_data; }

bool CZrByteBlock::Set(const uint8_t* data, uint32_t size) {
  // The old bytes go before the copy is made, so data must not point into this block.
  delete[] m_data;
  m_data = nullptr;
  m_size = 0;
  if (size == 0) return true;
  uint8_t* block = new (std::nothrow) uint8_t[size];
  if (!block) return false;
  if (data) {
    std::memcpy(block, data, size);
  } else {
    std::memset(block, 0, size);
  }
  m_data = block;
  m_size = size;
  return true;
}
