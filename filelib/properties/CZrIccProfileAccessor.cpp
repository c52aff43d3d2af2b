#include "filelib/properties/CZrIccProfileAccessor.h"

#include "filelib/properties/CZrDefaultIccProfile.h"
#include "filelib/core/CZrImageInfo.h"

ZrflResult CZrIccProfileAccessor::Get(uint32_t* block) {
  uint32_t stored = GetStoreSize();
  if (stored == 0) return CZrDefaultIccProfile::Answer(m_store, m_override, block);
  if (!BufferOf(block)) return Answer(block, stored);
  return GenericGet(block);
}

ZrflResult CZrIccProfileAccessor::Set(uint32_t* block) { return GenericSet(block); }
