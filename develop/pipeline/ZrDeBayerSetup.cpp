/*
 * Prepares the demosaicing and vignette filters from the image's metadata and the pipeline's
 * snapshot. ConfigureDeBayer switches its filter off for sources that are not a body mosaic;
 * otherwise it sets noise parameters by ISO, then crop, channel tables and colour filter pattern.
 * ConfigureVignette sets sensor size, lens data and f-number before the amount, and ends with the
 * filter either fully set up and enabled or told to disable. Both hold the pipeline mutex
 * throughout, and ConfigureDeBayer calls GetImageSize, which locks it again.
 */
#include "develop/pipeline/ZrDeBayerSetup.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "develop/CZrVignette.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrCameraFunctions.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "develop/pipeline/ZrPipelineKeys.h"
#include "devfilters/debayer/CDeBayerSingleHQ4Filter.h"
#include "devfilters/debayer/ZrDeBayerParams.h"
#include "devfilters/vignette/CFltVignette.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"
#include "plavex/IPlavexImage.h"
#include "plavex/PlavexColorSpace.h"

namespace {

const long kSrc = zrsrc::kPipeline;
const uint32_t kLensDataBytes = 31;
const int32_t kTableEntries = 4096;
// The f-number used when the image gives none.
const double kDefaultFNumber = 5.65685;

struct Crop {
  uint16_t family;
  PlavexRect rect;
};
// The extents must agree with the developed sizes that GetOutputSize reports for these families:
// 3015 - 7 by 2006 - 6 is 3008 by 2000, and the other is 2464 by 1632.
const Crop kCrops[] = {{kFamilyR500, {7, 6, 3015, 2006}}, {kFamilyR8S, {9, 3, 2473, 1635}}};

// Maps 12-bit values to 12-bit values, saturating at 4095: a multiplier of 1.5 takes 1000 to 1500
// and everything from 2730 up to 4095. The multiplier must not be negative, since the result is
// cast to an unsigned type.
void FillScaled(uint16_t* table, double multiplier) {
  for (int32_t i = 0; i < kTableEntries; ++i) {
    const double v = i * multiplier;
    table[i] = v >= 4095.0 ? 4095 : static_cast<uint16_t>(v);
  }
}

// The lens record's six bytes by its version; false for another version.
bool LensBytes(const uint8_t* record, uint8_t* lens) {
  // The record opens with its version as four characters without a terminator, hence memcmp. The
  // offsets must stay below the 31 bytes that the caller reads.
  static const int kOffsets0100[6] = {13, 14, 15, 16, 17, 18};
  static const int kOffsets0101[6] = {4, 5, 19, 20, 21, 22};
  const int* offsets = nullptr;
  if (std::memcmp(record, "0100", 4) == 0) {
    offsets = kOffsets0100;
  } else if (std::memcmp(record, "0101", 4) == 0) {
    offsets = kOffsets0101;
  } else {
    return false;
  }
  for (int i = 0; i < 6; ++i) lens[i] = record[offsets[i]];
  return true;
}

}  // namespace

int32_t GetIsoForDeBayer(const IZrImageInfo* info) {
  uint16_t values[2] = {0, 0};
  if (!ZrReadInfoRecord(info, zrkey::kIso, info ? info->GetValueType(zrkey::kIso, 0) : 0, sizeof values, values)) return 0;
  // With a first value of 0 the second is the plain ISO. Otherwise only two settings are
  // recognised, as negative codes: 3200 gives -1 and 6400 gives -2, or 1600 and 3200 for
  // kFamilyR7Q.
  if (values[0] == 0) return values[1];
  const uint32_t base = GetCameraModelFamily(info) == kFamilyR7Q ? 800 : 1600;
  if (values[1] == 2 * base) return -1;
  if (values[1] == 4 * base) return -2;
  return 0;
}

bool ConfigureDeBayer(CDeBayerBase* filter, const ImageProperties* p, int32_t reduction, bool* patternRefused) {
  if (patternRefused) *patternRefused = false;
  if (!p || !p->m_source) return false;
  CZrPropertiesMutex::CGuard guard;
  long code = 0;
  if (!ZrTake(p->m_source->GetColorSpace(&code))) return false;
  // Nothing needs demosaicing here, so this counts as success even with a null filter; only a
  // mosaic source requires one.
  if (static_cast<uint32_t>(code) != plavex::kCsBodyMosaic1) {
    if (filter) ZrTake(filter->Enable(false, true));
    return true;
  }
  if (!filter) return false;
  const int32_t r = reduction >= 1 ? reduction : 1;
  int32_t storedWidth = 0, storedHeight = 0;
  GetImageSize(p->m_info, &storedWidth, &storedHeight);
  long w = 0, h = 0;
  if (!ZrTake(p->m_source->GetSize(&w, &h))) return true;

  // The filter code is what makes the downcast below valid. Other filters keep their own
  // parameters.
  if (filter->GetFilterCode() == CDeBayerSingleHQ4Filter::kFilterCode) {
    ZrDeBayerParams params;
    if (p->m_info) {
      const int32_t iso = GetIsoForDeBayer(p->m_info);
      if (p->m_family == kFamilyR7Q)
        params.SetFromIsoBase125(iso);
      else
        params.SetFromIso(iso);
    }
    static_cast<CDeBayerSingleHQ4Filter*>(filter)->SetParameters(&params);
  }
  const PlavexRect extent = {0, 0, w, h};
  PlavexRect crop = {0, 0, storedWidth - 12, storedHeight - 12};
  for (const Crop& c : kCrops)
    if (c.family == p->m_family) crop = c.rect;
  // Integer division rounds each edge down: at reduction 2 the kFamilyR500 crop becomes 3, 3,
  // 1507, 1003.
  crop.left /= r;
  crop.top /= r;
  crop.right /= r;
  crop.bottom /= r;
  // The crop of the camera's table never reaches beyond the source.
  crop.left = std::max(0L, std::min(crop.left, w));
  crop.top = std::max(0L, std::min(crop.top, h));
  // Left and top are limited first and serve as lower bounds here, so the crop can become empty
  // but never inverted.
  crop.right = std::max(crop.left, std::min(crop.right, w));
  crop.bottom = std::max(crop.top, std::min(crop.bottom, h));
  ZrTake(filter->SetAspectCorrection(false, &extent, true));
  ZrTake(filter->SetCropRect(&crop, &extent, true));
  ZrTake(filter->Enable(true, true));
  // Clears tables left from an earlier image; for kFamilyR7 none are set afterwards. The filter is
  // already enabled, so a failure from here on returns false without disabling it.
  ZrTake(filter->SetChannelLUTs(0, 0, nullptr, nullptr, nullptr, true));

  bool result = true;
  if (p->m_family != kFamilyR7) {
    std::unique_ptr<uint16_t[]> tables(new (std::nothrow) uint16_t[3 * kTableEntries]);
    if (!tables) return false;
    uint16_t* red = tables.get();
    uint16_t* green = red + kTableEntries;
    uint16_t* blue = green + kTableEntries;
    FillScaled(red, p->m_cameraRed);
    FillScaled(green, 1.0);
    FillScaled(blue, p->m_cameraBlue);
    if (!ZrTake(filter->SetChannelLUTs(12, 12, red, green, blue, true))) result = false;
  }
  const uint32_t size = p->m_info ? p->m_info->GetValueSize(zrkey::kCfaPattern, 0) : 0;
  if (size > 0) {
    std::vector<uint8_t> pattern;
    try {
      pattern.resize(size);
    } catch (...) {
      return false;
    }
    const uint32_t type = p->m_info->GetValueType(zrkey::kCfaPattern, 0);
    if (!ZrTakeInfoValue(p->m_info, zrkey::kCfaPattern, type, size, pattern.data())) {
      result = false;
    } else if (!ZrTake(filter->SetCFAPattern(pattern.data(), size, false))) {
      // Set only when the pattern was read but the filter rejected it, which lets the caller tell
      // this from an unreadable pattern or a failed table.
      if (patternRefused) *patternRefused = true;
      result = false;
    }
  }
  return result;
}

void ConfigureVignette(const ImageProperties* p, CFltVignette* filter, double pixelScale) {
  if (!filter) return;
  CZrPropertiesMutex::CGuard guard;
  if (!p || !p->m_vignettePresent || !p->m_vignette || p->m_vignette->m_amount == 0) {
    ZrTake(filter->Enable(false, true));
    return;
  }
  const IZrImageInfo* info = p->m_info;
  double diagonal = 0.0;
  // An error here serves as a flag: lens data is then skipped and the f-number becomes 1.0.
  IPlavexError* sensorError = ZrReadInfoDouble(info, zrkey::kSensorDiagonal, &diagonal)
                                  ? filter->SetSensorDiagonal(diagonal, true)
                                  : filter->SetDefaultSensorSize(true);
  double fNumber = kDefaultFNumber;
  if (sensorError) {
    sensorError->Release();
    fNumber = 1.0;
  } else {
    uint8_t lensType[8] = {};
    const uint32_t lensTypeType = info ? info->GetValueType(zrkey::kLensType, 0) : 0;
    uint8_t record[kLensDataBytes] = {};
    const uint32_t recordType = info ? info->GetValueType(zrkey::kLensData, 0) : 0;
    IPlavexError* lensError = nullptr;
    // Byte 2 of the lens type is tested only after a successful read. If it is 0 or either record
    // is unreadable, the filter gets null lens data and the default f-number stays.
    if (!ZrReadInfoRecord(info, zrkey::kLensType, lensTypeType, sizeof lensType, lensType) || lensType[2] == 0 ||
        !ZrReadInfoRecord(info, zrkey::kLensData, recordType, sizeof record, record)) {
      lensError = filter->SetLensData(nullptr, true);
    } else {
      ZrReadInfoDouble(info, zrkey::kFNumber, &fNumber);
      uint8_t lens[6];
      // An unknown record version is turned into an error so that it takes the same path as lens
      // data the filter refuses.
      lensError = LensBytes(record, lens) ? filter->SetLensData(lens, true)
                                          : IPlavexError::Add(nullptr, kSrc, __LINE__, 0, zrerr::kUnsupported);
    }
    if (lensError) {
      lensError->Release();
      fNumber = 1.0;
    }
  }
  // The amount is a signed 16-bit percentage: a stored 65486 reads as -50 and gives -0.5.
  const double amount = static_cast<int16_t>(p->m_vignette->m_amount) * 0.01;
  IPlavexError* err = filter->SetFNumber(fNumber, true);
  // Each step runs only if the one before succeeded, so the filter is never enabled here with a
  // setting that failed.
  if (!err) err = filter->SetAmount(amount, true);
  if (!err) err = filter->SetPixelScale(pixelScale, true);
  if (!err) err = filter->Enable(true, true);
  if (err) {
    err->Release();
    ZrTake(filter->Enable(false, true));
  }
}
