#include "filelib/core/MapPlavexError.h"

#include <algorithm>

#include "framework/base/ZrErrorCodes.h"

namespace {

struct CodeGroup {
  ZrflResult result;
  const long* codes;
  size_t count;
};

// The host contract's table. Codes without a name are the framework's and
// the host libraries' own; the library never raises them.
const long kSuccessCodes[] = {0, 1, 1300};
const long kOutOfMemoryCodes[] = {zrerr::kOutOfMemory};
const long kUnsupportedCodes[] = {
    zrerr::kColorSpace, 1011, zrerr::kUnsupported, 1070, zrerr::kPixelFormat, zrerr::kFileFormat,
    zrerr::kBadMarker, zrerr::kTooManyComponents, zrerr::kBadDirectoryData, zrerr::kKeyRefused, 1413, 1501,
    zrerr::kBadDepth, 1503};
const long kBadParameterCodes[] = {
    1000, zrerr::kNotFound, zrerr::kNoObject, zrerr::kNotReady, zrerr::kBadRect, zrerr::kBadArgument,
    zrerr::kNoEmbedded, zrerr::kNoDirectory, zrerr::kEmptyDirectory, 1403, zrerr::kRawDataEnded, 1405, 1406,
    zrerr::kBadStrip, zrerr::kBadType, zrerr::kNoTileGeometry, 1600, 1605, 1607, 1608, 1609};
const long kReadFailedCodes[] = {zrerr::kNoFileInfo, 1603};
const long kFileIoCodes[] = {
    zrerr::kBufferTooSmall, 1008, 1009, 1090, 1092, zrerr::kOpenFailed, zrerr::kWriteFailed, zrerr::kShortData,
    zrerr::kWriteRefused, zrerr::kTellFailed, zrerr::kSeekFailed, zrerr::kNoPosition, 1108, 1602, 1604, 1606};
const long kRawFailedCodes[] = {2001};

#define ZR_GROUP(result, codes) \
  { result, codes, sizeof codes / sizeof codes[0] }
const CodeGroup kGroups[] = {
    ZR_GROUP(kZrflOk, kSuccessCodes),
    ZR_GROUP(kZrflOutOfMemory, kOutOfMemoryCodes),
    ZR_GROUP(kZrflUnsupported, kUnsupportedCodes),
    ZR_GROUP(kZrflBadParameter, kBadParameterCodes),
    ZR_GROUP(kZrflReadFailed, kReadFailedCodes),
    ZR_GROUP(kZrflFileIo, kFileIoCodes),
    ZR_GROUP(kZrflRawFailed, kRawFailedCodes),
};
#undef ZR_GROUP

}  // namespace

ZrflResult MapPlavexError(long code, long domain) {
  for (const CodeGroup& g : kGroups) {
    if (std::find(g.codes, g.codes + g.count, code) != g.codes + g.count) {
      if (g.result == kZrflOk && domain != IPlavexError::kDomainFramework) return kZrflFailed;
      return g.result;
    }
  }
  return kZrflFailed;
}

ZrflResult MapPlavexErrorChain(const IPlavexError* chain) {
  if (!chain) return kZrflOk;
  // Code 0 in a chain is a text-only error, not a success.
  if (chain->GetCode() == 0) return kZrflFailed;
  return MapPlavexError(chain->GetCode(), chain->GetDomain());
}

void ReleaseError(IPlavexError** holder) {
  if (holder && *holder) {
    (*holder)->Release();
    *holder = nullptr;
  }
}

ZrflResult TakeMappedError(IPlavexError** holder) {
  ZrflResult result = holder ? MapPlavexErrorChain(*holder) : kZrflOk;
  ReleaseError(holder);
  return result;
}
