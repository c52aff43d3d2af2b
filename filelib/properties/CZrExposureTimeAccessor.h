// The exposure time as a text: seconds, or a fraction 1/n below one second.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrExposureTimeAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
