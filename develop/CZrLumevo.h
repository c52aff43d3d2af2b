// The three render parameters of the Lumevo filter; top-level record, version 1.
#pragma once
#include "develop/IZrState.h"

class CZrLumevo : public IZrState {
 public:
  enum { kVersion = 1, kSize = 28 };

  int32_t Write(uint8_t* buffer, int32_t size) override;
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;
  static const uint8_t* StateId();
  bool IsOff() const { return m_a == 0 && m_c == 0; }

  uint16_t m_a = 51;
  uint16_t m_c = 51;
  uint16_t m_b = 190;
};
