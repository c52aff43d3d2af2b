#include "filelib/properties/CZrIsoAccessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/properties/ZrPropertyBytes.h"

namespace {

const uint32_t kModelBytes = 256;
const char kSwappedModel[] = "ZERIN R7Q";

}  // namespace

ZrflResult CZrIsoAccessor::Get(uint32_t* block) {
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(m_key, &bytes, &size, 4, 4);
  if (r != kZrflOk) return r;
  uint16_t mode = ZrGetU16(&bytes[0]);
  uint16_t value = ZrGetU16(&bytes[2]);
  char text[32];
  switch (mode) {
    case 0: std::snprintf(text, sizeof text, "ISO%d", value); break;
    case 1:
    case 2: {
      // The camera decides which high setting 3200 is.
      bool swapped = true;
      char model[kModelBytes + 1] = {0};
      uint32_t modelSize = m_store->GetValueSize(kZrKeyModel, 0);
      if (m_store->HasKey(kZrKeyModel, 0) && modelSize <= kModelBytes) {
        IPlavexError* err = m_store->GetValue(kZrKeyModel, kZrTypeText, kModelBytes, model, 0);
        if (err) {
          err->Release();
        } else {
          swapped = std::strcmp(model, kSwappedModel) == 0;
        }
      }
      int n = swapped ? (value == 3200 ? 2 : 1) : (value == 3200 ? 1 : 2);
      std::snprintf(text, sizeof text, "HI-%d", n);
      break;
    }
    case 0x8009: std::strcpy(text, "Auto"); break;
    case 0x8010: std::strcpy(text, "+1.0"); break;
    case 0x8011: std::strcpy(text, "+2.0"); break;
    default: std::strcpy(text, "Default"); break;
  }
  std::string s(text);
  if (!BufferOf(block)) return Answer(block, static_cast<uint32_t>(s.size() + 1));
  block[kPropWordType] = static_cast<uint32_t>(m_valueType);
  return CopyText(block, s);
}

ZrflResult CZrIsoAccessor::Set(uint32_t* block) {
  const char* buffer = reinterpret_cast<const char*>(BufferOf(block));
  if (!buffer) return kZrflBadParameter;
  std::string s(buffer, strnlen(buffer, block[kPropWordSize]));
  uint16_t mode = 0, value = 0;
  if (s == "HI-1") {
    mode = 1; value = 3200;
  } else if (s == "HI-2") {
    mode = 2; value = 6400;
  } else if (s == "Auto") {
    mode = 0x8009;
  } else if (s == "+1.0") {
    mode = 0x8010;
  } else if (s == "+2.0") {
    mode = 0x8011;
  } else {
    size_t o = s.find('O');
    if (o == std::string::npos) return kZrflBadParameter;
    value = static_cast<uint16_t>(std::atoi(s.c_str() + o + 1));
  }
  uint8_t record[4];
  ZrPutU16(record, mode);
  ZrPutU16(record + 2, value);
  return WriteStored(m_key, 260, sizeof record, record);
}
