// Vignette correction amount (signed percentage); top-level record, version 1.
#pragma once
#include "develop/IZrState.h"

class CZrVignette : public IZrState {
 public:
  // The size is 16 id, 2 version, 4 length and 2 amount bytes.
  enum { kVersion = 1, kSize = 24 };

  int32_t Write(uint8_t* buffer, int32_t size) override;
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;
  static const uint8_t* StateId();
  bool IsOff() const { return m_amount == 0; }

  // With this default IsOff is false until a record or a caller sets 0.
  int16_t m_amount = 80;
};
