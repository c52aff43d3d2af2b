#include "filelib/properties/CZrLensRangeAccessor.h"

#include <cstring>

#include "filelib/properties/ZrPropertyBytes.h"

namespace {
const uint32_t kRecordSize = 32;
const uint32_t kStoredType = 256;
}

ZrflResult CZrLensRangeAccessor::Get(uint32_t* block) {
  uint8_t* buffer = BufferOf(block);
  if (!buffer) return AnswerQuery(block, kRecordSize, kRecordValueBytes);
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, kRecordValueBytes, 32);
  if (r != kZrflOk) return r;
  if (!HasRoom(block, kRecordSize)) return kZrflBadParameter;
  std::memset(buffer, 0, kRecordSize);
  ZrPutU32(buffer + 4, static_cast<uint32_t>(ZrTruncToI32(ZrGetDouble(&bytes[0]))));
  ZrPutU32(buffer + 8, static_cast<uint32_t>(ZrTruncToI32(ZrGetDouble(&bytes[8]))));
  std::memcpy(buffer + 16, &bytes[16], 16);
  return Answer(block, kRecordSize);
}

ZrflResult CZrLensRangeAccessor::Set(uint32_t* block) {
  const uint8_t* buffer = BufferOf(block);
  if (!buffer) return kZrflBadParameter;
  uint8_t stored[32];
  ZrPutDouble(stored, static_cast<int32_t>(ZrGetU32(buffer + 4)));
  ZrPutDouble(stored + 8, static_cast<int32_t>(ZrGetU32(buffer + 8)));
  std::memcpy(stored + 16, buffer + 16, 16);
  return WriteStored(m_key, kStoredType, sizeof stored, stored);
}
