// Four stored doubles in a 40-byte record {40, reserved, doubles}.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrFourDoubleAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
