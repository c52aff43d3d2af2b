// The output description the pipeline object exchanges with the command
// layer: the host's size, orientation, bytes per sample and profile in,
// the developed size, orientation, crop and profile out.
#include <cstring>
#include <utility>

#include "develop/CZrSizeRes.h"
#include "develop/pipeline/CZrMeloFilterChain.h"
#include "develop/pipeline/CZrnFilterChain.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "develop/pipeline/ZrPipelineProfiles.h"
#include "develop/pipeline/ZrnChainMappings.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

namespace {

const long kSrc = zrsrc::kPipeline;

IPlavexError* Fail(long line, long code) { return IPlavexError::Add(nullptr, kSrc, line, 0, code); }

// The negated test sends NaN to 0 along with zero and negative values. The cap comes before the
// cast because a double outside the int32_t range has no defined conversion. Fractions are cut:
// 1999.9 gives 1999.
int32_t ToPixels(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(v);
}

}  // namespace

// Preparation comes before the sample check because m_nativeSampleSize is set there, and a request
// for more bytes than that is refused before a setting is taken over. Accepted values go into the
// members, and the bits gathered in changes decide what is stored and what the chain is told.
IPlavexError* CZrnFilterChain::SetSettings(const ZrnOutputInfo* info, bool store) {
  if (!m_bInitialised) return Fail(__LINE__, zrerr::kPipelineNotInitialised);
  if (!info || info->size != ZrnOutputInfo::kSize) return Fail(__LINE__, zrerr::kBadArgument);
  if (IPlavexError* err = PrepareWhenNeeded()) return err;
  if (info->bytesPerSample > m_nativeSampleSize) return Fail(__LINE__, zrerr::kBadArgument);
  int32_t rotation = 0;
  bool flip = false;
  RotationFromOrientation(info->orientation, &rotation, &flip);
  uint32_t changes = 0;
  if (info->width != 0 && info->height != 0) {
    // The host's size is that of the turned image, while m_outputWidth and m_outputHeight are kept
    // as before the turn. With rotation 90 a request of 2000 x 3000 becomes x = 3000, y = 2000.
    // The longer side is set in m_sizeRes and both are read back from it, so the shorter one may
    // differ from the request.
    const bool turned = rotation == 90 || rotation == 270;
    const int64_t x = turned ? info->height : info->width;
    const int64_t y = turned ? info->width : info->height;
    if (x != m_outputWidth || y != m_outputHeight) {
      if (x > y)
        m_sizeRes.SetOutputWidth(static_cast<double>(x));
      else
        m_sizeRes.SetOutputHeight(static_cast<double>(y));
      m_outputWidth = ToPixels(m_sizeRes.GetOutputWidth());
      m_outputHeight = ToPixels(m_sizeRes.GetOutputHeight());
      changes |= CZrMeloFilterChain::kChangeOutputSize;
    }
    m_outputScale = m_sizeRes.GetOutputScale();
  }
  if (rotation != m_rotation || flip != (m_flip != 0)) {
    m_rotation = rotation;
    m_flip = flip ? 1 : 0;
    changes |= CZrMeloFilterChain::kChangeOrientation;
  }
  if (info->bytesPerSample != 0 && static_cast<int32_t>(info->bytesPerSample) != m_outputBits / 8) {
    // With 2 native bytes a request for 1 gives m_outputColorSpace 1 and 8 bits; going back to 2
    // gives 0 and 16.
    m_outputColorSpace = info->bytesPerSample != m_nativeSampleSize ? 1 : 0;
    m_outputBits = static_cast<int32_t>(8 * info->bytesPerSample);
    changes |= CZrMeloFilterChain::kChangeOutputColour;
  }
  const ZrnOutputProfile* profile = info->profile;
  if (profile && profile->path[0]) {
    // Stays set after this call, so a later profile with an empty path can still change the
    // intent.
    m_intentSet = 1;
    if (SameProfileFile(profile->path, m_defaultOutputProfile)) {
      m_customOutputProfile = 0;
    } else {
      m_customOutputProfile = 1;
      std::memset(m_customOutputProfilePath, 0, sizeof m_customOutputProfilePath);
      CopyProfilePath(m_customOutputProfilePath, profile->path);
    }
    changes |= CZrMeloFilterChain::kChangeOutputColour;
  }
  if (profile && m_intentSet && profile->renderingIntent != 0) {
    const int32_t intent = MapRenderingIntent(profile->renderingIntent);
    if (intent != m_renderingIntent) {
      m_renderingIntent = intent;
      changes |= CZrMeloFilterChain::kChangeOutputColour;
    }
  }
  if (profile && profile->colourKind != 0) m_colourKind = profile->colourKind;
  // A colour change alone does not cause a write to the store.
  if (store && (changes & (CZrMeloFilterChain::kChangeOutputSize | CZrMeloFilterChain::kChangeOrientation))) {
    if (IPlavexError* err = StoreSettings()) return PLAVEX_ADD(kSrc, err);
  }
  // With no chain the members alone carry the change.
  if (!m_pipeline || changes == 0) return nullptr;
  if (changes & CZrMeloFilterChain::kChangeOutputColour) GiveOutputDescription();
  if (changes & CZrMeloFilterChain::kChangeOutputSize) m_pipeline->SetOutputSize(m_outputWidth, m_outputHeight);
  return Reapply(changes, __LINE__);
}

IPlavexError* CZrnFilterChain::GetOutputInfo(ZrnOutputInfo* info) {
  if (!m_bInitialised) return Fail(__LINE__, zrerr::kPipelineNotInitialised);
  if (!info || info->size != ZrnOutputInfo::kSize) return Fail(__LINE__, zrerr::kBadArgument);
  if (IPlavexError* err = PrepareWhenNeeded()) return err;
  long width = 0, height = 0;
  IPlavexDataSource* output = m_pipeline ? m_pipeline->GetOutput() : nullptr;
  if (output) {
    if (IPlavexError* err = output->GetSize(&width, &height)) return PLAVEX_ADD(kSrc, err);
  } else {
    const bool set = m_outputWidth != 0 && m_outputHeight != 0;
    width = set ? m_outputWidth : m_nativeWidth;
    height = set ? m_outputHeight : m_nativeHeight;
    // The kept size is from before the turn, so 3000 x 2000 at 270 is reported as 2000 x 3000. The
    // size of an existing output is passed on as it is.
    if (m_rotation == 90 || m_rotation == 270) std::swap(width, height);
  }
  info->width = static_cast<uint32_t>(width);
  info->height = static_cast<uint32_t>(height);
  info->bytesPerSample = static_cast<uint32_t>(m_outputBits / 8);
  info->orientation = OrientationFromRotation(m_rotation, m_flip != 0);
  ZrDoubleRect crop, bounds;
  m_sizeRes.GetCropPixelRect(&crop, 1);
  m_sizeRes.GetBoundsPixelRect(&bounds, 1);
  // Four zeros tell the host that the crop covers the whole bounds. Otherwise the edges are halved
  // and cut, so 301.0 gives 150.
  info->cropLeft = info->cropTop = info->cropRight = info->cropBottom = 0;
  if (crop.left != bounds.left || crop.top != bounds.top || crop.right != bounds.right || crop.bottom != bounds.bottom) {
    m_sizeRes.GetCropPixelRect(&crop, 0);
    info->cropLeft = ToPixels(crop.left * 0.5);
    info->cropTop = ToPixels(crop.top * 0.5);
    info->cropRight = ToPixels(crop.right * 0.5);
    info->cropBottom = ToPixels(crop.bottom * 0.5);
  }
  if (ZrnOutputProfile* profile = info->profile) {
    const char* path = m_customOutputProfile ? m_customOutputProfilePath : m_defaultOutputProfile;
    std::memset(profile->path, 0, sizeof profile->path);
    CopyProfilePath(profile->path, path);
    // Stored 1 to 3 are reported as 2 to 4 and other values as 1, so the host does not get 0,
    // which SetSettings takes as no change.
    profile->renderingIntent =
        m_renderingIntent >= 1 && m_renderingIntent <= 3 ? static_cast<uint32_t>(m_renderingIntent) + 1 : 1;
    profile->colourKind = m_colourKind;
  }
  return nullptr;
}
