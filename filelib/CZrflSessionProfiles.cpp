/*
 * Picks the ICC profile paths a session converts from and delivers in, and keeps temporary copies
 * of profiles embedded in the file. ChooseInputProfile drives the work: it settles the colour
 * mode, extracts the embedded input profile, fills in defaults, lets the embedded image profile
 * replace its default, and last adjusts source and image to the kind of pixel data. The two
 * written flags tell the later steps which paths came from the file. DeleteTempFiles releases the
 * copies and empties the paths that named them.
 */
#include "filelib/CZrflSessionProfiles.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "filelib/core/CZrClaimedFile.h"
#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrInfoRead.h"
#include "filelib/core/ZrflProfileDirectory.h"
#include "plavex/PlavexColorSpace.h"

namespace {

typedef ZrflSessionView V;

const ZrInfoKey kColourModeKey = 0x8008D;
const ZrInfoKey kEmbeddedInputKey = 0x80E02;
// Matches no case of the mode switch, so an unread mode ends in the default that depends on the
// camera kind.
const int32_t kUnreadMode = 0xFFFF;

// 1025 is 0x401, whose bit 0x100 is clear, so it needs its own test; 259 (0x103) passes by the
// bit.
bool IsCameraBody(uint32_t model) { return (model & 0x100) != 0 || model == 1025; }

bool Contains(const char* path, const char* part) { return std::strstr(path, part) != nullptr; }

}  // namespace

CZrflSessionProfiles::CZrflSessionProfiles() {
  std::memset(m_source, 0, sizeof m_source);
  std::memset(m_image, 0, sizeof m_image);
  std::memset(m_cmyk, 0, sizeof m_cmyk);
  std::memset(m_grey, 0, sizeof m_grey);
}

// Takes at most 259 characters, leaving room for the terminator; a longer path leaves the field as
// it was. memmove allows path to point into the field itself.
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
  // A 249-character folder with the 10 characters of ZRsRGB.icm makes 259 and fits; one character
  // more is refused, with out already zeroed.
  if (f + name.size() >= kPathBytes) return false;
  std::memcpy(out, folder, f);
  std::memcpy(out + f, name.data(), name.size());
  return true;
}

std::string CZrflSessionProfiles::GetCameraBodyProfile(const ZrflSessionView& view, const char* folder) const {
  const char* name = "ZRNTSC.icm";
  // Exposure mode 0 counts as no choice and falls back to the store's mode; mode 3 keeps the NTSC
  // name.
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
    // The error ends here, so it has to be released; paths and flags stay unchanged.
    err->Release();
    return;
  }
  char found[kPathBytes];
  if (!folder) {
    if (!ZrflGetProfileDirectory(found, sizeof found)) return;
    folder = found;
  }
  // The folder up to its last backslash, then the first name from the
  // handle's number on that no other session, of this process or another,
  // holds.
  const char* slash = std::strrchr(folder, '\\');
  if (!slash) return;
  const std::string base(folder, static_cast<size_t>(slash - folder) + 1);
  const char* pattern = input ? "Zrblp_EmbeddedIn%08d.icm" : "Zrblp_EmbeddedOut%08d.icm";
  const int64_t first = view.handle;
  auto names = [&](uint32_t attempt) {
    // Added in 64 bits so that a handle near INT32_MAX cannot overflow. Handle 7 tries
    // Zrblp_EmbeddedIn00000007.icm, then 00000008.
    const int64_t number = first + attempt;
    if (number > INT32_MAX) return std::string();
    char name[48];
    std::snprintf(name, sizeof name, pattern, static_cast<int>(number));
    return base + name;
  };
  CZrClaimedFile copy;
  // Claimed into a local first: a failure returns before the member, the path or the flag is
  // touched.
  if (!copy.Claim(names, bytes.data(), size)) return;
  CZrClaimedFile& kept = input ? m_inputCopy : m_imageCopy;
  kept = std::move(copy);
  if (input) {
    Store(m_source, kept.GetPath().c_str());
    m_inputWritten = true;
  } else {
    Store(m_image, kept.GetPath().c_str());
    m_imageWritten = true;
  }
}

ZrflResult CZrflSessionProfiles::ChooseInputProfile(const ZrflSessionView& view) {
  int32_t mode = kUnreadMode;
  if (!ZrReadInfoInt(view.store, kColourModeKey, &mode)) mode = kUnreadMode;
  if (view.exposurePresent) {
    // Translates the exposure part's numbering into the store's: 4 becomes 3 (sRGB) and 3 becomes
    // 16 (NTSC). Other values, 0 included, keep the store's mode.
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
  // A body's source follows its colour mode only when the file brought no input profile.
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

  // Has to follow the default stored in m_image above, which would otherwise overwrite the
  // embedded profile's path.
  WriteEmbeddedProfiles(view, folder, false);
  JoinProfilePath(m_cmyk, folder, "ZRCMYK.icm");
  JoinProfilePath(m_grey, folder, "ZRGrayG22.icm");

  // Grey and CMYK data keep to their kind's profile unless the file brings
  // its own.
  auto settle = [this](const char* kindProfile) {
    // With both profiles embedded nothing changes; with only the input one, the image takes the
    // kind's profile; with only the image one, the source follows it; with neither, both take the
    // kind's profile.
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

bool CZrflSessionProfiles::TempFilesIntact() const {
  // A copy that is not held counts as intact, so a session without copies answers true.
  for (const CZrClaimedFile* copy : {&m_inputCopy, &m_imageCopy})
    if (copy->IsHeld() && !copy->IsIntact()) return false;
  return true;
}

void CZrflSessionProfiles::DeleteTempFiles() {
  // The embedded copies' names have an E after the underscore, so this test does not match them;
  // they go through the loop below.
  if (Contains(m_source, "Zrblp_U")) CZrClaimedFile::DeleteUnheld(m_source);
  // A path that named a copy names nothing afterwards: another session may
  // claim the name, and its file is not this session's profile.
  for (CZrClaimedFile* copy : {&m_inputCopy, &m_imageCopy}) {
    if (!copy->IsHeld()) continue;
    // Compared before the release, while the copy still holds its path.
    if (copy->GetPath() == m_source) m_source[0] = 0;
    if (copy->GetPath() == m_image) m_image[0] = 0;
    copy->Release();
  }
}
