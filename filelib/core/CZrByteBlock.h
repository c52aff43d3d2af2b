// A small owned byte buffer.
#pragma once
#include <cstdint>

class CZrByteBlock {
 public:
  CZrByteBlock() = default;
  CZrByteBlock(const CZrByteBlock&) = delete;
  CZrByteBlock& operator=(const CZrByteBlock&) = delete;
  ~CZrByteBlock();

  // Replaces the content by size bytes from data, or zeros when data is null.
  // False when memory runs out; the block is then empty.
  bool Set(const uint8_t* data, uint32_t size);

  const uint8_t* GetData() const { return m_data; }
  uint32_t GetSize() const { return m_size; }

 private:
  uint8_t* m_data = nullptr;
  uint32_t m_size = 0;
};
