// The lens range (four doubles) as the host's 32-byte record.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrLensRangeAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
