// The white-balance record {code, kelvin} as the host's {12, mode, kelvin}.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrWhiteBalanceAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
