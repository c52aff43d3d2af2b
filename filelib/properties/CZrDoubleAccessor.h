// One double in the caller's buffer.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrDoubleAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
