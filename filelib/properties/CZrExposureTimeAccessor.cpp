#include "filelib/properties/CZrExposureTimeAccessor.h"

#include <cmath>
#include <cstring>

#include "filelib/core/ZrNumberText.h"
#include "filelib/properties/ZrPropertyBytes.h"

namespace {

std::string ExposureText(double t) {
  if (t >= 1.0) return ZrFormatFixed(t, 1);
  double n = std::floor((1.0 / t + 0.05) * 10.0);
  double r = n * 0.1;
  if (!(r < 2147483647.0)) r = 0.0;  // zero or negative times
  if (r == std::floor(r)) return "1/" + std::to_string(static_cast<int>(r));
  return "1/" + ZrFormatFixed(r, 1);
}

}  // namespace

ZrflResult CZrExposureTimeAccessor::Get(uint32_t* block) {
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, kRecordValueBytes, 8);
  if (r != kZrflOk) return r;
  std::string text = ExposureText(ZrGetDouble(bytes.data()));
  block[kPropWordType] = static_cast<uint32_t>(m_valueType);
  if (block[kPropWordSize] != 0 && BufferOf(block)) return CopyText(block, text);
  block[kPropWordSize] = static_cast<uint32_t>(text.size() + 1);
  if (text.size() <= 3) {
    uint8_t word[4] = {0, 0, 0, 0};
    std::memcpy(word, text.c_str(), text.size() + 1);
    std::memcpy(&block[kPropWordValue], word, 4);
  }
  return kZrflOk;
}

ZrflResult CZrExposureTimeAccessor::Set(uint32_t* block) {
  const char* text = reinterpret_cast<const char*>(BufferOf(block));
  if (!text) text = reinterpret_cast<const char*>(&block[kPropWordValue]);
  std::string s(text, strnlen(text, block[kPropWordSize] ? block[kPropWordSize] : 4));
  size_t at = s.find_first_not_of(" \t");
  if (at == std::string::npos) return kZrflBadParameter;
  s.erase(0, at);
  size_t slash = s.find('/');
  double t = ZrParseDouble(slash == std::string::npos ? s.c_str() : s.c_str() + slash + 1);
  if (slash != std::string::npos) {
    if (t == 0.0) return kZrflBadParameter;
    t = 1.0 / t;
  }
  return WriteStored(m_key, kZrTypeDoubles, 8, &t);
}
