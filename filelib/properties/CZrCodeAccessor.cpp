#include "filelib/properties/CZrCodeAccessor.h"

ZrflResult CZrCodeAccessor::Get(uint32_t* block) {
  ZrflResult r = GenericGet(block);
  if (r == kZrflOk && m_fixedSize) block[kPropWordSize] = 4;
  return r;
}

ZrflResult CZrCodeAccessor::Set(uint32_t* block) {
  uint32_t code = block[kPropWordValue];
  for (int i = 0; i < m_count; ++i) {
    if (m_codes[i] == code) return WriteStored(m_key, kZrTypeInts, 4, &code);
  }
  return kZrflBadParameter;
}
