#include "filelib/properties/CZrDoubleAccessor.h"

ZrflResult CZrDoubleAccessor::Get(uint32_t* block) {
  if (!BufferOf(block) || block[kPropWordSize] == 0) return AnswerQuery(block, 8, 1);
  return GenericGet(block);
}

ZrflResult CZrDoubleAccessor::Set(uint32_t* block) {
  const uint8_t* buffer = BufferOf(block);
  if (!buffer) return kZrflBadParameter;
  return WriteStored(m_key, kZrTypeDoubles, 8, buffer);
}
