#include "filelib/properties/CZrDefaultIccProfile.h"

#include <cstring>
#include <string>

#include "filelib/core/CameraModelCode.h"
#include "filelib/core/IZrImageInfo.h"
#include "filelib/core/ZrInfoRead.h"
#include "filelib/properties/ZrflPropertyBlock.h"
#include "filelib/core/ZrflProfileDirectory.h"
#include "zrwin/zrabi.h"
#include "zrwin/zrcrt.h"

namespace {

const ZrInfoKey kColourModeKey = 0x8008D;
const uint32_t kFilmScannerBit = 0x1000;
const uint32_t kNtscCamera = 257;

}  // namespace

const char* CZrDefaultIccProfile::ProfileName(uint32_t mode, uint32_t overrideMode,
                                              uint32_t modelCode) {
  switch (overrideMode) {
    case 1: mode = 1; break;
    case 2: mode = 2; break;
    case 3: mode = 16; break;
    case 4: mode = 3; break;
    default: break;
  }
  switch (mode) {
    case 1:
    case 3: return "ZRsRGB.icm";
    case 2: return "ZRAdobe.icm";
    case 16: return "ZRNTSC.icm";
    default: return modelCode == kNtscCamera ? "ZRNTSC.icm" : "ZRsRGB.icm";
  }
}

ZrflResult CZrDefaultIccProfile::Answer(const IZrImageInfo* store, uint32_t overrideMode,
                                        uint32_t* block) {
  if (!store) return kZrflBadParameter;
  int32_t colourMode = 0;
  if (!ZrReadInfoInt(store, kColourModeKey, &colourMode)) colourMode = 0;
  const uint32_t mode = static_cast<uint32_t>(colourMode);
  char folder[260];
  if (!ZrflGetProfileDirectory(folder, sizeof folder)) return kZrflFileIo;
  uint32_t model = CameraModelCode(store);
  if (model == 0 || (model & kFilmScannerBit)) return kZrflBadParameter;
  std::string path(folder);
  path.append(ProfileName(mode, overrideMode, model));
  if (path.size() >= 260) return kZrflFileIo;

  FILE* f = zrwin::fopen(path.c_str(), "rb");
  if (!f) return kZrflFileIo;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return kZrflFileIo;
  }
  uint32_t capacity = block[kPropWordSize];
  block[kPropWordSize] = static_cast<uint32_t>(size);
  uint8_t* buffer = ZrWordToPtr<uint8_t>(block[kPropWordBuffer]);
  ZrflResult result = kZrflOk;
  if (buffer) {
    // Only what the caller's buffer holds is ever written.
    if (capacity < static_cast<uint32_t>(size)) {
      result = kZrflBadParameter;
    } else if (std::fread(buffer, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size)) {
      result = kZrflFailed;
    }
  }
  std::fclose(f);
  return result;
}
