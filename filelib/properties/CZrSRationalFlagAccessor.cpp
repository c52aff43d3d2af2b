#include "filelib/properties/CZrSRationalFlagAccessor.h"

#include "filelib/properties/ZrPropertyBytes.h"

ZrflResult CZrSRationalFlagAccessor::Get(uint32_t* block) {
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, kRecordValueBytes, 6);
  if (r != kZrflOk) return r;
  block[kPropWordValue] = ZrGetU16(&bytes[0]) != 0 ? 1 : 0;
  block[kPropWordSize] = 1;
  block[kPropWordType] = static_cast<uint32_t>(m_valueType);
  return kZrflOk;
}

ZrflResult CZrSRationalFlagAccessor::Set(uint32_t*) { return kZrflUnsupported; }
