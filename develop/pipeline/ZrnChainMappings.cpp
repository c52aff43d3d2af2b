/*
 * Translates between numbering schemes with fixed switches, small tables and a path comparison,
 * and keeps no state between calls. Input outside a mapping's known values yields a fallback
 * instead of a failure. The two orientation functions are exact inverses for codes 1 to 8, so a
 * change to one needs the matching change in the other.
 */
#include "develop/pipeline/ZrnChainMappings.h"

#include <cstring>

#include "develop/pipeline/CZrMeloFilterChain.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"
#include "plavex/PlavexColorSpace.h"

IPlavexError* ChainResultToError(int32_t result, long line) {
  long code;
  switch (result) {
    case CZrMeloFilterChain::kOk: return nullptr;
    case CZrMeloFilterChain::kMissingArgument: code = zrerr::kBadArgument; break;
    case CZrMeloFilterChain::kNoMemory: code = zrerr::kOutOfMemory; break;
    case CZrMeloFilterChain::kAlreadyBuilt:
    // Building twice and using an unbuilt chain share one code, so a caller cannot tell them apart
    // from the error.
    case CZrMeloFilterChain::kNotBuilt: code = zrerr::kPipelineNotInitialised; break;
    case CZrMeloFilterChain::kNoColorSpace: code = zrerr::kNotReady; break;
    case CZrMeloFilterChain::kSetupFailed: code = zrerr::kPipelineSetup; break;
    case CZrMeloFilterChain::kConnectFailed: code = zrerr::kPipelineConnection; break;
    case CZrMeloFilterChain::kColourEngine: code = zrerr::kPipelineColourEngine; break;
    case CZrMeloFilterChain::kDustFailed: code = zrerr::kPipelineDust; break;
    default: code = zrerr::kNotAvailable; break;
  }
  // The caller's line is recorded, so the error shows where the chain was used.
  return IPlavexError::Add(nullptr, zrsrc::kPipeline, line, 0, code);
}

void RotationFromOrientation(uint32_t code, int32_t* rotation, bool* flip) {
  static const int32_t kRotation[9] = {0, 0, 0, 180, 180, 270, 270, 90, 90};
  static const bool kFlip[9] = {false, false, true, false, true, true, false, true, false};
  // Slot 0 of both tables stands in for unknown codes and means no rotation and no flip. Code 6
  // gives 270 without flip, code 7 gives 90 with flip.
  const uint32_t c = code <= 8 ? code : 0;
  *rotation = kRotation[c];
  *flip = kFlip[c];
}

uint32_t OrientationFromRotation(int32_t rotation, bool flip) {
  switch (rotation) {
    case 0: return flip ? 2 : 1;
    case 180: return flip ? 4 : 3;
    case 90: return flip ? 7 : 8;
    case 270: return flip ? 5 : 6;
    // Only the exact values 0, 90, 180 and 270 match. Others, such as -90 or 450, give code 1, and
    // the flip is dropped, so angles must be normalised beforehand.
    default: return 1;
  }
}

int32_t MapRenderingIntent(uint32_t hostIntent) {
  // Intent 4 becomes 3, while 1 and 5 both become 0.
  return hostIntent >= 2 && hostIntent <= 4 ? static_cast<int32_t>(hostIntent) - 1 : 0;
}

bool SameProfileFile(const char* a, const char* b) {
  if (!a || !b) return false;
  // Only backslashes count as separators; a path written with forward slashes compares as
  // different, even with itself.
  const char* la = std::strrchr(a, '\\');
  const char* lb = std::strrchr(b, '\\');
  if (!la || !lb) return false;
  // From the character before the last backslash (the backslash itself when
  // it is the first character).
  if (la > a) --la;
  if (lb > b) --lb;
  // For "C:\a\x.icm" and "D:\ba\x.icm" both remainders are "a\x.icm", so they match: just the last
  // character of the folder takes part. The comparison is case-sensitive.
  return std::strcmp(la, lb) == 0;
}

uint32_t ColorSpaceFromFormatCode(uint32_t code) {
  switch (code) {
    case 2: return plavex::kCsGrey8;
    case 3: return plavex::kCsGrey16;
    case 32: return plavex::kCsRgb8;
    case 33: return plavex::kCsRgb16;
    case 34: return plavex::kCsCmyk8;
    case 35: return plavex::kCsLch16;
    case 36: return plavex::kCsLab16;
    case 37: return plavex::kCsYcc16;
    case 38: return plavex::kCsBgr8;
    case 39: return plavex::kCsLch8;
    case 40: return plavex::kCsLab8;
    case 64: return plavex::kCsBodyMosaic1;
    case 65: return plavex::kCsBodyMosaic2;
    default: return 0;
  }
}

int32_t ScaleMethodFromQuality(uint32_t quality) { return quality == 2 ? 1 : quality == 3 ? 2 : 0; }

int32_t ChainModeFromPipelineKind(uint32_t kind) {
  // Kinds other than 1 and 3, including 0, select the standard mode.
  return kind == 1 ? CZrMeloFilterChain::kModeDraft
                   : kind == 3 ? CZrMeloFilterChain::kModeHighQuality : CZrMeloFilterChain::kModeStandard;
}
