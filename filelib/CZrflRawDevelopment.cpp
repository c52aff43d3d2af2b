/*
 * Prepares a De-Bayer filter for a decoded camera-body mosaic and reports success as 1 or 0. The
 * mosaic's colour space decides first whether there is anything to develop. Then come the tuning
 * values for the sensitivity, the crop, the enabling, and on request the white-balance tables and
 * the filter pattern. The inputs come from the session's view and its metadata store, and nothing
 * is kept between calls.
 */
#include "filelib/CZrflRawDevelopment.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "devfilters/debayer/CDeBayerHalfFilter.h"
#include "devfilters/debayer/CDeBayerSingleHQ4Filter.h"
#include "devfilters/debayer/ZrDeBayerParams.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/MapPlavexError.h"
#include "filelib/core/ZrInfoRead.h"
#include "filelib/core/ZrInfoTypes.h"
#include "plavex/IPlavexDataSource.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const ZrInfoKey kSensitivityKey = 0x80002;
const uint32_t kSensitivityType = 260;
const ZrInfoKey kWhiteBalanceKey = 0x8000C;
const ZrInfoKey kCfaPatternKey = 0xA302;
// Camera models with their own ISO table, sensor crop or no colour tables.
const uint32_t kModelBase125 = 259;
const uint32_t kModelNoTables = 257;

// The part of the sensor each model keeps; others keep all but 12 pixels.
struct SensorCrop {
  uint32_t model;
  PlavexRect crop;
};
// Each crop has the size CZrflSession lists in kBodySizes: 3015 - 7 = 3008 and 2006 - 6 = 2000. A
// change here has to be made there too, or the described and the developed sizes part.
const SensorCrop kCrops[] = {
    {1025, {7, 6, 3015, 2006}},
    {259, {0, 0, 4016, 2616}},
    {260, {9, 3, 2473, 1635}},
};

// Releases the error and keeps only the fact that there was one, which is why Setup can answer no
// more than 0 or 1.
bool Fails(IPlavexError* err) {
  if (!err) return false;
  ReleaseError(&err);
  return true;
}

// A white-balance multiplier that cannot scale a table counts as 1.0.
double UsableMultiplier(double m) { return std::isfinite(m) && m > 0.0 ? m : 1.0; }

// The red and blue multipliers of the session, or when both are still 1.0
// the first two levels of the maker note's white balance.
void Multipliers(const ZrflSessionView& view, double* red, double* blue) {
  *red = view.wbRed;
  *blue = view.wbBlue;
  // The maker note is read only while both multipliers are exactly 1.0; a red of 1.5 with a blue
  // of 1.0 is used as given. The value must hold at least two whole doubles.
  if ((*red == 1.0 && *blue == 1.0) && view.store) {
    const uint32_t size = view.store->GetValueSize(kWhiteBalanceKey, 0);
    if (size >= 16 && size % 8 == 0) {
      std::vector<double> levels(size / 8);
      if (!Fails(view.store->GetValue(kWhiteBalanceKey, kZrTypeDoubles, size, levels.data(), 0))) {
        *red = levels[0];
        *blue = levels[1];
      }
    }
  }
  *red = UsableMultiplier(*red);
  *blue = UsableMultiplier(*blue);
}

void FillScaled(uint16_t* table, double multiplier) {
  for (long i = 0; i < 4096; ++i) {
    // Products are cut to whole numbers and held at 4095. With a multiplier of 1.5, entry 1000
    // becomes 1500, entry 2730 reaches 4095, and later entries stay there.
    const double v = i * multiplier;
    table[i] = v >= 4095.0 ? 4095 : static_cast<uint16_t>(v);
  }
}

}  // namespace

int32_t CZrflRawDevelopment::GetIsoForDeBayer(const IZrImageInfo* store, uint32_t cameraModel) {
  uint16_t values[2] = {0, 0};
  if (!store || store->GetValueSize(kSensitivityKey, 0) != 4 ||
      Fails(store->GetValue(kSensitivityKey, kSensitivityType, 4, values, 0)))
    return 0;
  // A first value of 0 marks a plain ISO number. Otherwise the second value is compared with the
  // model's base: 1600 gives -1 for model 259, while other models need 3200 for that.
  if (values[0] == 0) return values[1];
  const uint32_t base = cameraModel == kModelBase125 ? 800 : 1600;
  if (values[1] == 2 * base) return -1;
  if (values[1] == 4 * base) return -2;
  return 0;
}

uint32_t CZrflRawDevelopment::Setup(const ZrflSessionView& view, const IPlavexDataSource* mosaic,
                                    CDeBayerBase* filter, bool withColourTables) {
  long code = 0;
  if (!mosaic || Fails(mosaic->GetColorSpace(&code))) return 0;
  // A null filter is accepted for such a source, since there is nothing to configure; for a mosaic
  // it is refused below.
  if (code != static_cast<long>(plavex::kCsBodyMosaic1)) {
    if (filter) Fails(filter->Enable(false, false));
    return 1;
  }
  if (!filter) return 0;
  // Without the mosaic's size the filter would run unconfigured.
  long width = 1, height = 1;
  if (Fails(mosaic->GetSize(&width, &height))) return 0;
  const PlavexRect extent = {0, 0, width, height};

  // The filter code guards the cast below: only this filter class takes the tuning values.
  if (filter->GetFilterCode() == CDeBayerSingleHQ4Filter::kFilterCode) {
    ZrDeBayerParams params;
    if (view.store) {
      const int32_t iso = GetIsoForDeBayer(view.store, view.cameraModel);
      if (view.cameraModel == kModelBase125)
        params.SetFromIsoBase125(iso);
      else
        params.SetFromIso(iso);
    }
    static_cast<CDeBayerSingleHQ4Filter*>(filter)->SetParameters(&params);
  }
  if (filter->GetFilterCode() != CDeBayerHalfFilter::kFilterCode) {
    int32_t keyWidth = 0, keyHeight = 0;
    if (!ZrReadInfoInt(view.store, kZrKeyWidth, &keyWidth) || !ZrReadInfoInt(view.store, kZrKeyHeight, &keyHeight))
      return 0;
    // A model without an entry keeps the top left corner and loses 12 pixels on each axis, so 3000
    // x 2000 becomes 2988 x 1988. CZrflSession::GetNativeSize subtracts the same amount.
    PlavexRect crop = {0, 0, keyWidth - 12, keyHeight - 12};
    for (const SensorCrop& c : kCrops)
      if (c.model == view.cameraModel) crop = c.crop;
    // Enabling comes last, so a filter whose crop was refused is not switched on.
    if (Fails(filter->SetAspectCorrection(false, &extent, false)) || Fails(filter->SetCropRect(&crop, &extent, false)) ||
        Fails(filter->Enable(true, false)))
      return 0;
  }
  if (!withColourTables) return 1;

  uint32_t result = 1;
  // From here a refused table or pattern only turns the result to 0, and the remaining steps still
  // run.
  if (Fails(filter->SetChannelLUTs(0, 0, nullptr, nullptr, nullptr, true))) result = 0;
  if (view.cameraModel != kModelNoTables) {
    std::unique_ptr<uint16_t[]> tables(new (std::nothrow) uint16_t[3 * 4096]);
    if (!tables) return 0;
    uint16_t* red = tables.get();
    uint16_t* green = red + 4096;
    uint16_t* blue = green + 4096;
    double redScale = 1.0, blueScale = 1.0;
    Multipliers(view, &redScale, &blueScale);
    FillScaled(red, redScale);
    // A multiplier of 1.0 maps each entry to itself, so green stays the reference for the other
    // two.
    FillScaled(green, 1.0);
    FillScaled(blue, blueScale);
    if (Fails(filter->SetChannelLUTs(12, 12, red, green, blue, true))) result = 0;
  }
  const uint32_t size = view.store ? view.store->GetValueSize(kCfaPatternKey, 0) : 0;
  // A file without a pattern is no failure; the filter then keeps the pattern it has.
  if (size > 0) {
    std::vector<uint8_t> pattern;
    // The size comes from the file's metadata, so an allocation that fails is answered as a
    // refusal.
    try {
      pattern.resize(size);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    const uint32_t type = view.store->GetValueType(kCfaPatternKey, 0);
    if (Fails(view.store->GetValue(kCfaPatternKey, type, size, pattern.data(), 0)) ||
        Fails(filter->SetCFAPattern(pattern.data(), size, false)))
      result = 0;
  }
  return result;
}
