// A compressed stream kept in fixed blocks of 16384 bytes, in order. The
// owner records how many bytes of the blocks the stream fills; the last
// block is usually partly used (and empty when a deflate stream ends exactly
// at a block boundary).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "plavex/PlavexError.h"

class CDustBlockList {
 public:
  enum : long { kBlockSize = 16384 };

  CDustBlockList() = default;
  CDustBlockList(const CDustBlockList&) = delete;
  CDustBlockList& operator=(const CDustBlockList&) = delete;

  // Appends a new block and returns its start, or null when out of memory.
  uint8_t* Append();
  // Replaces the blocks by a copy of length bytes (ceil(length / 16384)
  // blocks); 1005 when out of memory, with the list left empty.
  IPlavexError* Assign(const uint8_t* data, int64_t length);
  // Copies the first length bytes of the blocks to out; false when the
  // blocks hold fewer bytes.
  bool CopyOut(uint8_t* out, int64_t length) const;
  void Clear() { m_blocks.clear(); }
  void Swap(CDustBlockList& other) { m_blocks.swap(other.m_blocks); }

  long GetCount() const { return static_cast<long>(m_blocks.size()); }
  const uint8_t* GetBlock(long i) const { return m_blocks[static_cast<size_t>(i)].get(); }

 private:
  std::vector<std::unique_ptr<uint8_t[]>> m_blocks;
};
