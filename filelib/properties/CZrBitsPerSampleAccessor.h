// BitsPerSample as a 16-byte record: its size and the first three values.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrBitsPerSampleAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
