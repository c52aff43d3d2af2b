// White balance as multipliers, a mode and a light-source preset with its
// colour temperature: a top-level settings record, version 4, 51 bytes.
#pragma once
#include "develop/IZrState.h"

class CZrWBAdjustment : public IZrState {
 public:
  enum { kVersion = 4, kSize = 51 };
  // Modes: 2 camera multipliers, 3 from preset and temperature, 4 not offered
  // by the compact models; any other uses the multipliers held here.
  enum { kModeCamera = 2, kModeKelvin = 3 };

  CZrWBAdjustment() { Reset(); }
  void Reset();

  int32_t Write(uint8_t* buffer, int32_t size) override;
  int32_t Read(const uint8_t* buffer, int32_t size) override;
  const uint8_t* GetStateID() const override;
  static const uint8_t* StateId();

  double m_red;
  double m_blue;
  uint32_t m_mode;
  uint32_t m_preset;
  uint16_t m_kelvin;
  uint16_t m_cameraModel;
  uint8_t m_reserved;
};

// Colour temperature of a light-source preset; 0 for codes without one.
uint32_t WBPresetToKelvin(uint32_t preset);
// A host's light-source preset as a white balance in kelvin keeps it: 256,
// 512, 513, 514, 768, 1024 and 1280 stay, any other code becomes 0.
uint32_t WBOverridePreset(uint32_t preset);
// Red and blue multipliers for a colour temperature, preset and camera model
// family. Nothing is written when an output is missing; a temperature of 0
// leaves both at 1.0.
void WBKelvinToMultipliers(int32_t preset, uint16_t kelvin, double* red, double* blue, uint16_t cameraModel);
