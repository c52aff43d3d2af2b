// The ISO record {mode, value} as a text: "ISO400", "HI-1", "Auto" and the like.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrIsoAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
