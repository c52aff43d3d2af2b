// One double in the caller's buffer.
#pragma once
#include "filelib/CZrPropertyAccessor.h"

class CZrDoubleAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
