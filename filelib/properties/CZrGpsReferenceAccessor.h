// A GPS latitude or longitude reference code.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrGpsReferenceAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
