// A process-wide table with a holder count: computed by the first transform
// that needs it and freed when the last holder releases it. The three Lch
// tables of the engine are instances of it.
#pragma once
#include <cstdint>
#include "color/engine/CZrcmBuffer.h"

class CZrcmSharedTable {
 public:
  enum Kind { kSinCos, kChromaLimit, kAtan };
  explicit CZrcmSharedTable(Kind kind) : m_kind(kind) {}

  // Raises the count; a table without holders is restored from `saved` when
  // that holds data, else computed. Returns 0 or 2.
  int32_t Acquire(CZrcmBuffer<int16_t>* saved);
  // Lowers the count; at zero the storage moves into `saved` (when given)
  // or is freed.
  void Release(CZrcmBuffer<int16_t>* saved);
  uint32_t HolderCount() const { return m_count; }
  const int16_t* Data() const { return m_table.Data(); }
  uint32_t Size() const { return m_table.Count(); }
  // Number of times the contents were computed (tests see reuse through it).
  uint32_t ComputeCount() const { return m_computed; }

  static CZrcmSharedTable& SinCos();       // 65537 (sine, cosine) pairs, i16
  static CZrcmSharedTable& ChromaLimit();  // 65537 u16 chroma limits
  static CZrcmSharedTable& Atan();         // 8193 u16 first-octant angles

 private:
  int32_t Compute();
  Kind m_kind;
  CZrcmBuffer<int16_t> m_table;
  uint32_t m_count = 0;
  uint32_t m_computed = 0;
};
