#include "filelib/core/MapPlavexError.h"

#include <algorithm>

namespace {

struct CodeGroup {
  ZrflResult result;
  const long* codes;
  size_t count;
};

const long kSuccess[] = {0, 1, 1300};
const long kOutOfMemory[] = {1005};
const long kUnsupported[] = {1010, 1011, 1013, 1070, 1071, 1072, 1302, 1315,
                             1402, 1409, 1413, 1501, 1502, 1503};
const long kBadParameter[] = {1000, 1001, 1002, 1004, 1012, 1014, 1073, 1400, 1401, 1403, 1404,
                              1405, 1406, 1407, 1408, 1412, 1600, 1605, 1607, 1608, 1609};
const long kReadFailed[] = {1100, 1603};
const long kFileIo[] = {1006, 1008, 1009, 1090, 1092, 1101, 1102, 1103,
                        1104, 1105, 1106, 1107, 1108, 1602, 1604, 1606};
const long kRawFailed[] = {2001};

#define ZR_GROUP(result, codes) {result, codes, sizeof codes / sizeof codes[0]}
const CodeGroup kGroups[] = {
    ZR_GROUP(kZrflOk, kSuccess),          ZR_GROUP(kZrflOutOfMemory, kOutOfMemory),
    ZR_GROUP(kZrflUnsupported, kUnsupported), ZR_GROUP(kZrflBadParameter, kBadParameter),
    ZR_GROUP(kZrflReadFailed, kReadFailed),   ZR_GROUP(kZrflFileIo, kFileIo),
    ZR_GROUP(kZrflRawFailed, kRawFailed),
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
