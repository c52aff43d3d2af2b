/*
 * Keeps a run's bytes within its grant: Allocate first releases the buffer's old memory, then
 * checks the limit and counts the new bytes, which Free subtracts again.
 */
#include "TravMemory.h"

#include <cstring>

namespace trav {

long Memory::Allocate(Buffer& buffer, uint64_t bytes, void** errorOut) {
  Free(buffer);
  if (!m_allocate || !m_free) {
    *errorOut = const_cast<char*>("no memory callbacks");
    return kMessage;
  }
  if (bytes == 0) return kOk;
  // Added in 64 bits, so the sum cannot wrap: with 100 granted and 60 held, 40 more pass and 41
  // fail.
  if (bytes > m_grant || m_held + bytes > m_grant) {
    *errorOut = const_cast<char*>("memory grant exceeded");
    return kMessage;
  }
  void* p = nullptr;
  if (void* err = m_allocate(&p, static_cast<uint32_t>(bytes))) {
    *errorOut = err;
    return kCallbackFailed;
  }
  if (!p) {
    *errorOut = const_cast<char*>("allocation failed");
    return kMessage;
  }
  std::memset(p, 0, static_cast<size_t>(bytes));
  buffer.data = p;
  buffer.size = static_cast<uint32_t>(bytes);
  m_held += buffer.size;
  return kOk;
}

void Memory::Free(Buffer& buffer) {
  if (!buffer.data) return;
  if (m_free) m_free(buffer.data);
  m_held -= buffer.size;
  buffer.data = nullptr;
  buffer.size = 0;
}

}  // namespace trav
