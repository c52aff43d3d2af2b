// The f-number as a text "F5.6".
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrFNumberAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
