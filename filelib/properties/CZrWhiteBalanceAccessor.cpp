#include "filelib/properties/CZrWhiteBalanceAccessor.h"

#include "filelib/properties/ZrPropertyBytes.h"

namespace {
const uint32_t kRecordSize = 12;
const uint32_t kStoredType = 266;
}

ZrflResult CZrWhiteBalanceAccessor::Get(uint32_t* block) {
  uint8_t* buffer = BufferOf(block);
  if (!buffer || block[kPropWordSize] == 0) return Answer(block, kRecordSize);
  if (!HasRoom(block, kRecordSize)) return kZrflBadParameter;
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadStored(m_key, &bytes, &size, 8);
  if (r != kZrflOk) return r;
  uint32_t code = ZrGetU32(&bytes[0]);
  ZrPutU32(buffer, kRecordSize);
  bool known = true;
  uint32_t mode = code;
  switch (code) {
    case 8: mode = 11; break;
    case 23: mode = 8; break;
    case 39: mode = 9; break;
    case 55: mode = 10; break;
    default: known = code <= 7; break;
  }
  if (known) ZrPutU32(buffer + 4, mode);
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
