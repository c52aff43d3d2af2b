// Seeds of fuzz_pipeline_settings: development-settings records of the
// 40 x 30 image with each kind of part: none, geometry alone (crop, scale,
// turn), exposure and white balance, curves, sharpening passes, noise and
// fine edge, vignetting, Lumevo and fisheye.
#include <cstdint>
#include <vector>

#include "support/develop/SettingsRecord.h"

namespace zrfuzz {

// Each block fills its own record and appends its bytes, so no value carries over from one seed to
// the next. A part gets its "with" flag set next to its values.
std::vector<std::vector<uint8_t>> Seeds_pipeline_settings() {
  std::vector<std::vector<uint8_t>> seeds;
  // Zero bytes of input, not a record without parts.
  seeds.push_back({});
  {
    // The record takes the rectangle by address, so the crop is declared first and outlives it.
    const CZrRect crop(3, 4, 25, 33);
    devtest::SettingsRecord r(40, 30, &crop);
    r.rotation = 90;
    r.flip = 1;
    // Halves whatever scale the constructor derived, so the seed follows the image size.
    r.geometry.SetScale(0.5 * r.geometry.GetScale());
    seeds.push_back(r.Bytes());
  }
  {
    devtest::SettingsRecord r(40, 30);
    r.withExposure = true;
    r.exposure.m_exposureCompensation = 1.5;
    r.exposure.m_toneCompensation = 4;
    r.exposure.m_colourMode = 2;
    r.exposure.m_hueSet = 1;
    r.exposure.m_hueStep = 6;
    r.exposure.m_saturationSet = 1;
    r.exposure.m_saturationLevel = 4;
    r.exposure.m_sharpening = 4;
    r.withWhiteBalance = true;
    r.whiteBalance.m_mode = 3;
    r.whiteBalance.m_preset = 0x500;
    r.whiteBalance.m_kelvin = 5400;
    seeds.push_back(r.Bytes());
  }
  {
    devtest::SettingsRecord r(40, 30);
    r.withCurves1 = true;
    r.withCurves2 = true;
    // The cast is unchecked: the channel fetched must really be a CZrLutChannel.
    static_cast<CZrLutChannel*>(r.curves1.GetChannel(0))->SetGamma(1.5);
    static_cast<CZrLutChannel*>(r.curves2.GetChannelById(2))->SetLevels(0.1, 0.9, 0.0, 1.0);
    // Clears a flag that the other blocks leave as the constructor set it.
    r.withGeometry = false;
    seeds.push_back(r.Bytes());
  }
  {
    devtest::SettingsRecord r(40, 30);
    r.withSharpening = true;
    // Nine passes against seven colour values, so passes 7 and 8 wrap to colours 0 and 1 and two
    // colours occur twice. Amounts run from 20 to 60, radii from 2 to 10.
    for (uint32_t i = 0; i < 9; ++i) {
      CZrUSM pass;
      pass.m_colour = i % 7;
      pass.m_amount = static_cast<uint16_t>(20 + 5 * i);
      pass.m_radius = static_cast<uint16_t>(2 + i);
      pass.m_threshold = static_cast<uint8_t>(i);
      r.sharpening.Add(pass);
    }
    r.withNoise = true;
    r.noise.m_level = 7;
    r.noise.m_fineEdge = 1;
    seeds.push_back(r.Bytes());
  }
  {
    devtest::SettingsRecord r(40, 30);
    r.withVignette = true;
    r.vignette.m_amount = -40;
    r.withLumevo = true;
    r.withFisheye = true;
    r.fisheye.m_mode = 7;
    seeds.push_back(r.Bytes());
  }
  return seeds;
}

}  // namespace zrfuzz
