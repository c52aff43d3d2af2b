#include "filelib/properties/CZrOrientationAccessor.h"

#include "filelib/core/CZrImageInfo.h"
#include "filelib/properties/ZrPropertyBytes.h"

namespace {

// (mirror, rotation) of the orientation codes 1 to 8.
const struct {
  uint32_t mirror;
  double rotation;
} kOrientations[8] = {{0, 0}, {1, 0}, {0, 180}, {1, 180}, {1, 270}, {0, 270}, {1, 90}, {0, 90}};

}  // namespace

ZrflResult CZrOrientationAccessor::Get(uint32_t* block) {
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  ZrflResult r = ReadValue(kZrKeyMirror, &bytes, &size, 4, 4);
  if (r != kZrflOk) return r;
  bool mirror = ZrGetU32(bytes.data()) != 0;
  r = ReadValue(kZrKeyRotation, &bytes, &size, 8, 8);
  if (r != kZrflOk) return r;
  int32_t rotation = ZrTruncToI32(ZrGetDouble(bytes.data()));
  uint32_t code;
  switch (rotation) {
    case 180: code = mirror ? 4 : 3; break;
    case 270: code = mirror ? 5 : 6; break;
    case 90: code = mirror ? 7 : 8; break;
    default: code = mirror ? 2 : 1; break;
  }
  block[kPropWordValue] = code;
  block[kPropWordSize] = 4;
  block[kPropWordType] = static_cast<uint32_t>(m_valueType);
  m_key = kZrKeyMirror;
  return kZrflOk;
}

ZrflResult CZrOrientationAccessor::Set(uint32_t* block) {
  uint32_t code = block[kPropWordValue];
  if (code < 1 || code > 8) return kZrflBadParameter;
  double rotation = kOrientations[code - 1].rotation;
  ZrflResult r = WriteStored(kZrKeyRotation, kZrTypeDoubles, 8, &rotation);
  if (r != kZrflOk) return r;
  uint32_t mirror = kOrientations[code - 1].mirror;
  return WriteStored(kZrKeyMirror, kZrTypeInts, 4, &mirror);
}
