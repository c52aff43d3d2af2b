/*
 * Provides 16-byte-aligned memory on top of malloc by aligning inside a larger block and storing
 * the block's start just before the data, where Release finds it.
 */
#include "devfilters/dust/CDustAlignedBuffer.h"

#include <cstdlib>
#include <cstring>

bool CDustAlignedBuffer::Resize(int64_t n) {
  if (n < 0) return false;
  // Shrinking keeps block and contents; growing discards the contents.
  if (m_data && n <= m_capacity) {
    m_size = n;
    return true;
  }
  Release();
  // The stored start and the alignment slack: 4 + 15 bytes on i386.
  const int64_t slack = static_cast<int64_t>(sizeof(uint8_t*)) + 15;
  if (n > 0x7FFFFFFF - slack) return false;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n + slack)));
  if (!block) return false;
  // With 4-byte pointers a block at 0x1009 gives 0x101C, rounded down to 0x1010, which leaves room
  // for the stored pointer at 0x100C.
  uintptr_t at = (reinterpret_cast<uintptr_t>(block) + sizeof(uint8_t*) + 15) & ~static_cast<uintptr_t>(15);
  m_data = reinterpret_cast<uint8_t*>(at);
  std::memcpy(m_data - sizeof(uint8_t*), &block, sizeof(uint8_t*));
  m_capacity = n;
  m_size = n;
  return true;
}

void CDustAlignedBuffer::Release() {
  if (m_data) {
    uint8_t* block = nullptr;
    std::memcpy(&block, m_data - sizeof(uint8_t*), sizeof(uint8_t*));
    std::free(block);
  }
  m_data = nullptr;
  m_capacity = 0;
  m_size = 0;
}
