// The image-quality code, folded onto the host's codes.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrQualityAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
