#include "filelib/properties/CZrWhiteBalanceAccessor.h"

#include "filelib/properties/ZrPropertyBytes.h"

namespace {
const uint32_t kRecordSize = 12;
const uint32_t kStoredType = 266;
const uint32_t kStoredSize = 8;  // {code, kelvin}
}

ZrflResult CZrWhiteBalanceAccessor::Get(uint32_t* block) {
  uint8_t* buffer = BufferOf(block);
  if (!buffer || block[kPropWordSize] == 0) return AnswerQuery(block, kRecordSize, kStoredSize);
  if (!HasRoom(block, kRecordSize)) return kZrflBadParameter;
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, kStoredSize, kStoredSize);
  if (r != kZrflOk) return r;
  uint32_t code = ZrGetU32(&bytes[0]);
  uint32_t mode = code;
  switch (code) {
    case 8: mode = 11; break;
    case 23: mode = 8; break;
    case 39: mode = 9; break;
    case 55: mode = 10; break;
    default:
      // A code the host has no mode for is not read as one.
      if (code > 7) return kZrflBadParameter;
      break;
  }
  ZrPutU32(buffer, kRecordSize);
  ZrPutU32(buffer + 4, mode);
  ZrPutU32(buffer + 8, ZrGetU32(&bytes[4]));
  return kZrflOk;
}

ZrflResult CZrWhiteBalanceAccessor::Set(uint32_t* block) {
  const uint8_t* buffer = BufferOf(block);
  if (!buffer) return kZrflBadParameter;
  uint32_t mode = ZrGetU32(buffer + 4);
  uint32_t kelvin = 0;
  uint32_t code;
  switch (mode) {
    case 8: code = 23; break;
    case 9: code = 39; break;
    case 10: code = 55; break;
    case 11: code = 8; kelvin = ZrGetU32(buffer + 8); break;
    default:
      if (mode > 7) return kZrflBadParameter;
      code = mode;
      break;
  }
  uint8_t record[8];
  ZrPutU32(record, code);
  ZrPutU32(record + 4, kelvin);
  return WriteStored(m_key, kStoredType, sizeof record, record);
}
