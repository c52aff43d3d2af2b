#include "filelib/properties/CZrGpsTimeAccessor.h"

#include <cstring>

#include "filelib/properties/ZrPropertyBytes.h"

namespace {
const uint32_t kRecordSize = 16;
}

ZrflResult CZrGpsTimeAccessor::Get(uint32_t* block) {
  uint8_t* buffer = BufferOf(block);
  if (!buffer) return AnswerQuery(block, kRecordSize, kRecordValueBytes);
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, kRecordValueBytes, 24);
  if (r != kZrflOk) return r;
  if (!HasRoom(block, kRecordSize)) return kZrflBadParameter;
  ZrPutU32(buffer, 0);
  for (int i = 0; i < 3; ++i) {
    ZrPutU32(buffer + 4 + 4 * i, static_cast<uint32_t>(ZrTruncToI32(ZrGetDouble(&bytes[8 * i]))));
  }
  return kZrflOk;
}

ZrflResult CZrGpsTimeAccessor::Set(uint32_t* block) {
  const uint8_t* buffer = BufferOf(block);
  if (!buffer) return kZrflBadParameter;
  uint8_t stored[24];
  for (int i = 0; i < 3; ++i) {
    ZrPutDouble(stored + 8 * i, static_cast<int32_t>(ZrGetU32(buffer + 4 + 4 * i)));
  }
  return WriteStored(m_key, kZrTypeDoubles, sizeof stored, stored);
}
