#include "filelib/properties/CZrFNumberAccessor.h"

#include <cstring>

#include "filelib/core/ZrNumberText.h"
#include "filelib/properties/ZrPropertyBytes.h"

ZrflResult CZrFNumberAccessor::Get(uint32_t* block) {
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, kRecordValueBytes, 8);
  if (r != kZrflOk) return r;
  // "F%2.1f": one decimal, and never narrower than two characters.
  const std::string text = "F" + ZrFormatFixed(ZrGetDouble(bytes.data()), 1);
  block[kPropWordType] = static_cast<uint32_t>(m_valueType);
  if (block[kPropWordSize] != 0 && BufferOf(block)) return CopyText(block, text);
  block[kPropWordSize] = static_cast<uint32_t>(text.size() + 1);
  return kZrflOk;
}

ZrflResult CZrFNumberAccessor::Set(uint32_t* block) {
  const char* text = reinterpret_cast<const char*>(BufferOf(block));
  if (!text) return kZrflBadParameter;
  std::string s(text, strnlen(text, block[kPropWordSize]));
  size_t f = s.find('F');
  if (f == std::string::npos) return kZrflBadParameter;
  double d = ZrParseDouble(s.c_str() + f + 1);
  return WriteStored(m_key, kZrTypeDoubles, 8, &d);
}
