/*
 * Stores a byte stream as separately allocated fixed-size blocks, so that it can grow without
 * moving bytes already written. Pointers returned by Append stay valid until the list is cleared,
 * reassigned or swapped and then cleared.
 */
#include "devfilters/dust/CDustBlockList.h"

#include <cstring>
#include <new>

#include "devfilters/dust/ZrDustErrors.h"

uint8_t* CDustBlockList::Append() {
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBlockSize]);
  if (!block) return nullptr;
  try {
    // If the vector cannot grow, the unique_ptr still frees the new block and the list is
    // unchanged.
    m_blocks.push_back(std::move(block));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return m_blocks.back().get();
}

IPlavexError* CDustBlockList::Assign(const uint8_t* data, int64_t length) {
  // The old blocks go first, so data must not point into this list.
  m_blocks.clear();
  if (length <= 0) return nullptr;
  // Rounds up: 16384 bytes need one block, 16385 need two.
  const int64_t count = (length + kBlockSize - 1) / kBlockSize;
  if (count > static_cast<int64_t>(m_blocks.max_size())) return DUST_FAIL(zrerr::kOutOfMemory);
  try {
    m_blocks.reserve(static_cast<size_t>(count));
  } catch (const std::exception&) {
    return DUST_FAIL(zrerr::kOutOfMemory);
  }
  for (int64_t done = 0; done < length; done += kBlockSize) {
    uint8_t* block = Append();
    if (!block) {
      m_blocks.clear();
      return DUST_FAIL(zrerr::kOutOfMemory);
    }
    const int64_t size = kBlockSize;
    const int64_t n = length - done < size ? length - done : size;
    std::memcpy(block, data + done, static_cast<size_t>(n));
  }
  return nullptr;
}

bool CDustBlockList::CopyOut(uint8_t* out, int64_t length) const {
  // Checked before copying, so a refusal writes nothing. The limit is the blocks' capacity; the
  // stream's real length is known to the owner.
  if (length < 0 || length > static_cast<int64_t>(m_blocks.size()) * kBlockSize) return false;
  const int64_t block = kBlockSize;
  for (size_t i = 0; length > 0; ++i) {
    const int64_t n = length < block ? length : block;
    std::memcpy(out, m_blocks[i].get(), static_cast<size_t>(n));
    out += n;
    length -= n;
  }
  return true;
}
