// The colour-data choice of the camera profile builder: sorts a parameter
// record into a selection case, derives the light from the record and reads
// one row of colour data (camera and colour-difference matrices, and for
// format 206 a hue-correction row), with the family correction applied.
#pragma once
#include <cstdint>

#include "color/rawprofile/ZrRawProfileData.h"
#include "color/rawprofile/ZrRawProfileParams.h"

class CZrRawColourChoice {
 public:
  static constexpr uint32_t kNoRow = 65535;

  // params may be null (the choice then fails). format is 105 or 206.
  CZrRawColourChoice(const ZrRawProfileParams* params, uint32_t format);

  // Runs the choice; at once true when an earlier run succeeded. A failed
  // run leaves the choice not ready, with no row.
  bool Choose();

  bool Ready() const { return m_ready; }
  bool StoredProfile() const { return m_stored; }
  bool SecondTable() const { return m_secondTable; }
  bool Series300() const { return m_series300; }
  // The colour index with 300 removed for the 300 series.
  uint32_t Index() const { return m_index; }
  // The selection case (0 before a choice or when the record fits none).
  uint32_t Case() const { return m_case; }
  uint32_t RowIndex() const { return m_row; }
  const double* CameraMatrix() const { return m_camera; }
  const double* DifferenceMatrix() const { return m_difference; }
  // Format 206 only; null otherwise.
  const zrraw::HueRow* HueRow() const { return m_hue; }

  // The builder's colour-temperature scale. A code is clamped to 0..255
  // (0 K gives 255).
  static uint32_t KelvinToMiredCode(uint32_t kelvin);
  static uint32_t MiredCodeToKelvin(uint32_t code);

 private:
  struct Light {
    uint32_t kelvin;
    uint32_t kind;
  };
  struct CodeAndKind {
    uint32_t code;
    uint32_t kind;
  };

  uint32_t Word(ZrRawProfileParams::Word w) const { return m_params.Get(w); }
  bool Flash() const;
  bool ToneCurveValid() const;
  uint32_t Group() const;
  uint32_t Column() const;

  uint32_t ClassifyCase105() const;
  uint32_t ClassifyCase206() const;
  bool SelectTables105();
  bool SelectTables206();

  // The format's light-by-temperature choice; the flash light, or the light
  // from the gains' best pair or from the gains of the light kind.
  bool SelectByTemperature(uint32_t kelvin, uint32_t kind);
  bool SelectFromGainPairs(bool kindTwoAsOne);
  bool SelectFromGainCode(bool kindTwoAsOne);

  bool SelectByTemperature105(uint32_t kelvin, uint32_t kind);
  bool SelectByWBSetting105();
  bool LightFromIndex105(uint32_t index, Light* light) const;
  bool SelectR500Mode3(uint32_t code);
  bool LoadColourData105(uint32_t row);

  bool SelectByTemperature206(uint32_t kelvin, uint32_t kind);
  bool SelectByWBSetting206();
  bool LightFromIndex206(uint32_t index, Light* light) const;
  bool SelectR500Special206(uint32_t index, uint32_t kind, uint32_t curve);
  bool LoadColourData206(uint32_t row);

  uint32_t LightRowForSetting(uint32_t setting) const;
  CodeAndKind LightFromWBSetting() const;
  uint8_t GainCode(ZrRawProfileParams::Word gain, uint32_t byte) const;
  uint32_t MiredCodeFromGains(uint32_t kind) const;
  CodeAndKind MiredCodeAndKindFromGains() const;
  uint32_t ClampMiredCodeByBrightness(double brightness, uint32_t kind, uint32_t code) const;
  void LoadRow(const zrraw::ColourRow& row);

  ZrRawProfileParams m_params;
  bool m_haveParams;
  uint32_t m_format;
  bool m_ready = false;
  bool m_stored = false;
  bool m_secondTable = false;
  bool m_series300 = false;
  uint32_t m_index = 0;
  uint32_t m_case = 0;
  uint32_t m_row = kNoRow;
  double m_camera[9] = {};
  double m_difference[9] = {};
  const zrraw::HueRow* m_hue = nullptr;
};
