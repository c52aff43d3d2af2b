// Storage policy of the library's 8-bit strings: the buffer management of a
// string goes through these operations.
#pragma once
#include <cstdint>

class CZrStringBase {
 public:
  virtual ~CZrStringBase() {}
  // Index of the first NUL within the capacity; 0 when there is none.
  virtual uint32_t GetLength() const;
  // New block of max(n, 4) bytes, made the buffer; the previous block is not freed.
  virtual char* Allocate(uint32_t n) = 0;
  virtual void Free(char* block) = 0;
  // Grows the buffer to at least n bytes, keeping all of its old bytes.
  virtual void Reserve(uint32_t n) = 0;
  virtual uint32_t GetCapacity() const = 0;
  virtual char* GetBuffer() const = 0;
  virtual int32_t MaxLength() const = 0;
};
