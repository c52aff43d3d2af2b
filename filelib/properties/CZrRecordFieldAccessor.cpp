#include "filelib/properties/CZrRecordFieldAccessor.h"

#include "filelib/properties/ZrPropertyBytes.h"

namespace {
const uint32_t kRecordSize = 20;
const uint32_t kStoredType = 258;
}

ZrflResult CZrRecordFieldAccessor::Get(uint32_t* block) {
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, 4 * static_cast<uint32_t>(m_field) + 4, kRecordSize);
  if (r != kZrflOk) return r;
  // A field value outside the property's codes is not read as one.
  uint32_t v = ZrGetU32(&bytes[4 * m_field]);
  if (v > (m_field == 0 ? 1u : 4u)) return kZrflBadParameter;
  block[kPropWordValue] = v;
  block[kPropWordType] = static_cast<uint32_t>(m_valueType);
  block[kPropWordSize] = 4;
  return kZrflOk;
}

ZrflResult CZrRecordFieldAccessor::Set(uint32_t* block) {
  uint32_t v = block[kPropWordValue];
  if (v > (m_field == 0 ? 1u : 4u)) return kZrflBadParameter;
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadStored(m_key, &bytes, &size, kRecordSize);
  if (r != kZrflOk) return r;
  ZrPutU32(&bytes[4 * m_field], v);
  return WriteStored(m_key, kStoredType, kRecordSize, bytes.data());
}
