#include "filelib/properties/CZrDateTimeAccessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrNumberText.h"
#include "filelib/properties/ZrPropertyBytes.h"

namespace {

const uint32_t kRecordSize = 32;
const ZrInfoKey kSubSecTime = 37520;

// The first ':' or '.' from p on, or null.
const char* NextSeparator(const char* p) {
  for (; *p; ++p) {
    if (*p == ':' || *p == '.') return p;
  }
  return nullptr;
}

}  // namespace

ZrflResult CZrDateTimeAccessor::Get(uint32_t* block) {
  uint8_t* buffer = BufferOf(block);
  if (!buffer) return AnswerQuery(block, kRecordSize, kRecordValueBytes);
  if (!HasRoom(block, kRecordSize)) return kZrflBadParameter;
  std::vector<uint8_t> text;
  uint32_t size = 0;
  // A text of 4 bytes or less holds no date.
  ZrflResult r = ReadValue(m_key, &text, &size, kRecordValueBytes);
  if (r != kZrflOk) return r;
  const char* s = reinterpret_cast<const char*>(text.data());
  const char* month = std::strchr(s, ':');
  if (!month) month = std::strchr(s, '.');
  if (!month) return kZrflFailed;
  const char* day = NextSeparator(month + 1);
  if (!day) return kZrflFailed;
  // Fields may be padded with blanks ("2003: 5: 7  9: 3: 1"): the hour
  // follows the blank after the day's digits.
  const char* dayDigits = day + 1;
  while (*dayDigits == ' ') ++dayDigits;
  const char* hour = std::strchr(dayDigits, ' ');
  if (!hour) return kZrflFailed;
  const char* minute = NextSeparator(hour + 1);
  if (!minute) return kZrflFailed;
  const char* second = NextSeparator(minute + 1);
  if (!second) return kZrflFailed;
  std::string seconds(second + 1, strnlen(second + 1, 2));

  ZrPutU32(buffer + 4, static_cast<uint32_t>(std::atoi(s)));
  ZrPutU32(buffer + 8, static_cast<uint32_t>(std::atoi(month + 1)));
  ZrPutU32(buffer + 12, static_cast<uint32_t>(std::atoi(day + 1)));
  ZrPutU32(buffer + 16, static_cast<uint32_t>(std::atoi(hour + 1)));
  ZrPutU32(buffer + 20, static_cast<uint32_t>(std::atoi(minute + 1)));

  // The fraction of SubSecTime follows the two second digits, however many
  // digits it has (phones write six), as far as a double holds it.
  std::vector<uint8_t> sub;
  uint32_t subSize = 0;
  if (m_store->HasKey(kSubSecTime, 0) && ReadValue(kSubSecTime, &sub, &subSize, 1) == kZrflOk) {
    seconds += ".";
    seconds += reinterpret_cast<const char*>(sub.data());
  }
  ZrPutDouble(buffer + 24, ZrParseDouble(seconds.c_str()));
  block[kPropWordSize] = kRecordSize;
  block[kPropWordType] = static_cast<uint32_t>(m_valueType);
  return kZrflOk;
}

ZrflResult CZrDateTimeAccessor::Set(uint32_t* block) {
  const uint8_t* buffer = BufferOf(block);
  if (!buffer) return kZrflBadParameter;
  char text[64];
  int n = std::snprintf(text, sizeof text, "%4d:%2d:%2d %2d:%2d:%2d",
                        static_cast<int32_t>(ZrGetU32(buffer + 4)), static_cast<int32_t>(ZrGetU32(buffer + 8)),
                        static_cast<int32_t>(ZrGetU32(buffer + 12)), static_cast<int32_t>(ZrGetU32(buffer + 16)),
                        static_cast<int32_t>(ZrGetU32(buffer + 20)), ZrTruncToI32(ZrGetDouble(buffer + 24)));
  if (n != 19) return kZrflBadParameter;
  return WriteStored(m_key, kZrTypeText, 19, text);
}
