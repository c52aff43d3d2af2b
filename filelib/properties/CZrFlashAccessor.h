// The stored Exif Flash value.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrFlashAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
