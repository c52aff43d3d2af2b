// The GPS time (three doubles) as hours, minutes and seconds.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrGpsTimeAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
