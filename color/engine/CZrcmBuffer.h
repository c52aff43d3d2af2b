// Growable, lockable array of fixed-size elements with a data alignment.
// Tables, grids, profile images and working rows of the colour engine live in
// these; storage is reused while a request fits and wastes fewer than 100
// elements.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "color/engine/ZrcmResult.h"

// Holds raw malloc storage and hands out a pointer into it, rounded up to the alignment. Resize
// decides whether the block is kept or replaced, and Assign and SetFrom go through it. A replaced
// block loses its contents, and no element constructors or destructors run, so T has to be
// trivially copyable and a new block starts uninitialised. The lock count is bookkeeping: Resize
// and Free do not consult it, and pointers obtained earlier end with the block.
template <typename T>
class CZrcmBuffer {
 public:
  CZrcmBuffer() = default;
  explicit CZrcmBuffer(uint32_t alignment) : m_alignment(alignment ? alignment : 1) {}
  ~CZrcmBuffer() { std::free(m_raw); }
  CZrcmBuffer(const CZrcmBuffer&) = delete;
  CZrcmBuffer& operator=(const CZrcmBuffer&) = delete;

  uint32_t Count() const { return m_count; }
  uint32_t Capacity() const { return m_capacity; }
  uint32_t LockCount() const { return m_lockCount; }
  uint32_t Alignment() const { return m_alignment; }
  bool HasStorage() const { return m_raw != nullptr; }

  // The aligned data pointer without touching the lock count (null when empty).
  T* Data() { return m_raw ? Aligned() : nullptr; }
  const T* Data() const { return m_raw ? const_cast<CZrcmBuffer*>(this)->Aligned() : nullptr; }

  T* Lock() {
    if (!m_raw) return nullptr;
    ++m_lockCount;
    return Aligned();
  }
  void Unlock() {
    if (m_lockCount) --m_lockCount;
  }

  // A count of 200 allocates 250 elements; later counts from 151 to 250 keep that block, 150 does
  // not. The given alignment replaces the stored one, so omitting it means 1. On failure the
  // buffer is left empty.
  int32_t Resize(uint32_t count, uint32_t alignment = 1) {
    if (alignment == 0) alignment = 1;
    if (count != 0 && alignment == m_alignment && m_capacity != 0 &&
        static_cast<int64_t>(m_capacity) - 100 < count && count <= m_capacity) {
      m_count = count;
      return kZrcmOk;
    }
    std::free(m_raw);
    m_raw = nullptr;
    m_count = 0;
    m_capacity = 0;
    m_alignment = alignment;
    if (count == 0) return kZrcmOk;
    uint64_t capacity = count <= 50 ? 100 : static_cast<uint64_t>(count) + 50;
    uint64_t bytes = alignment - 1 + capacity * sizeof(T);
    if (bytes > 0x7FFFFFFFu) return kZrcmOutOfMemory;
    m_raw = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bytes)));
    if (!m_raw) return kZrcmOutOfMemory;
    m_capacity = static_cast<uint32_t>(capacity);
    m_count = count;
    return kZrcmOk;
  }

  void Free() {
    std::free(m_raw);
    m_raw = nullptr;
    m_count = 0;
    m_capacity = 0;
    m_lockCount = 0;
  }

  int32_t Assign(const CZrcmBuffer& other, uint32_t alignment = 1) {
    // Without this test Resize could free the very storage that is about to be copied.
    if (&other == this) return kZrcmOk;
    return SetFrom(other.Data(), other.Count(), alignment);
  }

  int32_t SetFrom(const T* source, uint32_t count, uint32_t alignment = 1) {
    int32_t r = Resize(count, alignment);
    if (r != kZrcmOk) return r;
    if (count && source) std::memcpy(Aligned(), source, static_cast<size_t>(count) * sizeof(T));
    return kZrcmOk;
  }

  void Fill(const T& value) {
    T* d = Data();
    for (uint32_t i = 0; i < m_count; ++i) d[i] = value;
  }

 private:
  // A raw address of 1001 with alignment 16 gives 1016 / 16 * 16 = 1008. At most alignment - 1
  // bytes are skipped, which Resize allocates in addition.
  T* Aligned() {
    uintptr_t p = reinterpret_cast<uintptr_t>(m_raw);
    p = (p + m_alignment - 1) / m_alignment * m_alignment;
    return reinterpret_cast<T*>(p);
  }

  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
  unsigned char* m_raw = nullptr;
  uint32_t m_lockCount = 0;
  uint32_t m_alignment = 1;
};
