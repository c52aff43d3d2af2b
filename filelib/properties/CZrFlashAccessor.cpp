#include "filelib/properties/CZrFlashAccessor.h"

#include "filelib/properties/ZrPropertyBytes.h"

ZrflResult CZrFlashAccessor::Get(uint32_t* block) {
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, 1, 4);
  if (r != kZrflOk) return r;
  block[kPropWordValue] = size > 4 ? bytes[1] : ZrGetU32(bytes.data());
  block[kPropWordSize] = 4;
  block[kPropWordType] = static_cast<uint32_t>(m_valueType);
  return kZrflOk;
}

ZrflResult CZrFlashAccessor::Set(uint32_t* block) { return GenericSet(block); }
