// The first three bytes of the lens type in an 8-byte record.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrLensTypeAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
