#include "develop/pipeline/ZrCameraFunctions.h"

#include <cstring>
#include <vector>

#include "develop/compactraw/CProcessRawVendor1.h"
#include "develop/pipeline/CZrPropertiesMutex.h"
#include "develop/pipeline/ImageProperties.h"
#include "develop/pipeline/ZrInfoValues.h"
#include "develop/pipeline/ZrPipelineKeys.h"
#include "filelib/core/CZrFileStream.h"
#include "filelib/core/IZrImageInfo.h"
#include "filelib/core/ZrAsciiCase.h"
#include "filelib/core/ZrInfoTypes.h"
#include "plavex/IPlavexImage.h"
#include "plavex/PlavexColorSpace.h"
#include "zrwin/windows.h"

namespace {

const uint32_t kModelBytes = 256;
// The developed size of the half-height sensor's mosaic.
const long kHalfHeightWidth = 4016, kHalfHeightHeight = 1312;

struct FamilyPrefix {
  const char* text;
  uint16_t family;
};
// "ZERIN T26  " (both blanks) is the other body of model code 260: it
// shares the family, its sizes and its profiles.
const FamilyPrefix kPrefixes[] = {
    {"ZERIN R7 ", kFamilyR7},     {"ZERIN R7S", kFamilyR7S},     {"ZERIN R7Q", kFamilyR7Q},
    {"ZERIN R8S", kFamilyR8S},    {"ZERIN T26  ", kFamilyR8S},   {"ZERIN R500 ", kFamilyR500},
    {"P8100", kFamilyP8100},      {"P8410", kFamilyP8410},
};

struct SensorSize {
  uint16_t family;
  long width, height;
};
const SensorSize kDevelopedSizes[] = {
    {kFamilyR7Q, 4016, 2616}, {kFamilyR500, 3008, 2000}, {kFamilyR8S, 2464, 1632}};

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The library's file stream opened on path in mode; null when it cannot
// be (nothing is left open then).
CZrFileStream* OpenFileStream(const char* path, uint8_t mode) {
  CZrFileStream* stream = nullptr;
  IPlavexError* err = CZrFileStream::Create(&stream);
  if (err) {
    err->Release();
    return nullptr;
  }
  PlavexFile file;
  if (file.Set(path) && !(err = stream->SetFileName(&file)) && !(err = stream->Open(mode))) return stream;
  if (err) err->Release();
  stream->Release();
  return nullptr;
}

// Closes and releases the stream; false when closing failed.
bool CloseFileStream(CZrFileStream* stream) {
  IPlavexError* err = stream->Close();
  stream->Release();
  if (!err) return true;
  err->Release();
  return false;
}

// Reads a whole file named by path into bytes; false when it cannot.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
  CZrFileStream* stream = OpenFileStream(path, IZrByteStream::kModeRead);
  if (!stream) return false;
  IPlavexError* err = nullptr;
  uint32_t size = 0;
  bool ok = !(err = stream->GetSize(&size));
  if (ok) {
    try {
      bytes->resize(size);
    } catch (...) {
      ok = false;
    }
  }
  if (ok && size > 0) ok = !(err = stream->Read(bytes->data(), size));
  if (err) err->Release();
  CloseFileStream(stream);
  return ok;
}

// Writes bytes to a file at path through the library's file stream.
bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes) {
  CZrFileStream* stream = OpenFileStream(path, IZrByteStream::kModeWrite);
  if (!stream) return false;
  IPlavexError* err = nullptr;
  bool ok = bytes.empty() || !(err = stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size())));
  if (err) err->Release();
  return CloseFileStream(stream) && ok;
}

}  // namespace

uint16_t GetCameraModelFamily(const IZrImageInfo* info) {
  char model[kModelBytes + 1] = {};
  const uint32_t size = info ? info->GetValueSize(kZrKeyModel, 0) : 0;
  if (size == 0 || size > kModelBytes) return 0;
  if (!ZrTakeInfoValue(info, kZrKeyModel, kZrTypeText, size, model)) return 0;
  for (uint32_t i = 0; i < kModelBytes && model[i]; ++i)
    model[i] = static_cast<char>(ZrAsciiUpper(static_cast<unsigned char>(model[i])));
  for (const FamilyPrefix& p : kPrefixes)
    if (StartsWith(model, p.text)) return p.family;
  // The compact models: their family letter and a digit, or "PV ".
  if (model[0] == 'P' && model[1] >= '0' && model[1] <= '9') return kFamilyCompact;
  if (StartsWith(model, "PV ")) return kFamilyCompact;
  return 0;
}

uint32_t GetQualityCode(const IZrImageInfo* info) {
  if (!info) return 0;
  CZrPropertiesMutex::CGuard guard;
  uint32_t code = 0;
  if (!ZrReadInfoU32(info, zrkey::kQuality, &code)) return 0;
  return code;
}

int32_t GetImageSize(const IZrImageInfo* info, int32_t* width, int32_t* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (!info || !width || !height) return 0;
  CZrPropertiesMutex::CGuard guard;
  int32_t w = 0, h = 0;
  const bool ok = ZrReadInfoI32(info, kZrKeyWidth, &w) && ZrReadInfoI32(info, kZrKeyHeight, &h);
  *width = w;
  *height = h;
  return ok ? 1 : 0;
}

int32_t GetOutputSize(const ImageProperties* properties, int32_t* width, int32_t* height, bool allowCompact) {
  if (!properties || !properties->m_source || !width || !height) return 0;
  CZrPropertiesMutex::CGuard guard;
  long code = 0, w = 0, h = 0;
  if (!ZrTake(properties->m_source->GetColorSpace(&code)) || !ZrTake(properties->m_source->GetSize(&w, &h)))
    return 0;
  if (static_cast<uint32_t>(code) == plavex::kCsBodyMosaic1) {
    w -= 12;
    h -= 12;
    for (const SensorSize& s : kDevelopedSizes) {
      if (s.family == properties->m_family) {
        w = s.width;
        h = s.height;
      }
    }
  } else if (properties->m_cameraRaw) {
    if (w == kHalfHeightWidth && h == kHalfHeightHeight) {
      h = 2616;
    } else if (allowCompact && IsCompactRawFamily(properties->m_family) &&
               static_cast<uint32_t>(code) == plavex::kCsCompactMosaic) {
      // The compact cameras' raw source reports its own developed size as
      // a data source; before the decode the source is still its mosaic,
      // which develops to the raw source's size.
      if (!CProcessRawVendor1::ConvertedSize(w, h, &w, &h)) return 0;
    }
  }
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return 1;
}

bool CopyEmbeddedProfile(const IZrImageInfo* info, const char* path, bool fromMakerNote) {
  if (!info || !path || !*path) return false;
  const ZrInfoKey key = fromMakerNote ? zrkey::kMakerNoteProfile : kZrKeyIccProfile;
  std::vector<uint8_t> bytes;
  const uint32_t type = info->GetValueType(key, 0);
  if (type == kZrTypeFileName) {
    // A profile file of the image's own: its bytes are copied, so that the
    // copy, which the pipeline deletes, is never the image's file.
    char name[ImageProperties::kPathBytes + 1] = {};
    if (!ZrTakeInfoValue(info, key, kZrTypeFileName, ImageProperties::kPathBytes, name) || !name[0]) return false;
    if (!ReadWholeFile(name, &bytes)) return false;
  } else if (type == kZrTypeBytes) {
    const uint32_t size = info->GetValueSize(key, 0);
    if (size == 0) return false;
    try {
      bytes.resize(size);
    } catch (...) {
      return false;
    }
    if (!ZrTakeInfoValue(info, key, kZrTypeBytes, size, bytes.data())) return false;
  } else {
    return false;
  }
  if (bytes.empty()) return false;
  if (WriteWholeFile(path, bytes)) return true;
  DeleteFileA(path);
  return false;
}
