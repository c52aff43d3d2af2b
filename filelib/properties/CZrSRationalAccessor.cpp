#include "filelib/properties/CZrSRationalAccessor.h"

#include <cmath>

#include "filelib/properties/ZrPropertyBytes.h"

ZrflResult CZrSRationalAccessor::Get(uint32_t* block) {
  uint8_t* buffer = BufferOf(block);
  if (!buffer || block[kPropWordSize] == 0) return AnswerQuery(block, 8, kRecordValueBytes);
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, kRecordValueBytes, 6);
  if (r != kZrflOk) return r;
  if (!HasRoom(block, 8)) return kZrflBadParameter;
  int32_t multiplier = static_cast<int16_t>(ZrGetU16(&bytes[0]));
  int32_t numerator = static_cast<int16_t>(ZrGetU16(&bytes[2]));
  int32_t denominator = static_cast<int16_t>(ZrGetU16(&bytes[4]));
  ZrPutDouble(buffer, static_cast<double>(multiplier * numerator) / denominator);
  return Answer(block, 8);
}

ZrflResult CZrSRationalAccessor::Set(uint32_t* block) {
  const uint8_t* buffer = BufferOf(block);
  if (!buffer) return kZrflBadParameter;
  double v = ZrGetDouble(buffer);
  int32_t tenths = ZrTruncToI32(std::fabs(v) * 10.0);
  if (tenths > 32767) return kZrflBadParameter;
  uint8_t record[6];
  ZrPutU16(record, static_cast<uint16_t>(v < 0 ? -1 : 1));
  ZrPutU16(record + 2, static_cast<uint16_t>(tenths));
  ZrPutU16(record + 4, 10);
  return WriteStored(m_key, kZrTypeSRationalAdj, sizeof record, record);
}
