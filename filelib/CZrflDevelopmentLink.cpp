/*
 * Keeps a filter chain in step with a session's head image and output choices. Options and
 * settings go to the chain at once when there is a head image; otherwise they are marked pending,
 * and LinkChainSource sends them after it has set the source. Create has to come first: without a
 * chain the send and link calls succeed and do nothing, while GetOutputInfo and CreatePipeline
 * return kZrflBadParameter. The developed output is cached, and forgotten whenever the chain is
 * closed or released.
 */
#include "filelib/CZrflDevelopmentLink.h"

#include <cstring>

#include "develop/pipeline/IZrnFilterChain.h"
#include "filelib/ZrflOrientation.h"
#include "filelib/core/MapPlavexError.h"

namespace {

// The orientation code of a composed orientation.
uint32_t CodeOf(int32_t angle, bool flip) {
  // An angle other than these three counts as no turn, so 0 gives 1, or 2 when flipped.
  switch (angle) {
    case 90: return flip ? 7 : 8;
    case 180: return flip ? 4 : 3;
    case 270: return flip ? 5 : 6;
    default: return flip ? 2 : 1;
  }
}

// Colour kinds of the output profile record.
uint32_t ColourKindOfMode(int32_t mode) { return mode == 3 ? 3 : mode == 4 || mode == 5 ? 2 : 1; }

// Only the low 17 bits choose the kind, so higher bits do not disturb the match: 0x20001 is masked
// to 1 and gives kind 2.
uint32_t ColourKindOfSpace(uint32_t code) {
  if ((code & 0x1FFFFu) == 1) return 2;
  if ((code & 0x1FFFFu) == 0x202) return 3;
  return 1;
}

}  // namespace

CZrflDevelopmentLink::~CZrflDevelopmentLink() { Release(); }

void CZrflDevelopmentLink::Release() {
  // The output is dropped without a release of its own. The pending marks are left alone, so a
  // chain made later still receives what was waiting.
  m_output = nullptr;
  if (m_chain) m_chain->Release();
  m_chain = nullptr;
}

ZrflResult CZrflDevelopmentLink::Create(IPlavexManager* manager, IPlavexImage* head, IZrImageInfo* store) {
  Release();
  IPlavexError* err = CreateFilterChain(&m_chain);
  if (err) {
    m_chain = nullptr;
    return TakeMappedError(&err);
  }
  err = m_chain->Init(manager, head, store);
  return TakeMappedError(&err);
}

ZrflResult CZrflDevelopmentLink::SendOutputOptions(const ZrflSessionView& view) {
  if (!m_chain) return kZrflOk;
  if (!view.head || !*view.head) {
    m_optionsPending = true;
    return kZrflOk;
  }
  const int32_t method = view.debayerMethod ? *view.debayerMethod : 0;
  ZrnOutputOptions options;
  options.size = ZrnOutputOptions::kSize;
  // Method 4 gives pipeline kind 3 with scale quality 3, method 5 gives kind 1 with quality 1, and
  // any other method gives kind 2 with quality 3.
  options.pipelineKind = method == 4 ? 3 : method == 5 ? 1 : 2;
  options.scaleQuality = options.pipelineKind == 1 ? 1 : 3;
  options.cachingOff = view.outputMode == 3 ? 1 : 0;
  options.pixelOrder = 1;
  IPlavexError* err = m_chain->SetOutputOptions(&options);
  if (err) return TakeMappedError(&err);
  // Cleared only once the chain has accepted the options, so a deferred send that fails is tried
  // again at the next link.
  m_optionsPending = false;
  return kZrflOk;
}

ZrflResult CZrflDevelopmentLink::SendOutputSettings(const ZrflSessionView& view, int32_t width, int32_t height) {
  if (!m_chain) return kZrflOk;
  if (!view.head || !*view.head) {
    // Only the size has to be remembered, the latest one winning; everything else is read from the
    // view when the settings are finally sent.
    m_settingsPending = true;
    m_pendingWidth = width;
    m_pendingHeight = height;
    return kZrflOk;
  }
  int32_t angle = 0;
  bool flip = false;
  ZrflResult r = ZrflComposeOrientation(view.outputOrientation, view.flipState,
                                        static_cast<double>(view.rotationState), &angle, &flip);
  if (r != kZrflOk) return r;
  const bool turned = angle == 90 || angle == 270;
  ZrnOutputProfile profile;
  std::memset(&profile, 0, sizeof profile);
  profile.size = ZrnOutputProfile::kSize;
  // Intents 0 to 3 are sent as 1 to 4, and any other value as 0.
  profile.renderingIntent =
      view.renderingIntent >= 0 && view.renderingIntent <= 3 ? static_cast<uint32_t>(view.renderingIntent) + 1 : 0;
  const char* path = view.cmsMode != 0 ? view.outputProfile : view.imageProfile;
  profile.colourKind = view.cmsMode != 0 ? ColourKindOfMode(view.cmsMode) : ColourKindOfSpace(view.colourSpace);
  if (path) {
    // A path with no terminator inside the field is left out whole, not cut short; the zeroed
    // record then carries an empty path.
    const size_t n = strnlen(path, sizeof profile.path);
    if (n < sizeof profile.path) std::memcpy(profile.path, path, n);
  }
  ZrnOutputInfo info;
  std::memset(&info, 0, sizeof info);
  info.size = ZrnOutputInfo::kSize;
  // The sides swap for a quarter turn: 3000 x 2000 at angle 90 is sent as 2000 x 3000.
  info.width = static_cast<uint32_t>(turned ? height : width);
  info.height = static_cast<uint32_t>(turned ? width : height);
  info.bytesPerSample = static_cast<uint32_t>(view.bytesOverride);
  info.orientation = CodeOf(angle, flip);
  info.profile = &profile;
  IPlavexError* err = m_chain->SetSettings(&info, false);
  if (err) return TakeMappedError(&err);
  m_settingsPending = false;
  return kZrflOk;
}

ZrflResult CZrflDevelopmentLink::LinkChainSource(const ZrflSessionView& view) {
  if (!m_chain) return kZrflOk;
  if (!view.head || !*view.head) return kZrflBadParameter;
  IPlavexError* err = m_chain->SetSource(*view.head);
  if (err) return TakeMappedError(&err);
  ZrflResult r = kZrflOk;
  // If the options fail, the settings are not sent and stay pending for the next link.
  if (m_optionsPending && (r = SendOutputOptions(view)) != kZrflOk) return r;
  if (m_settingsPending) r = SendOutputSettings(view, m_pendingWidth, m_pendingHeight);
  return r;
}

ZrflResult CZrflDevelopmentLink::GetOutputInfo(uint32_t* width, uint32_t* height, char (*profilePath)[kPathBytes]) {
  if (!m_chain) return kZrflBadParameter;
  ZrnOutputProfile profile;
  std::memset(&profile, 0, sizeof profile);
  profile.size = ZrnOutputProfile::kSize;
  ZrnOutputInfo info;
  std::memset(&info, 0, sizeof info);
  info.size = ZrnOutputInfo::kSize;
  info.profile = &profile;
  IPlavexError* err = m_chain->GetOutputInfo(&info);
  if (err) return TakeMappedError(&err);
  if (width) *width = info.width;
  if (height) *height = info.height;
  if (profilePath) {
    std::memset(*profilePath, 0, kPathBytes);
    // At most 259 bytes are copied over the zeroed buffer, so the path is always terminated.
    std::memcpy(*profilePath, profile.path, strnlen(profile.path, kPathBytes - 1));
  }
  return kZrflOk;
}

ZrflResult CZrflDevelopmentLink::CreatePipeline(IPlavexDataSource** output) {
  if (!m_chain || !output) return kZrflBadParameter;
  if (!m_output) {
    IPlavexError* err = m_chain->CreatePipeline(&m_output);
    if (err) {
      m_output = nullptr;
      return TakeMappedError(&err);
    }
  }
  *output = m_output;
  return kZrflOk;
}

void CZrflDevelopmentLink::ClosePipeline() {
  // Forgotten before the close, so that GetOutput cannot hand out a closed pipeline; the chain
  // itself stays, and CreatePipeline can ask it for a new one.
  m_output = nullptr;
  if (m_chain) {
    IPlavexError* err = m_chain->Close(true);
    ReleaseError(&err);
  }
}
