#include "filelib/properties/CZrBitsPerSampleAccessor.h"

#include "filelib/properties/ZrPropertyBytes.h"

namespace {
const uint32_t kRecordSize = 16;
}

ZrflResult CZrBitsPerSampleAccessor::Get(uint32_t* block) {
  uint8_t* buffer = BufferOf(block);
  if (!buffer || block[kPropWordSize] == 0) return AnswerQuery(block, kRecordSize, 1);
  if (!HasRoom(block, kRecordSize)) return kZrflBadParameter;
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, 1, 12);
  if (r != kZrflOk) return r;
  ZrPutU32(buffer, kRecordSize);
  for (uint32_t i = 0; i < 3; ++i) {
    ZrPutU32(buffer + 4 + 4 * i, 4 * i + 4 <= size ? ZrGetU32(&bytes[4 * i]) : 0);
  }
  return kZrflOk;
}

ZrflResult CZrBitsPerSampleAccessor::Set(uint32_t* block) {
  const uint8_t* buffer = BufferOf(block);
  if (!buffer) return kZrflBadParameter;
  uint8_t values[8];
  for (int i = 0; i < 3; ++i) ZrPutU16(values + 2 * i, static_cast<uint16_t>(ZrGetU32(buffer + 4 + 4 * i)));
  ZrPutU16(values + 6, 0);
  return WriteStored(m_key, kZrTypeInts, sizeof values, values);
}
