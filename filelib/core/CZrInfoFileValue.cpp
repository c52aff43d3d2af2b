/*
 * Holds either profile bytes, kept in the inherited block, or a file name, kept in a fixed path
 * record. Set switches m_type to the kind it receives, and GetSize and Get then follow that type.
 */
#include "filelib/core/CZrInfoFileValue.h"

#include <cstring>

#include "filelib/core/ZrInfoTypes.h"
#include "framework/base/ZrErrorCodes.h"

CZrInfoFileValue::CZrInfoFileValue(uint32_t key, uint32_t type) : CZrInfoBlobValue(key, type) {
  std::memset(m_path, 0, sizeof m_path);
}

uint32_t CZrInfoFileValue::GetSize() const {
  // The length leaves out the NUL: a name set with 6 bytes, "a.icc" and its NUL, reports 5. A Get
  // with exactly 5 bytes therefore returns no terminator.
  if (m_type == kZrTypeFileName) return static_cast<uint32_t>(strnlen(m_path, sizeof m_path));
  return m_size;
}

IPlavexError* CZrInfoFileValue::Get(uint32_t type, uint32_t size, void* buffer) const {
  if (type != m_type || size < GetSize()) return Fail(zrerr::kBadArgument);
  if (type == kZrTypeBytes) return CopyBytes(size, buffer);
  // The path record holds 260 bytes; a larger buffer receives all of them.
  std::memcpy(buffer, m_path, size < sizeof m_path ? size : sizeof m_path);
  return nullptr;
}

IPlavexError* CZrInfoFileValue::Set(uint32_t type, uint32_t size, const void* data) {
  if (type != kZrTypeBytes && type != kZrTypeFileName) return Fail(zrerr::kBadArgument);
  if (type == kZrTypeFileName) {
    // The name and its NUL must fit the path record.
    if (size > sizeof m_path || size == 0 || !std::memchr(data, 0, size)) {
      return Fail(zrerr::kBadArgument);
    }
    m_type = type;
    // Clears the rest of a longer earlier name, which Get would otherwise copy out behind the new
    // one.
    std::memset(m_path, 0, sizeof m_path);
    std::memcpy(m_path, data, size);
    return nullptr;
  }
  m_type = type;
  return StoreBytes(size, data);
}
