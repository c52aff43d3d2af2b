#include "filelib/properties/CZrQualityAccessor.h"

#include "filelib/core/CZrImageInfo.h"
#include "filelib/properties/ZrPropertyBytes.h"

namespace {

const ZrInfoKey kFineKey = 0x80093;

uint32_t FoldQuality(uint32_t code) {
  switch (code) {
    case 0: case 67: case 68: return 0;
    case 1: case 66: return 1;
    case 2: case 64: case 65: case 69: return 2;
    case 32: case 33: return 32;
    default: return code;
  }
}

}  // namespace

ZrflResult CZrQualityAccessor::Get(uint32_t* block) {
  ZrflResult r = GenericGet(block);
  if (r != kZrflOk) return r;
  uint32_t code = FoldQuality(block[kPropWordValue]);
  if (code == 32 && m_store->GetValueSize(kFineKey, 0) == 4) {
    int32_t fine = 0;
    IPlavexError* err = m_store->GetValue(kFineKey, kZrTypeInts, 4, &fine, 0);
    if (err) {
      err->Release();
    } else if (fine > 0) {
      code = 39;
    }
  }
  block[kPropWordValue] = code;
  return kZrflOk;
}

ZrflResult CZrQualityAccessor::Set(uint32_t* block) {
  uint32_t code = block[kPropWordValue];
  switch (code) {
    case 0: case 1: case 2: case 16: case 17: break;
    case 32: case 38: code = 32; break;
    default: return kZrflBadParameter;
  }
  return WriteStored(m_key, kZrTypeInts, 4, &code);
}
