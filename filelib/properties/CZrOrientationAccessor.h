// The TIFF orientation code from the mirror flag and rotation keys.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrOrientationAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
