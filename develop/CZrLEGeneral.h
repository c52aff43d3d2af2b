// Four 16-bit values kept as data; top-level record, version 2.
#pragma once
#include "develop/IZrState.h"

class CZrLEGeneral : public IZrState {
 public:
  enum { kVersion = 2, kSize = 30 };

  int32_t Write(uint8_t* buffer, int32_t size) override;
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;
  static const uint8_t* StateId();

  uint32_t m_values[4] = {0, 0, 0, 0};
};
