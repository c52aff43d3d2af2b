// Growable byte block in which directories and segments are assembled before
// they are written out.
#pragma once
#include <cstdint>

class CZrByteBuffer {
 public:
  CZrByteBuffer() = default;
  ~CZrByteBuffer() { Free(); }
  CZrByteBuffer(const CZrByteBuffer&) = delete;
  CZrByteBuffer& operator=(const CZrByteBuffer&) = delete;

  // Reserves n zero-filled bytes at the end and returns them; grows to
  // used + max(n, 512) when needed. Null (buffer unchanged) when memory runs
  // out or the size would pass 32 bits.
  uint8_t* Append(uint32_t n);
  // Frees the block and clears every field.
  void Free();

  uint8_t* GetData() const { return m_data; }
  uint8_t* GetWritePointer() const { return m_write; }
  uint32_t GetCapacity() const { return m_capacity; }
  uint32_t GetUsed() const { return m_used; }

 private:
  uint8_t* m_data = nullptr;
  uint8_t* m_write = nullptr;
  uint32_t m_capacity = 0;
  uint32_t m_used = 0;
};
