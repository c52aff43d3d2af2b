// The stored 4160-byte tone-curve record in the host's 2116-byte layout.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrToneCurveAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
