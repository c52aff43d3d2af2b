/*
 * Recognises the one lens model that has lens data from values stored with an image, and builds
 * the path of that model's lens file in the profile folder.
 */
#include "devfilters/lens/ZrLensFile.h"

#include <cstring>

#include "filelib/core/CZrString.h"
#include "filelib/core/ZrflProfileDirectory.h"

namespace {

const char kLensFileName[] = "Zr0080.lns";
const uint32_t kKeyLensData = 0x80098;
const uint32_t kTypeLensData = 264;
const uint32_t kKeyLensRange = 0x80084;
const uint32_t kTypeLensRange = 256;

}  // namespace

uint8_t DetectFisheyeLensModel(const IZrImageInfo* store) {
  if (!store) return 0;
  uint8_t data[32] = {};
  IPlavexError* err = store->GetValue(kKeyLensData, kTypeLensData, 31, data, 0);
  if (!err) {
    if (std::memcmp(data, "0100", 4) == 0) return data[6];
    if (std::memcmp(data, "0101", 4) == 0) return data[11];
    // A value that is present but of another version ends the search here; the lens range is
    // consulted only when reading the value failed.
    return 0;
  }
  err->Release();
  uint8_t bytes[32] = {};
  err = store->GetValue(kKeyLensRange, kTypeLensRange, 32, bytes, 0);
  if (err) {
    err->Release();
    return 0;
  }
  double range[4];
  std::memcpy(range, bytes, sizeof range);
  return (range[0] == 10.5 && range[1] == 10.5 && range[2] == 2.8 && range[3] == 2.8) ? kZrLensModelFisheye : 0;
}

long GetLensFilePath(char path[260], uint8_t model) {
  if (model != kZrLensModelFisheye) return -1;
  CZrString folder;
  GetProfileFolder(folder);
  const char* text = folder.GetString() ? folder.GetString() : "";
  const size_t length = std::strlen(text);
  // The name counts with its closing zero, 11 bytes, so a folder of up to 249 characters fits.
  if (length + sizeof kLensFileName > 260) return -1;
  std::memcpy(path, text, length);
  std::memcpy(path + length, kLensFileName, sizeof kLensFileName);
  return 0;
}
