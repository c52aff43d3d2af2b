// Fisheye correction settings; top-level record, version 1.
#pragma once
#include "develop/IZrState.h"

class CZrFisheye : public IZrState {
 public:
  // kSize covers the whole record: 22 bytes of id, version and length, 1 for the flag and 4 for
  // the mode.
  enum { kVersion = 1, kSize = 27 };

  int32_t Write(uint8_t* buffer, int32_t size) override;
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;
  static const uint8_t* StateId();

  bool m_alternateProjection = false;
  uint32_t m_mode = 3;  // 0..9
};
