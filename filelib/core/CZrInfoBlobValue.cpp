/*
 * Stores one value as a heap block with a used size and a capacity, and hands it back only under
 * its own type. Set settles the type and then passes the bytes to StoreBytes; Get checks the type
 * and leaves the copy to CopyBytes.
 */
#include "filelib/core/CZrInfoBlobValue.h"

#include <cstring>
#include <new>

#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"

CZrInfoBlobValue::~CZrInfoBlobValue() { delete[] m_block; }

IPlavexError* CZrInfoBlobValue::CopyBytes(uint32_t size, void* buffer) const {
  if (size < m_size) return Fail(zrerr::kBadArgument);
  if (m_size) std::memcpy(buffer, m_block, m_size);
  return nullptr;
}

IPlavexError* CZrInfoBlobValue::StoreBytes(uint32_t size, const void* data) {
  if (size == 0) return nullptr;
  // The block only grows: 100 bytes followed by 40 keeps the capacity at 100 and sets the size to
  // 40.
  if (size > m_capacity) {
    delete[] m_block;
    m_block = nullptr;
    m_capacity = 0;
    // Cleared before the allocation, so a failure leaves a valid empty holder.
    m_size = 0;
    m_block = new (std::nothrow) uint8_t[size];
    if (!m_block) return Fail(zrerr::kOutOfMemory);
    m_capacity = size;
  }
  std::memcpy(m_block, data, size);
  m_size = size;
  return nullptr;
}

IPlavexError* CZrInfoBlobValue::Get(uint32_t type, uint32_t size, void* buffer) const {
  if (type != m_type) return Fail(zrerr::kBadArgument);
  return CopyBytes(size, buffer);
}

IPlavexError* CZrInfoBlobValue::Set(uint32_t type, uint32_t size, const void* data) {
  if (m_type == kZrTypeUserComment) {
    if (type == kZrTypeUserComment) return Fail(zrerr::kBadArgument);
    m_type = type;
  } else if (type != m_type) {
    return Fail(zrerr::kBadArgument);
  }
  return StoreBytes(size, data);
}
