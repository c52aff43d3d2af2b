/*
 * Settles which colour profile an image is converted from and gets a colour engine for it. The
 * folder and the path table are shared by the whole process, and the folder must be set first
 * because later paths are joined to it. ChooseInputProfile picks a standard, embedded or generated
 * profile; for a generated one, WriteCameraProfile gathers white balance, tone and exposure as
 * parameters, builds the profile bytes or finds them again, and puts them in a file. An empty path
 * stands for failure, and AcquireInputEngineFrom refuses it.
 */
#include "develop/pipeline/ZrPipelineProfiles.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "color/rawprofile/CZrRawProfileBuilder.h"
#include "color/rawprofile/ZrRawProfileStore.h"
#include "develop/CZrExposureAdjustment.h"
#include "develop/CZrWBAdjustment.h"
#include "develop/pipeline/CZrCameraProfileFile.h"
#include "develop/pipeline/CZrFileSavingUtilities.h"
#include "develop/pipeline/CZrPipelineState.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrCameraFunctions.h"
#include "develop/pipeline/ZrCameraToneCurves.h"
#include "develop/pipeline/ZrEngineCache.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "develop/pipeline/ZrPipelineKeys.h"
#include "plavex/IPlavexImage.h"
#include "zrwin/windows.h"
#include "zrwin/zrabi.h"

namespace {

typedef ZrRawProfileParams P;

// Either empty or ending in a backslash; JoinProfilePath relies on this and adds no separator.
char s_folder[kZrProfilePathBytes] = {};
char s_table[5][kZrProfilePathBytes] = {};

const char kSrgb[] = "ZRsRGB.icm";
const char kAdobe[] = "ZRAdobe.icm";
const char kNtsc[] = "ZRNTSC.icm";
const char kLch[] = "ZRLch2.icm";

const uint32_t kColourBalanceBytes = 304;

// Serves both as the camera's own tone value and as the tone code given to the builder; it is the
// one tone that needs a curve supplied with the parameters.
const uint32_t kCameraToneCurve = 16;
const size_t kCurveEntries = 65536;

// A value read from a file that no formula can use counts as unreadable.
double Usable(double v, double fallback) { return std::isfinite(v) && v > 0.0 ? v : fallback; }

// The index goes into the profile parameters, and 5 also selects another default tone; 0 stands
// for a family not listed.
uint32_t FamilyIndex(uint16_t family) {
  switch (family) {
    case kFamilyR7: return 1;
    case kFamilyR7Q: return 2;
    case kFamilyR7S: return 3;
    case kFamilyR500: return 4;
    case kFamilyR8S: return 5;
    default: return 0;
  }
}

bool HasColourBalanceRecord(uint16_t family) { return family == kFamilyR500 || family == kFamilyR8S; }

// The tone every form falls back to.
uint32_t DefaultTone(uint32_t familyIndex, uint32_t colourMode) {
  return familyIndex == 5 ? 3 : 2 + (colourMode == 4 ? 1 : 0);
}

// The kelvin and light kind of the camera's own preset 2 by its fine tune.
void CameraPresetLight(int32_t fineTune, uint32_t* kelvin, uint32_t* lightKind) {
  *lightKind = 2;
  // Negative tunes raise the temperature and positive ones lower it. Zero, or a tune outside -6 to
  // 6, ends in the last branch with 4200 K, the only one that changes the light kind to 1.
  if (fineTune >= -6 && fineTune <= -3) {
    *kelvin = 7200;
  } else if (fineTune == -2) {
    *kelvin = 6500;
  } else if (fineTune == -1) {
    *kelvin = 5500;
  } else if (fineTune == 1) {
    *kelvin = 3700;
  } else if (fineTune == 2) {
    *kelvin = 3000;
  } else if (fineTune >= 3 && fineTune <= 6) {
    *kelvin = 2700;
  } else {
    *kelvin = 4200;
    *lightKind = 1;
  }
}

// Parameters 4 and 11 to 19.
void FillWhiteBalance(P* params, const ImageProperties* p) {
  const IZrImageInfo* info = p->m_info;
  const CZrWBAdjustment* wb = p->m_whiteBalancePresent ? p->m_whiteBalance : nullptr;
  uint32_t kind = 0, kelvin = 0, lightKind = 0, code = 0, flag = 0;
  double red = 1.0, blue = 1.0;
  int32_t fineTune = 0;
  // Modes 1 and 2 count as "as shot": like an absent record, they lead to the camera's own values
  // in the other branch.
  if (wb && wb->m_mode != 1 && wb->m_mode != 2) {
    const uint32_t preset = wb->m_preset;
    if (wb->m_mode == 4) {
      kind = 5;
      kelvin = WBPresetToKelvin(preset);
    } else if (wb->m_mode == 0) {
      kind = 0;
    } else {
      kind = 4;
      if (preset >= 0x300 && preset <= 0x304) {
        kelvin = 4200;
        lightKind = 1;
      } else if (preset >= 0x400 && preset <= 0x404) {
        kelvin = 4200;
        lightKind = 2;
      } else if (preset == 0x500) {
        kelvin = 5400;
        lightKind = 3;
      } else {
        kelvin = WBPresetToKelvin(preset);
      }
    }
    flag = wb->m_mode == 3 && preset == 0x500 ? 1 : 0;
    // Kelvin is capped before it is narrowed to 16 bits, since a larger value would otherwise wrap
    // to a low temperature.
    WBKelvinToMultipliers(static_cast<int32_t>(preset), static_cast<uint16_t>(kelvin > 65535 ? 65535 : kelvin), &red,
                          &blue, p->m_family);
  } else {
    uint8_t record[8] = {};
    const uint32_t type = info ? info->GetValueType(zrkey::kWhiteBalance, 0) : 0;
    // The stored type is asked for and passed back, so only the size of eight bytes decides
    // whether the record is accepted.
    if (ZrReadInfoRecord(info, zrkey::kWhiteBalance, type, sizeof record, record)) {
      uint32_t first = 0;
      std::memcpy(&first, record, 4);
      // Only the low four bits are tested, so 0x17 also gives kind 3 with code 7. When the record
      // could not be read, kind stays 0, which differs from a record whose first word is 0 (kind
      // 1).
      if ((first & 0xF) == 7) {
        kind = 3;
        code = 7;
      } else if (first == 0) {
        kind = 1;
        uint32_t light = 0;
        if (ZrReadInfoU32(info, zrkey::kLightKind, &light)) lightKind = light;
      } else {
        kind = 2;
        code = first;
      }
    }
    uint32_t tune = 0;
    if (ZrReadInfoU32(info, zrkey::kFineTune, &tune)) {
      // Large values are negative 16-bit numbers stored unsigned: 65534 becomes -2, which for
      // preset 2 means 6500 K.
      fineTune = tune > 32000 ? static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(tune)))
                              : static_cast<int32_t>(tune);
    }
    if (kind == 2 && code == 2) CameraPresetLight(fineTune, &kelvin, &lightKind);
    red = p->m_cameraRed;
    blue = p->m_cameraBlue;
    const uint32_t flashType = info ? info->GetValueType(zrkey::kFlash, 0) : 0;
    const uint32_t flashSize = info ? info->GetValueSize(zrkey::kFlash, 0) : 0;
    // The value's length varies, but only its first byte is used; one longer than the buffer is
    // skipped and leaves the flag 0.
    if (flashSize > 0 && flashSize <= 64) {
      uint8_t flash[64] = {};
      if (ZrTakeInfoValue(info, zrkey::kFlash, flashType, flashSize, flash)) flag = flash[0];
    }
    // The camera's own record travels to the builder as it is.
    uint32_t words[2];
    std::memcpy(words, record, sizeof words);
    // Set only in this branch, as two raw words; they are zero when the key is missing or not
    // eight bytes long.
    params->Set(P::kR8sLightFlag, words[0]);
    params->Set(P::kR8sTemperature, words[1]);
  }
  params->Set(P::kWbSource, kind);
  params->Set(P::kFlash, flag);
  params->SetDouble(P::kWbRedGain, red);
  params->SetDouble(P::kWbBlueGain, blue);
  params->Set(P::kColourTemperature, kelvin);
  params->Set(P::kWbSetting, code);
  params->Set(P::kWbFineTune, static_cast<uint32_t>(fineTune));
  params->Set(P::kLightKind, lightKind);
}

}  // namespace

// The output is emptied before path is read, so path must not point into out: copying a buffer
// onto itself would lose its text.
void CopyProfilePath(char* out, size_t size, const char* path) {
  if (!out || size == 0) return;
  out[0] = '\0';
  if (!path) return;
  const size_t n = strnlen(path, size);
  if (n == size) return;
  std::memcpy(out, path, n + 1);
}

void SetProfilePath(const char* path) {
  s_folder[0] = '\0';
  if (!path) return;
  const size_t n = std::strlen(path);
  const bool separator = n > 0 && path[n - 1] == '\\';
  // Counts the backslash still to be added and keeps one byte for the NUL: the longest folder is
  // 258 characters without a final backslash and 259 with one.
  if (n + (separator ? 0 : 1) >= kZrProfilePathBytes) return;
  std::memcpy(s_folder, path, n);
  if (!separator) s_folder[n] = '\\';
  s_folder[n + (separator ? 0 : 1)] = '\0';
}

const char* GetProfileFolderPath() { return s_folder; }

const char* GetProfilePath(int32_t index) { return index >= 0 && index < 5 ? s_table[index] : ""; }

char* JoinProfilePath(char (&out)[kZrProfilePathBytes], const char* name) {
  out[0] = '\0';
  if (!name) return out;
  const size_t folder = std::strlen(s_folder), length = std::strlen(name);
  // Folder and name together may have 259 characters; a path that is too long is dropped whole,
  // never cut, so no wrong file can be named.
  if (folder + length >= kZrProfilePathBytes) return out;
  std::memcpy(out, s_folder, folder);
  std::memcpy(out + folder, name, length + 1);
  return out;
}

// Call SetProfilePath first, as entries 2 and 4 are joined to the folder at this moment and do not
// follow a later change of it. The third and fifth arguments are ignored.
bool SetProfilePaths(const char* srgb, const char* cmyk, const char*, const char* unused, const char*) {
  CopyProfilePath(s_table[0], srgb);
  CopyProfilePath(s_table[1], cmyk);
  JoinProfilePath(s_table[2], kLch);
  CopyProfilePath(s_table[3], "");
  JoinProfilePath(s_table[4], kSrgb);
  (void)unused;
  for (const char* path : s_table)
    if (!path[0] || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return false;
  return true;
}

// Raw data of compact families and data that is not raw get an existing profile and return early;
// the rest of the method is for generated profiles. The output is emptied first and filled only on
// success, so each error return below gives the empty path.
char* WriteCameraProfile(char (&out)[kZrProfilePathBytes], const ImageProperties* p) {
  out[0] = '\0';
  if (!p) return out;
  // Held until the method returns, because the exposure and white-balance records are read through
  // the snapshot's pointers along the way.
  CZrPropertiesMutex::CGuard guard;
  const IZrImageInfo* info = p->m_info;
  const uint16_t family = p->m_family;
  const uint32_t familyIndex = FamilyIndex(family);
  uint32_t cameraMode = 1;
  const bool cameraModeRead = ZrReadInfoU32(info, zrkey::kColourMode, &cameraMode);
  if (!cameraModeRead) cameraMode = 1;

  uint32_t colourMode = 0;
  bool fromSettings = false;
  if (p->m_exposurePresent && p->m_exposure && p->m_exposure->m_colourMode != 0) {
    // Translates the record's modes into the builder's numbering: 1 becomes 2, 2 becomes 3 and 3
    // becomes 1, while 4 stays. A mode above 4 gives 0 but still counts as chosen by the settings.
    static const uint32_t kFromSettings[5] = {0, 2, 3, 1, 4};
    const uint32_t m = p->m_exposure->m_colourMode;
    colourMode = m <= 4 ? kFromSettings[m] : 0;
    fromSettings = true;
  } else if (cameraModeRead) {
    // The camera's modes 1, 2 and 3 become 2, 3 and 4; another value becomes 0.
    colourMode = cameraMode >= 1 && cameraMode <= 3 ? cameraMode + 1 : 0;
  } else {
    colourMode = family == kFamilyR7 ? 1 : 0;
  }

  if (p->m_cameraRaw && IsCompactRawFamily(family)) return JoinProfilePath(out, kSrgb);
  if (!p->m_cameraRaw) {
    if (p->m_embeddedProfileCopied) {
      CopyProfilePath(out, p->m_tempProfilePath);
      return out;
    }
    return JoinProfilePath(out, colourMode == 2 || colourMode == 4 ? kSrgb : colourMode == 3 ? kAdobe : kNtsc);
  }

  P params;
  params.Set(P::kLegacyFormat, 1);
  params.Set(P::kFamily, familyIndex);
  params.Set(P::kColourMode, colourMode);
  params.Set(P::kHostColourMode, fromSettings ? 1 : 0);
  FillWhiteBalance(&params, p);

  uint8_t balance[kColourBalanceBytes] = {};
  const bool balanceRead =
      HasColourBalanceRecord(family) &&
      ZrReadInfoRecord(info, zrkey::kColourBalance, info ? info->GetValueType(zrkey::kColourBalance, 0) : 0,
                       kColourBalanceBytes, balance);
  // Tone.
  uint32_t tone = DefaultTone(familyIndex, colourMode), toneSource = 0;
  // A tone set in the record shuts out the camera's, even when its value is not one of the cases;
  // the default tone then stays, with source 1.
  if (p->m_exposurePresent && p->m_exposure && p->m_exposure->m_toneCompensation != 0) {
    toneSource = 1;
    switch (p->m_exposure->m_toneCompensation) {
      case 2: tone = colourMode == 4 ? 1 : 0; break;
      case 3: tone = 6; break;
      case 4: tone = kCameraToneCurve; break;
      default: break;
    }
  } else {
    uint32_t camera = 0;
    ZrReadInfoU32(info, zrkey::kTone, &camera);
    switch (camera) {
      case 1: tone = colourMode == 4 ? 1 : 0; break;
      case 2: tone = 6; break;
      case 4:
        tone = 2;
        // Tone 2 is provisional: source 2 lets the colour-balance record, if it was read, replace
        // it below.
        toneSource = 2;
        break;
      case kCameraToneCurve: tone = kCameraToneCurve; break;
      default: break;
    }
  }
  // Codes below 21 repeat in groups of seven, so 9 gives tone 2; codes from 21 up are kept, so 25
  // stays 25. This can also yield 16, which is why the curve is made only afterwards.
  if (balanceRead && toneSource == 2) tone = balance[4] < 21 ? balance[4] % 7u : balance[4];
  std::unique_ptr<uint16_t[]> curve;
  if (tone == kCameraToneCurve) {
    curve.reset(new (std::nothrow) uint16_t[kCurveEntries]);
    if (curve) {
      MakeCustomToneCurve(p, curve.get(), 16);
      params.Set(P::kUserCurveInBits, 16);
      params.Set(P::kUserCurveOutBits, 16);
      // The parameters hold the curve's address, not its entries, so the curve must outlive the
      // builder's work.
      params.Set(P::kUserCurve, ZrPtrToWord(curve.get()));
    } else {
      toneSource = 1;
      // Without memory for the curve the image falls back to the default tone, and its profile is
      // then shared by name like others.
      tone = DefaultTone(familyIndex, colourMode);
    }
  }
  params.Set(P::kToneCurve, tone);
  params.Set(P::kToneCurveSource, toneSource);
  if (balanceRead) {
    // Camera mode 3 has its own range of indexes: byte 5 gives 305 there and 5 in the other modes.
    params.Set(P::kColourIndex, balance[7] + (cameraMode == 3 ? 300u : 0u));
    // Packs bytes 9 to 12 with the first one highest: 1, 2, 3, 4 become 0x01020304.
    params.Set(P::kShotCodes, static_cast<uint32_t>(balance[12]) | static_cast<uint32_t>(balance[11]) << 8 |
                                  static_cast<uint32_t>(balance[10]) << 16 | static_cast<uint32_t>(balance[9]) << 24);
    params.Set(P::kRecordedMiredCode, balance[8]);
  }
  // Exposure value and sensitivity.
  uint16_t iso[2] = {0, 200};
  // The sensitivity is the second of the two 16-bit values. Zero is replaced as well, since its
  // logarithm below would be infinite.
  if (!ZrReadInfoRecord(info, zrkey::kIso, info ? info->GetValueType(zrkey::kIso, 0) : 0, sizeof iso, iso) || iso[1] == 0)
    iso[1] = 200;
  double fNumber = 1.0, exposureTime = 1.0;
  ZrReadInfoDouble(info, zrkey::kFNumber, &fNumber);
  ZrReadInfoDouble(info, zrkey::kExposureTime, &exposureTime);
  // Checked even after a successful read, since a zero, negative or non-finite number would spoil
  // the logarithms.
  fNumber = Usable(fNumber, 1.0);
  exposureTime = Usable(exposureTime, 1.0);
  const double ln2 = std::log(2.0);
  // Aperture, time and sensitivity in powers of two: f/4 at 1/64 s and ISO 100 give 4 + 6 - 5 = 5.
  // The constant makes ISO 100 count as 5, and each doubling lowers the result by 1.
  const double ev = std::log(fNumber * fNumber) / ln2 + std::log(1.0 / exposureTime) / ln2 -
                    (std::log(static_cast<double>(iso[1])) / ln2 - 1.643856);
  params.SetDouble(P::kBrightness, ev);
  params.Set(P::kIso, iso[1]);

  CZrRawProfileBuilder builder(&params);
  char name[kZrProfilePathBytes] = {};
  IPlavexError* err = builder.GetFileName(name, sizeof name);
  if (err) {
    err->Release();
    return out;
  }
  // A profile of the parameters is the same for every image and process:
  // its file is shared by name. An image with its own curve gets a file of
  // its own instead, held while its settings live.
  const bool own = tone == kCameraToneCurve;
  // Without the holder for its own file, an image with its own curve gets no profile.
  if (own && !p->m_cameraProfile) return out;
  char path[kZrProfilePathBytes] = {};
  if (!own && !JoinProfilePath(path, name)[0]) return out;
  // The profile of these parameters is built once while pipelines live.
  CZrFileSavingUtilities* shared = CZrPipelineState::GetShared();
  // The curve is passed beside the parameters, as these carry only its address.
  const std::vector<uint8_t>* kept = shared ? shared->CameraProfiles().Find(params, curve.get()) : nullptr;
  std::vector<uint8_t> built;
  if (!kept) {
    if ((err = ZrBuildRawProfile(builder, &built))) {
      err->Release();
      return out;
    }
    if (shared) shared->CameraProfiles().Keep(params, curve.get(), built);
    // Points at the local bytes instead of asking the cache again, so the profile can still be
    // written when there is no shared state.
    kept = &built;
  }
  if (own) {
    // The builder's file name is not used here; the snapshot's holder decides the path within the
    // folder.
    CopyProfilePath(out, p->m_cameraProfile->Keep(GetProfileFolderPath(), *kept).c_str());
    return out;
  }
  if ((err = ZrStoreProfileBytes(*kept, path))) {
    err->Release();
    return out;
  }
  CopyProfilePath(out, path);
  return out;
}

char* ChooseInputProfile(char (&out)[kZrProfilePathBytes], const ImageProperties* p) {
  out[0] = '\0';
  if (!p) return out;
  if (p->m_cameraRaw) return WriteCameraProfile(out, p);
  if (p->m_embeddedProfileCopied) {
    CopyProfilePath(out, p->m_tempProfilePath);
    return out;
  }
  // Only images that are neither raw nor have an embedded profile get here, so WriteCameraProfile
  // answers with the standard profile of the colour mode and generates nothing.
  if (IsCameraBodyFamily(p->m_family)) return WriteCameraProfile(out, p);
  if (p->m_family & 0x200) return JoinProfilePath(out, kSrgb);
  CopyProfilePath(out, GetProfilePath(0));
  return out;
}

bool AcquireInputEngineFrom(CPlavexFilterVRXEngine::Holder* holder, const ImageProperties* p,
                            const char* inputProfile, const char* destination, long bitsOut) {
  if (!p || !inputProfile || !inputProfile[0]) return false;
  long code = 0;
  if (!p->m_source || !ZrTake(p->m_source->GetColorSpace(&code))) code = 0;
  // The top byte of the colour-space code tells the depth: 0x10 means 16 bits, and others count as
  // 8. A missing source or a failed query leaves code 0 and thus 8 bits.
  const long bitsIn = (static_cast<uint32_t>(code) >> 24) == 0x10 ? 16 : 8;
  return AcquireColorEngine(holder, inputProfile, bitsIn, destination, bitsOut);
}

bool AcquireInputEngine(CPlavexFilterVRXEngine::Holder* holder, const ImageProperties* p, const char* destination,
                        long bitsOut) {
  char input[kZrProfilePathBytes];
  // The buffer needs no initial value: ChooseInputProfile ends it with a NUL first, and a null
  // snapshot is refused by the callee.
  return AcquireInputEngineFrom(holder, p, ChooseInputProfile(input, p), destination, bitsOut);
}
