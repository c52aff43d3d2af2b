// DateTime (with SubSecTime) as the host's 32-byte date record.
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrDateTimeAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
