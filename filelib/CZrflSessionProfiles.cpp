#include "filelib/CZrflSessionProfiles.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrInfoRead.h"
#include "filelib/core/ZrflProfileDirectory.h"
#include "zrwin/windows.h"
#include "zrwin/zrcrt.h"
#include "plavex/PlavexColorSpace.h"

namespace {

typedef ZrflSessionView V;

const ZrInfoKey kColourModeKey = 0x8008D;
const ZrInfoKey kEmbeddedInputKey = 0x80E02;
const int32_t kUnreadMode = 0xFFFF;

bool IsCameraBody(uint32_t model) { return (model & 0x100) != 0 || model == 1025; }

bool Contains(const char* path, const char* part) { return std::strstr(path, part) != nullptr; }

}  // namespace

CZrflSessionProfiles::CZrflSessionProfiles() {
  std::memset(m_source, 0, sizeof m_source);
  std::memset(m_image, 0, sizeof m_image);
  std::memset(m_cmyk, 0, sizeof m_cmyk);
  std::memset(m_grey, 0, sizeof m_grey);
}

bool CZrflSessionProfiles::Store(char (&field)[kPathBytes], const char* path) {
  size_t n = strnlen(path, kPathBytes);
  if (n == kPathBytes) return false;
  std::memmove(field, path, n);
  std::memset(field + n, 0, kPathBytes - n);
  return true;
}

bool CZrflSessionProfiles::SetSourceProfile(const char* path) { return path && Store(m_source, path); }

bool CZrflSessionProfiles::SetImageProfile(const char* path) { return path && Store(m_image, path); }

bool CZrflSessionProfiles::JoinProfilePath(char (&out)[kPathBytes], const char* folder, const std::string& name) {
  std::memset(out, 0, kPathBytes);
  size_t f = strnlen(folder, kPathBytes);
  if (f + name.size() >= kPathBytes) return false;
  std::memcpy(out, folder, f);
  std::memcpy(out + f, name.data(), name.size());
  return true;
}

std::string CZrflSessionProfiles::GetCameraBodyProfile(const ZrflSessionView& view, const char* folder) const {
  const char* name = "ZRNTSC.icm";
  if (view.exposurePresent && view.exposureColourMode != 0) {
    switch (view.exposureColourMode) {
      case 1: case 4: name = "ZRsRGB.icm"; break;
      case 2: name = "ZRAdobe.icm"; break;
      default: break;
    }
  } else {
    int32_t mode = 0;
    if (ZrReadInfoInt(view.store, kColourModeKey, &mode)) {
      if (mode == 1 || mode == 3) name = "ZRsRGB.icm";
      if (mode == 2) name = "ZRAdobe.icm";
    }
  }
  char path[kPathBytes];
  return JoinProfilePath(path, folder, name) ? std::string(path) : std::string();
}

void CZrflSessionProfiles::WriteEmbeddedProfiles(const ZrflSessionView& view, const char* folder, bool input) {
  const ZrInfoKey key = input ? kEmbeddedInputKey : static_cast<ZrInfoKey>(kZrKeyIccProfile);
  if (!view.store) return;
  const uint32_t size = view.store->GetValueSize(key, 0);
  if (size == 0) return;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return;
  }
  IPlavexError* err = view.store->GetValue(key, kZrTypeBytes, size, bytes.data(), 0);
  if (err) {
    err->Release();
    return;
  }
  char found[kPathBytes];
  if (!folder) {
    if (!ZrflGetProfileDirectory(found, sizeof found)) return;
    folder = found;
  }
  // The folder up to its last backslash, then the handle's file name.
  const char* slash = std::strrchr(folder, '\\');
  if (!slash) return;
  std::string base(folder, static_cast<size_t>(slash - folder) + 1);
  char name[48];
  std::snprintf(name, sizeof name, input ? "Zrblp_EmbeddedIn%08d.icm" : "Zrblp_EmbeddedOut%08d.icm",
                static_cast<int>(view.handle));
  char path[kPathBytes];
  if (!JoinProfilePath(path, base.c_str(), name)) return;
  FILE* f = zrwin::fopen(path, "wb+");
  if (!f) return;
  bool complete = std::fwrite(bytes.data(), 1, size, f) == size;
  if (std::fclose(f) != 0) complete = false;
  if (!complete) return;
  if (input) {
    Store(m_source, path);
    m_inputWritten = true;
  } else {
    Store(m_image, path);
    m_imageWritten = true;
  }
}

ZrflResult CZrflSessionProfiles::ChooseInputProfile(const ZrflSessionView& view) {
  int32_t mode = kUnreadMode;
  if (!ZrReadInfoInt(view.store, kColourModeKey, &mode)) mode = kUnreadMode;
  if (view.exposurePresent) {
    switch (view.exposureColourMode) {
      case 1: mode = 1; break;
      case 2: mode = 2; break;
      case 3: mode = 16; break;
      case 4: mode = 3; break;
      default: break;
    }
  }
  const bool body = IsCameraBody(view.cameraModel);

  char folder[kPathBytes];
  if (!ZrflGetProfileDirectory(folder, sizeof folder)) {
    m_image[0] = m_source[0] = m_cmyk[0] = 0;
    return kZrflReadFailed;
  }
  WriteEmbeddedProfiles(view, folder, true);
  if (!m_inputWritten && body) Store(m_source, GetCameraBodyProfile(view, folder).c_str());

  const char* name;
  switch (mode) {
    case 1: case 3: name = "ZRsRGB.icm"; break;
    case 2: name = "ZRAdobe.icm"; break;
    case 16: name = "ZRNTSC.icm"; break;
    default: name = body ? "ZRNTSC.icm" : "ZRsRGB.icm"; break;
  }
  char modeProfile[kPathBytes];
  JoinProfilePath(modeProfile, folder, name);
  Store(m_image, modeProfile);
  if (!m_inputWritten && !body) Store(m_source, modeProfile);

  WriteEmbeddedProfiles(view, folder, false);
  JoinProfilePath(m_cmyk, folder, "ZRCMYK.icm");
  JoinProfilePath(m_grey, folder, "ZRGrayG22.icm");

  // Grey and CMYK data keep to their kind's profile unless the file brings
  // its own.
  auto settle = [this](const char* kindProfile) {
    if (m_inputWritten) {
      if (!m_imageWritten) Store(m_image, kindProfile);
    } else if (m_imageWritten) {
      Store(m_source, m_image);
    } else {
      Store(m_source, kindProfile);
      Store(m_image, kindProfile);
    }
  };
  switch (view.colourSpace) {
    case plavex::kCsRgb8:
    case plavex::kCsRgb16:
      if (m_imageWritten && !m_inputWritten) Store(m_source, m_image);
      break;
    case plavex::kCsGrey8:
    case plavex::kCsGrey16: settle(m_grey); break;
    case plavex::kCsCmyk8: settle(m_cmyk); break;
    default: break;
  }
  return kZrflOk;
}

void CZrflSessionProfiles::DeleteTempFiles() {
  if (Contains(m_source, "Zrblp_U")) DeleteFileA(m_source);
  if (Contains(m_image, "Zrblp_Embedded")) {
    DeleteFileA(m_image);
    if (m_inputWritten && Contains(m_source, "Zrblp_EmbeddedIn")) DeleteFileA(m_source);
  } else if (Contains(m_source, "Zrblp_Embedded")) {
    DeleteFileA(m_source);
  }
}
