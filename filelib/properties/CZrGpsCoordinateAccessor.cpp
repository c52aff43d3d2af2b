#include "filelib/properties/CZrGpsCoordinateAccessor.h"

#include <cmath>
#include <cstring>

#include "filelib/properties/ZrPropertyBytes.h"

namespace {
const uint32_t kRecordSize = 32;
}

ZrflResult CZrGpsCoordinateAccessor::Get(uint32_t* block) {
  uint8_t* buffer = BufferOf(block);
  if (!buffer) return AnswerQuery(block, kRecordSize, kRecordValueBytes);
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, kRecordValueBytes, 24);
  if (r != kZrflOk) return r;
  if (!HasRoom(block, kRecordSize)) return kZrflBadParameter;
  double degrees = ZrGetDouble(&bytes[0]);
  double minutes = ZrGetDouble(&bytes[8]);
  double seconds = ZrGetDouble(&bytes[16]);
  if (seconds == 0.0) {
    double whole = std::floor(minutes);
    seconds = (minutes - whole) * 60.0;
    minutes = whole;
  }
  std::memset(buffer, 0, 8);
  ZrPutDouble(buffer + 8, degrees);
  ZrPutDouble(buffer + 16, minutes);
  ZrPutDouble(buffer + 24, seconds);
  return kZrflOk;
}

ZrflResult CZrGpsCoordinateAccessor::Set(uint32_t* block) {
  const uint8_t* buffer = BufferOf(block);
  if (!buffer) return kZrflBadParameter;
  return WriteStored(m_key, kZrTypeDoubles, 24, buffer + 8);
}
