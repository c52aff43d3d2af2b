// Exposure compensation and the picture-control choices that otherwise come
// from the camera: a top-level settings record, version 5, 48 bytes.
#pragma once
#include "develop/IZrState.h"

class CZrExposureAdjustment : public IZrState {
 public:
  enum { kVersion = 5, kSize = 48 };

  CZrExposureAdjustment() { Reset(); }
  void Reset();

  int32_t Write(uint8_t* buffer, int32_t size) override;
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;
  static const uint8_t* StateId();

  double m_exposureCompensation;  // EV
  uint32_t m_toneCompensation;    // 0 as recorded; 1..4 explicit
  uint32_t m_colourMode;          // 0 as recorded; 1..4 explicit
  uint32_t m_sharpening;          // 0 as recorded
  uint8_t m_hueSet;
  uint32_t m_hueStep;             // 3 is no change
  uint8_t m_saturationSet;
  uint32_t m_saturationLevel;     // 0..9
};
