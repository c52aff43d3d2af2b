#include "filelib/properties/CZrFourDoubleAccessor.h"

#include <cstring>

#include "filelib/properties/ZrPropertyBytes.h"

namespace {
const uint32_t kRecordSize = 40;
}

ZrflResult CZrFourDoubleAccessor::Get(uint32_t* block) {
  uint8_t* buffer = BufferOf(block);
  if (!buffer) return AnswerQuery(block, kRecordSize, 1);
  if (!HasRoom(block, kRecordSize)) return kZrflBadParameter;
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, 1, 32);
  if (r != kZrflOk) return r;
  ZrPutU32(buffer, kRecordSize);
  ZrPutU32(buffer + 4, 0);
  std::memcpy(buffer + 8, bytes.data(), 32);
  return kZrflOk;
}

ZrflResult CZrFourDoubleAccessor::Set(uint32_t* block) {
  const uint8_t* buffer = BufferOf(block);
  if (!buffer) return kZrflBadParameter;
  return WriteStored(m_key, kZrTypeDoubles, 32, buffer + 8);
}
