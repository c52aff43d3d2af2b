#include "filelib/properties/CZrFNumberAccessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "filelib/properties/ZrPropertyBytes.h"

ZrflResult CZrFNumberAccessor::Get(uint32_t* block) {
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadStored(m_key, &bytes, &size, 8);
  if (r != kZrflOk || size <= 4) return r;
  char text[64];
  std::snprintf(text, sizeof text, "F%2.1f", ZrGetDouble(bytes.data()));
  block[kPropWordType] = static_cast<uint32_t>(m_valueType);
  if (block[kPropWordSize] != 0 && BufferOf(block)) return CopyText(block, text);
  block[kPropWordSize] = static_cast<uint32_t>(std::strlen(text) + 1);
  return kZrflOk;
}

ZrflResult CZrFNumberAccessor::Set(uint32_t* block) {
  const char* text = reinterpret_cast<const char*>(BufferOf(block));
  if (!text) return kZrflBadParameter;
  std::string s(text, strnlen(text, block[kPropWordSize]));
  size_t f = s.find('F');
  if (f == std::string::npos) return kZrflBadParameter;
  double d = std::atof(s.c_str() + f + 1);
  return WriteStored(m_key, kZrTypeDoubles, 8, &d);
}
