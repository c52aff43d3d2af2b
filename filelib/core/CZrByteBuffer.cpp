/*
 * Grows a zero-filled block by moving it, so pointers returned by earlier Append calls, and
 * GetData's result, hold only until the next growth or Free.
 */
#include "filelib/core/CZrByteBuffer.h"

#include <cstdlib>
#include <cstring>

uint8_t* CZrByteBuffer::Append(uint32_t n) {
  uint64_t need = static_cast<uint64_t>(m_used) + n;
  if (need > 0xFFFFFFFFu) return nullptr;
  if (!m_data) {
    uint32_t cap = n > 512 ? n : 512;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(cap));
    if (!block) return nullptr;
    m_data = block;
    m_capacity = cap;
    m_used = 0;
  } else if (need > m_capacity) {
    // Grows with slack: with 500 of 512 bytes used, a request for 20 gives a capacity of 1012.
    uint64_t cap = static_cast<uint64_t>(m_used) + (n > 512 ? n : 512);
    // Near 4 GiB the slack is dropped; need itself was checked above and fits.
    if (cap > 0xFFFFFFFFu) cap = need;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(cap)));
    if (!block) return nullptr;
    std::memcpy(block, m_data, m_used);
    std::free(m_data);
    m_data = block;
    m_capacity = static_cast<uint32_t>(cap);
  }
  uint8_t* out = m_data + m_used;
  // Reserved bytes never carry heap content into a written file.
  if (n) std::memset(out, 0, n);
  m_used += n;
  m_write = m_data + m_used;
  return out;
}

void CZrByteBuffer::Free() {
  std::free(m_data);
  m_data = nullptr;
  m_write = nullptr;
  m_capacity = 0;
  m_used = 0;
}
