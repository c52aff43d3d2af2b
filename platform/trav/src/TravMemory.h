// Run memory of a TRAV object: every buffer comes from the caller's
// allocate callback and goes back through its free callback, and the bytes
// held never exceed the grant of the memory-limit callback.
#pragma once
#include <cstdint>

#include "trav/TRAV.h"

namespace trav {

struct Buffer {
  void* data = nullptr;
  uint32_t size = 0;
  template <class T>
  T* As() const {
    return static_cast<T*>(data);
  }
};

class Memory {
 public:
  void Bind(AllocateFn allocate, FreeFn free) {
    m_allocate = allocate;
    m_free = free;
  }
  void SetGrant(uint32_t grant) { m_grant = grant; }
  uint32_t GetGrant() const { return m_grant; }
  uint32_t GetHeld() const { return m_held; }

  // Fills buffer with bytes zeroed bytes; a status (the callback's error in
  // *errorOut for -16, a text for -19).
  long Allocate(Buffer& buffer, uint64_t bytes, void** errorOut);
  void Free(Buffer& buffer);

 private:
  AllocateFn m_allocate = nullptr;
  FreeFn m_free = nullptr;
  uint32_t m_grant = 0;
  uint32_t m_held = 0;
};

}  // namespace trav
