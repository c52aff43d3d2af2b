// Every settings record of one development attached to a settings
// container, as the container tests, the settings seeds and the settings
// fuzz target use it. The dust-removal record stands in as any record with
// its id.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrFisheye.h"
#include "develop/CZrImageProcSet.h"
#include "develop/CZrLEGeneral.h"
#include "develop/CZrLumevo.h"
#include "develop/CZrLutChannel.h"
#include "develop/CZrLutGroup.h"
#include "develop/CZrNoiseReduction.h"
#include "develop/CZrRect.h"
#include "develop/CZrRedEyeReduction.h"
#include "develop/CZrSizeRes.h"
#include "develop/CZrUSM.h"
#include "develop/CZrUSMList.h"
#include "develop/CZrVignette.h"
#include "develop/CZrWBAdjustment.h"

namespace devtest {

// A record with the dust-removal id that keeps its payload.
class DustStandIn : public IZrState {
 public:
  // 16 bytes of id, 2 bytes set to 1 and 0, and 4 bytes of length.
  enum { kHeader = 22 };
  // Returns the full size whether or not anything was written, so a call with a null buffer asks
  // for the space needed. A buffer that is too small is left untouched.
  int32_t Write(uint8_t* buffer, int32_t size) override {
    const int32_t total = kHeader + static_cast<int32_t>(payload.size());
    if (buffer && size >= total) {
      std::memcpy(buffer, GetStateID(), 16);
      buffer[16] = 1;
      buffer[17] = 0;
      // The stored length counts its own four bytes besides the payload: 7 payload bytes give a
      // length of 11 and a record of 29 bytes in all.
      const uint32_t length = static_cast<uint32_t>(payload.size()) + 4;
      std::memcpy(buffer + 18, &length, 4);
      if (!payload.empty()) std::memcpy(buffer + kHeader, payload.data(), payload.size());
    }
    return total;
  }
  // Everything after the header up to size becomes the payload; the length field is not consulted,
  // so the caller must pass the size of exactly this record. A short buffer or another id returns
  // 0 and keeps the old payload.
  int32_t Read(const uint8_t* buffer, int32_t size) override {
    if (size < kHeader || std::memcmp(buffer, GetStateID(), 16) != 0) return 0;
    payload.assign(buffer + kHeader, buffer + size);
    return size;
  }
  const uint8_t* GetStateID() const override {
    // {F852757D-654C-460B-9D02-64665E45696B} in memory order.
    static const uint8_t id[16] = {0x7D, 0x75, 0x52, 0xF8, 0x4C, 0x65, 0x0B, 0x46,
                                   0x9D, 0x02, 0x64, 0x66, 0x5E, 0x45, 0x69, 0x6B};
    return id;
  }
  std::vector<uint8_t> payload;
};

// The container holds plain pointers to its sibling members. It is declared last, so it is built
// after the records it points to and destroyed before them.
struct Development {
  CZrUSMList usm;
  CZrLutGroup curves1, curves2, curves3;
  CZrLumevo lumevo;
  CZrSizeRes geometry;
  CZrExposureAdjustment exposure;
  CZrWBAdjustment wb;
  CZrNoiseReduction noise;
  CZrFisheye fisheye;
  CZrLEGeneral le;
  CZrVignette vignette;
  CZrRedEyeReduction redEye;
  DustStandIn dust;
  CZrImageProcSet set;

  Development() {
    set.m_sharpening = &usm;
    set.m_curves1 = &curves1;
    set.m_curves2 = &curves2;
    set.m_curves3 = &curves3;
    set.m_lumevo = &lumevo;
    set.m_geometry = &geometry;
    set.m_exposure = &exposure;
    set.m_whiteBalance = &wb;
    set.m_noise = &noise;
    set.m_fisheye = &fisheye;
    set.m_leGeneral = &le;
    set.m_vignette = &vignette;
    set.m_redEye = &redEye;
    set.m_dust = &dust;
  }
  // A copied container would still point at the records of the object it was copied from, so
  // copying is ruled out.
  Development(const Development&) = delete;
  Development& operator=(const Development&) = delete;

  // A setting in every record.
  void Fill() {
    CZrUSM pass;
    pass.m_amount = 120;
    pass.m_radius = 7;
    usm.Add(pass);
    const ZrRGB black = {0, 0, 0}, red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255},
                white = {255, 255, 255};
    // Channel 0 is fetched without being created, in both groups; channels 1 to 3 have to be made
    // with CreateChannel first.
    static_cast<CZrLutChannel*>(curves1.GetChannel(0))->SetGradientColours(black, white);
    curves1.CreateChannel(1, red, black, red)->AddPoint(0.3, 0.4);
    curves1.CreateChannel(2, green, black, green);
    curves1.CreateChannel(3, blue, black, blue)->SetGamma(1.2);
    static_cast<CZrLutChannel*>(curves2.GetChannel(0))->SetBrightness(0.5);
    curves2.m_contrast1 = -0.25;
    for (int id = 1; id <= 3; ++id) curves2.CreateChannel(id, black, black, black);
    lumevo.m_a = 11;
    CZrRect crop(10, 20, 110, 220);
    // The assignment replaces the whole record, so the rotation has to be set after it or it would
    // be lost.
    geometry = CZrSizeRes(1000, 750, &crop, 300.0);
    geometry.SetRotation(0, 90, 1);
    exposure.m_exposureCompensation = 0.5;
    exposure.m_colourMode = 2;
    wb.m_red = 2.0;
    wb.m_blue = 1.25;
    wb.m_mode = 3;
    wb.m_kelvin = 6500;
    noise.m_level = 5;
    fisheye.m_mode = 8;
    le.m_values[3] = 44;
    vignette.m_amount = -30;
    redEye.Add({1, 2, 3});
    dust.payload = {'D', 's', 't', 'R', 1, 2, 3};
    // Giving a record values does not touch the container; these flags are set separately, next to
    // values that belong to the container itself, such as the flip and the rotation.
    set.m_sharpeningFlag = 1;
    set.m_curves1Flag = 1;
    set.m_curves2Flag = 1;
    set.m_flip = 1;
    set.m_rotation = 90;
    set.m_lumevoFlag = 1;
    set.m_geometryFlag = 1;
    set.m_exposureFlag = 1;
    set.m_whiteBalanceFlag = 1;
    set.m_noiseFlag = 1;
    set.m_fisheyeFlag = 1;
    set.m_vignetteFlag = 1;
    set.m_redEyeFlag = 1;
    set.m_dustFlag = 1;
    set.m_byteBlock = {9, 8, 7};
    // The seven options become 100 to 106, all different, so a swapped or shifted entry shows up
    // in a comparison.
    for (int i = 0; i < 7; ++i) set.m_outputOptions[i] = 100u + i;
  }

  // The two passes the pipeline makes: everything but the geometry, then the
  // geometry once the rotated image size is known.
  int32_t ReadTwoPasses(const std::vector<uint8_t>& bytes) {
    // This mask has all bits set except 0x20, and the second pass has 0x20 alone, so no record bit
    // is selected in both passes. Both passes read the same bytes from the start. The mask goes
    // back to 0 afterwards, and the value returned is that of the first pass.
    set.m_recordMask = 0xFFFFFFDFu;
    int32_t n = set.ReadSettings(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 0);
    set.m_recordMask = 0x20;
    set.ReadSettings(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 0);
    set.m_recordMask = 0;
    return n;
  }
};

}  // namespace devtest
