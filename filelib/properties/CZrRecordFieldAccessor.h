// One field of the 20-byte maker-note record 0x80088: field 0 takes 0 or 1, field 1 takes 0 to 4.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrRecordFieldAccessor : public CZrPropertyAccessor {
 public:
  explicit CZrRecordFieldAccessor(int field) : m_field(field) {}
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;

 private:
  int m_field;
};
