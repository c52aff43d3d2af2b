// A development-settings record written by the library's own settings
// classes, for the files the pipeline tests develop. Header-only: it is
// compiled into the test programs that link the settings records.
#pragma once
#include <cstdint>
#include <vector>

#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrFisheye.h"
#include "develop/CZrImageProcSet.h"
#include "develop/CZrLumevo.h"
#include "develop/CZrLutGroup.h"
#include "develop/CZrNoiseReduction.h"
#include "develop/CZrRect.h"
#include "develop/CZrSizeRes.h"
#include "develop/CZrUSMList.h"
#include "develop/CZrVignette.h"
#include "develop/CZrWBAdjustment.h"
#include "plavex/PlavexError.h"

namespace devtest {

struct SettingsRecord {
  // The geometry of an image of the developed size width x height, with a
  // crop in its pixels when given.
  SettingsRecord(uint32_t width, uint32_t height, const CZrRect* crop = nullptr)
      : geometry(width, height, crop, 300.0) {
    const ZrRGB black = {0, 0, 0};
    for (int id = 1; id <= 3; ++id) {
      curves1.CreateChannel(id, black, black, black);
      curves2.CreateChannel(id, black, black, black);
    }
  }

  CZrSizeRes geometry;
  bool withGeometry = true;
  CZrExposureAdjustment exposure;
  bool withExposure = false;
  CZrWBAdjustment whiteBalance;
  bool withWhiteBalance = false;
  CZrLutGroup curves1, curves2;
  bool withCurves1 = false, withCurves2 = false;
  CZrUSMList sharpening;
  bool withSharpening = false;
  CZrNoiseReduction noise;
  bool withNoise = false;
  CZrVignette vignette;
  bool withVignette = false;
  CZrLumevo lumevo;
  bool withLumevo = false;
  CZrFisheye fisheye;
  bool withFisheye = false;
  // The dust-removal record (the caller's), none when null.
  IZrState* dust = nullptr;
  uint8_t flip = 0;
  int16_t rotation = 0;
  // The host's output format code (0 none).
  uint32_t outputFormat = 0;

  std::vector<uint8_t> Bytes() {
    CZrImageProcSet set;
    if (withGeometry) set.m_geometry = &geometry;
    set.m_geometryFlag = withGeometry ? 1 : 0;
    Attach(&set.m_exposure, &set.m_exposureFlag, &exposure, withExposure);
    Attach(&set.m_whiteBalance, &set.m_whiteBalanceFlag, &whiteBalance, withWhiteBalance);
    Attach(&set.m_curves1, &set.m_curves1Flag, &curves1, withCurves1);
    Attach(&set.m_curves2, &set.m_curves2Flag, &curves2, withCurves2);
    Attach(&set.m_sharpening, &set.m_sharpeningFlag, &sharpening, withSharpening);
    Attach(&set.m_noise, &set.m_noiseFlag, &noise, withNoise);
    Attach(&set.m_vignette, &set.m_vignetteFlag, &vignette, withVignette);
    Attach(&set.m_lumevo, &set.m_lumevoFlag, &lumevo, withLumevo);
    Attach(&set.m_fisheye, &set.m_fisheyeFlag, &fisheye, withFisheye);
    Attach(&set.m_dust, &set.m_dustFlag, dust, dust != nullptr);
    set.m_flip = flip;
    set.m_rotation = rotation;
    set.m_outputOptions[0] = outputFormat;
    std::vector<uint8_t> out;
    IPlavexError* err = set.Save(&out);
    if (err) {
      err->Release();
      out.clear();
    }
    return out;
  }

 private:
  template <class T>
  static void Attach(T** slot, uint8_t* flag, T* record, bool with) {
    if (!with) return;
    *slot = record;
    *flag = 1;
  }
};

}  // namespace devtest
