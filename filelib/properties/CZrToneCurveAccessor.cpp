#include "filelib/properties/CZrToneCurveAccessor.h"

#include <cstring>

#include "filelib/properties/ZrPropertyBytes.h"

namespace {
const uint32_t kRecordSize = 2116;
const uint32_t kStoredSize = 4160;
const uint32_t kStoredType = 262;
}

ZrflResult CZrToneCurveAccessor::Get(uint32_t* block) {
  uint8_t* buffer = BufferOf(block);
  if (!buffer) return AnswerQuery(block, kRecordSize, kRecordValueBytes);
  std::vector<uint8_t> s;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &s, &size, kRecordValueBytes, kStoredSize);
  if (r != kZrflOk) return r;
  if (!HasRoom(block, kRecordSize)) return kZrflBadParameter;
  ZrPutU32(buffer, kRecordSize);
  std::memcpy(buffer + 4, &s[0], 4);
  buffer[9] = s[4];
  std::memcpy(buffer + 10, &s[6], 2);
  buffer[12] = s[8];
  std::memcpy(buffer + 13, &s[9], 55);
  std::memcpy(buffer + 68, &s[64], 2048);
  block[kPropWordSize] = kRecordSize;
  return kZrflOk;
}

ZrflResult CZrToneCurveAccessor::Set(uint32_t* block) {
  const uint8_t* buffer = BufferOf(block);
  if (!buffer) return kZrflBadParameter;
  std::vector<uint8_t> s;
  uint32_t size = 0;
  ZrflResult r = ReadStored(m_key, &s, &size, kStoredSize);
  if (r != kZrflOk) return r;
  std::memcpy(&s[0], buffer + 4, 4);
  s[4] = buffer[9];
  std::memcpy(&s[6], buffer + 10, 2);
  s[8] = buffer[12];
  std::memcpy(&s[9], buffer + 13, 55);
  std::memcpy(&s[64], buffer + 68, 2048);
  return WriteStored(m_key, kStoredType, kStoredSize, s.data());
}
