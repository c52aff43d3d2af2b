// A byte buffer aligned to 16 bytes that only grows: a resize beyond the
// capacity frees the old block and allocates n + 19 bytes, the data
// starting at the first 16-byte boundary at or after the block start + 4,
// with the block start kept in the 4 bytes before it.
#pragma once
#include <cstdint>

class CDustAlignedBuffer {
 public:
  CDustAlignedBuffer() = default;
  ~CDustAlignedBuffer() { Release(); }
  CDustAlignedBuffer(const CDustAlignedBuffer&) = delete;
  CDustAlignedBuffer& operator=(const CDustAlignedBuffer&) = delete;

  // Size n (sized in 64 bits); false, with no data, when it cannot be had.
  bool Resize(int64_t n);
  void Release();
  uint8_t* GetData() const { return m_data; }
  int64_t GetSize() const { return m_size; }

 private:
  uint8_t* m_data = nullptr;
  int64_t m_capacity = 0;
  int64_t m_size = 0;
};
