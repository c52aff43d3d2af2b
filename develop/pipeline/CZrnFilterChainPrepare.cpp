// Preparing the pipeline object from what the image carries: the profile
// folder and paths, the copy of an embedded profile, the camera facts, the
// stored development settings (read and written back), the colour kind,
// sample size and orientation, and the output size.
#include <cstring>
#include <new>
#include <vector>

#include "develop/CZrImageProcSet.h"
#include "develop/compactraw/CProcessRawVendor1.h"
#include "develop/pipeline/CZrPipelineState.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "develop/pipeline/CZrnFilterChain.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrCameraFunctions.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "develop/pipeline/ZrOutputProfileSetup.h"
#include "develop/pipeline/ZrPipelineKeys.h"
#include "develop/pipeline/ZrPipelineProfiles.h"
#include "develop/pipeline/ZrnChainMappings.h"
#include "filelib/core/CZrString.h"
#include "filelib/core/ZrflProfileDirectory.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"
#include "framework/display/CPlavexFilterTransform.h"
#include "plavex/IPlavexImage.h"
#include "plavex/PlavexColorSpace.h"
#include "zrwin/windows.h"

namespace {

const long kSrc = zrsrc::kPipeline;
// Every bit but 0x20: the first pass of LoadSettings leaves the geometry part out.
const uint32_t kAllButGeometry = 0xFFFFFFDFu;
// The half-height sensor's default scale: 245 of its 327 columns' worth.
const double kHalfHeightDefaultScale = 0.7492354740061162;

IPlavexError* Fail(long line, long code) { return IPlavexError::Add(nullptr, kSrc, line, 0, code); }

bool SameRect(const ZrDoubleRect& a, const ZrDoubleRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The sensor mosaics count as colour, like RGB. A code that is not listed gives 0.
uint32_t ColourKindOf(uint32_t code) {
  switch (code) {
    case plavex::kCsGrey8:
    case plavex::kCsGrey16: return 2;
    case plavex::kCsCmyk8: return 3;
    case plavex::kCsRgb8:
    case plavex::kCsRgb16:
    case plavex::kCsBodyMosaic1:
    case plavex::kCsBodyMosaic2:
    case plavex::kCsCompactMosaic: return 1;
    default: return 0;
  }
}

int32_t ToPixels(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(v);
}

}  // namespace

IPlavexError* CZrnFilterChain::IsCameraRawData(const IZrImageInfo* info, bool* raw) {
  if (!info || !raw) return Fail(__LINE__, zrerr::kBadArgument);
  *raw = false;
  const uint32_t size = info->GetValueSize(zrkey::kBitsPerSample, 0);
  if (size == 0 || !info->HasKey(zrkey::kBitsPerSample, 0)) return nullptr;
  // The zeros stand for samples the key does not have: a lone 12 is raw, while 12, 12, 12 is not.
  // A value longer than this buffer, or not made of 32-bit words, answers no instead of failing.
  uint32_t bits[4] = {0, 0, 0, 0};
  if (size > sizeof bits || size % 4 != 0) return nullptr;
  IPlavexError* err = info->GetValue(zrkey::kBitsPerSample, kZrTypeInts, size, bits, 0);
  if (err) return PLAVEX_ADD(kSrc, err);
  *raw = bits[0] == 12 && bits[1] == 0 && bits[2] == 0 && bits[3] == 0;
  return nullptr;
}

IPlavexError* CZrnFilterChain::GetDevelopedImageSize(IZrImageInfo* info, int32_t* width, int32_t* height) {
  if (!info || !width || !height) return Fail(__LINE__, zrerr::kBadArgument);
  if (!GetImageSize(info, width, height)) return Fail(__LINE__, zrerr::kNotAvailable);
  bool raw = false;
  if (IPlavexError* err = IsCameraRawData(info, &raw)) return err;
  // For anything but raw data the stored size, already written, is the answer.
  if (!raw) return nullptr;
  switch (GetCameraModelFamily(info)) {
    case kFamilyR7Q:
      *width = 4016;
      *height = 2616;
      break;
    case kFamilyR500:
      *width = 3008;
      *height = 2000;
      break;
    case kFamilyR8S:
      *width = 2464;
      *height = 1632;
      break;
    case kFamilyP8100:
    case kFamilyP8410: {
      // The compact raw source delivers the mosaic less its margins
      // (2576 x 1924 gives 2560 x 1920), whatever the mosaic's size.
      long w = *width, h = *height;
      if (CProcessRawVendor1::ConvertedSize(w, h, &w, &h)) {
        *width = static_cast<int32_t>(w);
        *height = static_cast<int32_t>(h);
      }
      break;
    }
    // The other families lose 12 from each dimension, so 3900 x 2616 becomes 3888 x 2604.
    default:
      *width -= 12;
      *height -= 12;
      break;
  }
  return nullptr;
}

// m_bPrepared is set at the very end, so after a failure the next call runs the steps again. Their
// order matters: LoadSettings uses m_cameraRaw, the default profile needs the settings loaded, and
// the file's own turn is added to the rotation the record gave.
IPlavexError* CZrnFilterChain::Prepare() {
  if (m_bPrepared) return nullptr;
  // An earlier preparation's copy is this object's own file: it goes before
  // a new one is made.
  DeleteProfileCopy();
  CZrString folder;
  GetProfileFolder(folder);
  char paths[3][kZrProfilePathBytes];
  if (!CZrPipelineState::ProfilePathsSetUp()) {
    SetProfilePath(folder.GetString());
    SetProfilePaths(JoinProfilePath(paths[0], "ZRsRGB.icm"), JoinProfilePath(paths[1], "ZrCMYK.icm"),
                    JoinProfilePath(paths[2], "ZrLch2.icm"), "", paths[0]);
  }
  if (m_info->HasKey(kZrKeyIccProfile, 0)) {
    CZrPropertiesMutex::CGuard guard;
    // With 0 as its third argument GetTempFileNameA picks an unused name and creates the file. A
    // failure here or in the copy does not stop the preparation: the path is emptied and the work
    // goes on without a copy.
    if (GetTempFileNameA(folder.GetString(), "ZrP", 0, m_tempProfilePath) != 0) {
      m_embeddedProfileCopied = CopyEmbeddedProfile(m_info, m_tempProfilePath, false) ? 1 : 0;
      // The temporary name made a file; a copy that failed leaves nothing.
      if (!m_embeddedProfileCopied) {
        DeleteFileA(m_tempProfilePath);
        m_tempProfilePath[0] = '\0';
      }
    } else {
      m_tempProfilePath[0] = '\0';
    }
  }
  CZrPipelineState::SetProfilePathsSetUp(true);
  ProbeCamera();
  bool raw = false;
  if (IPlavexError* err = IsCameraRawData(m_info, &raw)) return err;
  m_cameraRaw = raw ? 1 : 0;
  if (IPlavexError* err = LoadSettings()) return PLAVEX_ADD(kSrc, err);
  // The default output profile follows the colour mode of the stored
  // settings, as the settings step's conversion does.
  {
    const ImageProperties snapshot(*this);
    char path[kZrProfilePathBytes] = {};
    ChooseDefaultOutputProfile(&snapshot, path);
    std::memcpy(m_defaultOutputProfile, path, sizeof m_defaultOutputProfile);
  }

  long sourceFormat = 0;
  // A format in the stored settings wins; the source is asked when there is none.
  if (m_storedOutputFormat == 0 && m_source) {
    if (IPlavexError* err = m_source->GetColorSpace(&sourceFormat)) {
      m_colourKind = 0;
      return PLAVEX_ADD(kSrc, err);
    }
  }
  const uint32_t format = m_storedOutputFormat != 0 ? m_storedOutputFormat : static_cast<uint32_t>(sourceFormat);
  m_colourKind = ColourKindOf(format);
  if (m_source) {
    // The three 8-bit formats have one byte per sample. The rest, the mosaics included, count as
    // two, so m_outputBits starts at 8 or 16, and SetSettings refuses more bytes than this.
    const bool eightBit = format == plavex::kCsGrey8 || format == plavex::kCsRgb8 || format == plavex::kCsCmyk8;
    m_nativeSampleSize = eightBit ? 1 : 2;
    m_outputBits = static_cast<int32_t>(8 * m_nativeSampleSize);
  }

  CZrPropertiesMutex::CGuard guard;
  double fileRotation = 0.0;
  bool mirrored = false;
  if (m_info->HasKey(kZrKeyRotation, 0)) {
    IPlavexError* err = m_info->GetValue(kZrKeyRotation, kZrTypeDoubles, 8, &fileRotation, 0);
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  if (m_info->HasKey(kZrKeyMirror, 0)) {
    uint32_t mirror = 0;
    IPlavexError* err = m_info->GetValue(kZrKeyMirror, kZrTypeInts, 4, &mirror, 0);
    if (err) return PLAVEX_ADD(kSrc, err);
    mirrored = mirror == 1;
  }
  // The turn and mirroring recorded in the file are combined with those of the settings; with
  // neither, the present state stands. A mirror value other than 1 counts as none.
  if (mirrored || fileRotation != 0.0) {
    bool flip = m_flip != 0;
    double rotation = m_rotation;
    IPlavexError* err = CPlavexFilterTransform::DoStateTransform(&flip, &rotation, mirrored, fileRotation, true);
    if (err) return PLAVEX_ADD(kSrc, err);
    m_flip = flip ? 1 : 0;
    m_rotation = static_cast<int32_t>(rotation);
  }
  // Both pairs start equal. SetSettings changes the output pair, and GetOutputInfo falls back on
  // the native one when an output side is 0.
  m_nativeWidth = m_outputWidth = ToPixels(m_sizeRes.GetOutputWidth());
  m_nativeHeight = m_outputHeight = ToPixels(m_sizeRes.GetOutputHeight());
  m_outputScale = m_sizeRes.GetOutputScale();
  m_bPrepared = true;
  return nullptr;
}

// The record is read in two passes because its geometry depends on the rotation: the first takes
// everything else, the second the geometry, with the sides swapped for a quarter turn. Afterwards
// m_geometryState sums up what the record holds, and the half-height sensor gets its default
// scale.
IPlavexError* CZrnFilterChain::LoadSettings() {
  int32_t width = 0, height = 0;
  // An unknown size is no failure here: the error is released and the settings are read against 0
  // x 0.
  IPlavexError* sizeError = GetDevelopedImageSize(m_info, &width, &height);
  if (sizeError) {
    sizeError->Release();
    width = height = 0;
  }
  // Taking 12 off a very small image can leave a negative side, which the unsigned cast would turn
  // into a huge one.
  const CZrSizeRes native(static_cast<uint32_t>(width < 0 ? 0 : width), static_cast<uint32_t>(height < 0 ? 0 : height),
                          nullptr, 300.0);
  m_sizeRes.Assign(native);
  const bool halfHeightRaw = m_family == kFamilyR7Q && m_cameraRaw;
  const uint32_t size = m_info->GetValueSize(zrkey::kSettings, 0);
  m_geometryState = 0;
  if (size == 0 || !m_info->HasKey(zrkey::kSettings, 0)) {
    if (halfHeightRaw) m_sizeRes.SetScale(kHalfHeightDefaultScale);
    return nullptr;
  }
  std::vector<uint8_t> record;
  try {
    record.resize(size);
  } catch (...) {
    return Fail(__LINE__, zrerr::kOutOfMemory);
  }
  {
    CZrPropertiesMutex::CGuard guard;
    if (IPlavexError* err = m_info->GetValue(zrkey::kSettings, kZrTypeBytes, size, record.data(), 0))
      return PLAVEX_ADD(kSrc, err);
  }
  CZrImageProcSet set;
  ToImageProcSet(set);
  set.m_recordMask = kAllButGeometry;
  set.ReadSettings(record.data(), static_cast<int32_t>(size), width, height);
  m_usmListPresent = set.m_sharpeningFlag;
  m_curves1Present = set.m_curves1Flag;
  m_curves2Present = set.m_curves2Flag;
  m_lumevoPresent = set.m_lumevoFlag;
  m_dustPresent = set.m_dustFlag;
  m_exposurePresent = set.m_exposureFlag;
  m_whiteBalancePresent = set.m_whiteBalanceFlag;
  m_noisePresent = set.m_noiseFlag;
  m_vignettePresent = set.m_vignetteFlag;
  m_fisheyePresent = set.m_fisheyeFlag;
  m_outputGeometry = set.m_geometryFlag;
  m_flip = set.m_flip;
  m_rotation = set.m_rotation;
  // The overrides start as copies of the stored records; ImageProperties uses them once their set
  // flags are up.
  m_exposureOverride = m_exposure;
  m_whiteBalanceOverride = m_whiteBalance;
  m_storedOutputFormat = ColorSpaceFromFormatCode(set.m_outputOptions[0]);
  // A 3008 x 2000 image with rotation 90 has its geometry read against 2000 x 3008.
  const bool turned = set.m_rotation == 90 || set.m_rotation == 270;
  set.m_recordMask = CZrImageProcSet::kPartGeometry;
  set.m_headerMask = 0;
  set.ReadSettings(record.data(), static_cast<int32_t>(size), turned ? height : width, turned ? width : height);

  const uint32_t version = m_sizeRes.GetReadVersion();
  // StoreSettings marks the camera's default scale with option 1 and writes 1.0 in its place, so a
  // set option here means that 1.0 stands for the default.
  const bool defaultScale = version >= 5 && m_sizeRes.m_option != 0;
  ZrDoubleRect crop, bounds;
  m_sizeRes.GetCropPixelRect(&crop, 1);
  m_sizeRes.GetBoundsPixelRect(&bounds, 1);
  const bool changes = set.m_sharpeningFlag || set.m_curves1Flag || set.m_curves2Flag || set.m_curves3Flag ||
                       set.m_exposureFlag || set.m_whiteBalanceFlag || set.m_noiseFlag || set.m_vignetteFlag ||
                       set.m_redEyeFlag || set.m_dustFlag || set.m_lumevoFlag || set.m_fisheyeFlag ||
                       !SameRect(crop, bounds) || m_sizeRes.GetOutputScale() != 1.0 ||
                       (halfHeightRaw && !defaultScale);
  // With changes, versions from 5 give 1, versions 1 to 4 give 2 and version 0 gives 10. An
  // unchanged, unturned image gives 3 whatever the version.
  if (changes) {
    m_geometryState = version >= 5 ? 1 : version == 0 ? 10 : 2;
  } else if ((set.m_rotation == 0 || set.m_rotation == 360) && set.m_flip == 0) {
    m_geometryState = 3;
  } else {
    // A turn or mirroring alone: a version 5 record with the default-scale option still gives 3,
    // without it 1; a version 4 record gives 2.
    m_geometryState = version >= 5 ? (defaultScale ? 3 : 1) : version == 0 ? 10 : 2;
  }
  // This waits until the state is settled, because the tests above compare the output scale with
  // 1.0 and would take the sensor's scale for a change. In a version 3 record the stored scale is
  // multiplied by the default: 0.5 becomes about 0.375.
  if (halfHeightRaw) {
    if (defaultScale && m_sizeRes.GetOutputScale() == 1.0)
      m_sizeRes.SetScale(kHalfHeightDefaultScale);
    else if (!defaultScale && version == 3)
      m_sizeRes.SetScale(m_sizeRes.GetScale() * kHalfHeightDefaultScale);
  }
  return nullptr;
}

IPlavexError* CZrnFilterChain::StoreSettings() {
  CZrImageProcSet set;
  ToImageProcSet(set);
  // Size and scale are adjusted on a copy, which set writes in place of m_sizeRes, so the live
  // geometry keeps its real scale.
  CZrSizeRes copy(m_sizeRes);
  set.m_geometry = &copy;
  if (m_outputWidth <= m_outputHeight)
    copy.SetOutputHeight(m_outputHeight);
  else
    copy.SetOutputWidth(m_outputWidth);
  // States 1, 2 and 10 keep the option that m_sizeRes has. For 0 and 3 a scale equal to the
  // default (about 0.749 for the half-height sensor, otherwise 1.0) is written as option 1 with
  // scale 1.0, the form LoadSettings recognises; another scale clears the option and is kept.
  if (m_geometryState == 0 || m_geometryState == 3) {
    const double defaultScale = m_family == kFamilyR7Q && m_cameraRaw ? kHalfHeightDefaultScale : 1.0;
    if (m_outputScale == defaultScale) {
      copy.m_option = 1;
      copy.SetScale(1.0);
    } else {
      copy.m_option = 0;
    }
  }
  std::vector<uint8_t> record;
  try {
    record.resize(static_cast<size_t>(set.GetSize()));
  } catch (...) {
    return Fail(__LINE__, zrerr::kOutOfMemory);
  }
  set.Write(record.data(), static_cast<int32_t>(record.size()));
  CZrPropertiesMutex::CGuard guard;
  IPlavexError* err = m_info->DeclareKey(zrkey::kSettings);
  if (!err) err = m_info->SetValue(zrkey::kSettings, kZrTypeBytes, static_cast<uint32_t>(record.size()), record.data(), 0);
  return PLAVEX_ADD(kSrc, err);
}
