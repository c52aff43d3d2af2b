// The first signed-rational record {multiplier, numerator, denominator} as a double.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrSRationalAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
