#include "filelib/properties/CZrShortAccessor.h"

#include "filelib/properties/ZrPropertyBytes.h"

ZrflResult CZrShortAccessor::Get(uint32_t* block) {
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, 2, 4);
  if (r != kZrflOk) return r;
  block[kPropWordValue] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(ZrGetU16(&bytes[0]))));
  block[kPropWordSize] = 4;
  block[kPropWordType] = kZrflValueShort;
  return kZrflOk;
}

ZrflResult CZrShortAccessor::Set(uint32_t* block) {
  uint32_t v = block[kPropWordValue];
  return WriteStored(m_key, kZrTypeInts, 4, &v);
}
