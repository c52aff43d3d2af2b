// A signed 16-bit value widened to 32 bits.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrShortAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
