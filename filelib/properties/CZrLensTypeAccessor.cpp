#include "filelib/properties/CZrLensTypeAccessor.h"

#include <cstring>

namespace {
const uint32_t kRecordSize = 8;
const uint32_t kStoredType = 261;
}

ZrflResult CZrLensTypeAccessor::Get(uint32_t* block) {
  uint8_t* buffer = BufferOf(block);
  if (!buffer) return AnswerQuery(block, kRecordSize, kRecordValueBytes);
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, kRecordValueBytes, 3);
  if (r != kZrflOk) return r;
  if (!HasRoom(block, kRecordSize)) return kZrflBadParameter;
  std::memset(buffer, 0, kRecordSize);
  std::memcpy(buffer, bytes.data(), 3);
  return Answer(block, kRecordSize);
}

ZrflResult CZrLensTypeAccessor::Set(uint32_t* block) {
  const uint8_t* buffer = BufferOf(block);
  if (!buffer) return kZrflBadParameter;
  uint8_t stored[8] = {0};
  std::memcpy(stored, buffer, 3);
  return WriteStored(m_key, kStoredType, sizeof stored, stored);
}
