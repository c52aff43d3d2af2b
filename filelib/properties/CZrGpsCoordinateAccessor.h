// A GPS coordinate (degrees, minutes, seconds) as the host's 32-byte record.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrGpsCoordinateAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
