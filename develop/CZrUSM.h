// One unsharp-mask pass; lives only inside a CZrUSMList (no length field).
#pragma once
#include "develop/IZrState.h"

class CZrUSM : public IZrState {
 public:
  enum { kVersion = 1, kSize = 27 };

  int32_t Write(uint8_t* buffer, int32_t size) override;
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;

  uint32_t m_colour = 0;  // 0 all colours, 1..6 a hue sector
  uint32_t m_second = 0;  // kept as data
  uint16_t m_radius = 5;
  uint16_t m_amount = 0;
  uint8_t m_threshold = 0;
};
