// A flag: whether the multiplier of the first signed-rational record is set.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrSRationalFlagAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
