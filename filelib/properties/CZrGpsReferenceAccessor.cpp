#include "filelib/properties/CZrGpsReferenceAccessor.h"

#include "filelib/properties/ZrPropertyBytes.h"

ZrflResult CZrGpsReferenceAccessor::Get(uint32_t* block) {
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, 4, 4);
  if (r != kZrflOk) return r;
  block[kPropWordValue] = ZrGetU32(bytes.data());
  block[kPropWordType] = static_cast<uint32_t>(m_valueType);
  block[kPropWordSize] = 4;
  return kZrflOk;
}

ZrflResult CZrGpsReferenceAccessor::Set(uint32_t* block) {
  uint32_t v = block[kPropWordValue] & 0xFF;
  return WriteStored(m_key, kZrTypeInts, 4, &v);
}
