// Colour-noise level and the fine-edge switch; top-level record, version 2.
#pragma once
#include "develop/IZrState.h"

class CZrNoiseReduction : public IZrState {
 public:
  enum { kVersion = 2, kSize = 27 };

  int32_t Write(uint8_t* buffer, int32_t size) override;
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;
  static const uint8_t* StateId();

  uint32_t m_level = 0;  // 0..10
  uint8_t m_fineEdge = 0;
};
