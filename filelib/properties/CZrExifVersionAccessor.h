// The Exif version: its four characters in word 4 (and the buffer).
#pragma once
#include "filelib/properties/CZrPropertyAccessor.h"

class CZrExifVersionAccessor : public CZrPropertyAccessor {
 public:
  ZrflResult Get(uint32_t* block) override;
  ZrflResult Set(uint32_t* block) override;
};
