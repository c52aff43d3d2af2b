/*
 * Turns a parameter record into an ICC profile, with the colour data supplied by
 * CZrRawColourChoice. The constructor does the choice and the texts, which is enough for the file
 * name and size, so a caller can look for an existing file before paying for Build. Build loads
 * the base or stored profile and fills the colour tables, and Write serialises them. m_size links
 * the two: it is nonzero only after a successful Build, and Write refuses to run without it.
 */
#include "color/rawprofile/CZrRawProfileBuilder.h"

#include <cstdio>
#include <cstring>

#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

using P = ZrRawProfileParams;

namespace {

constexpr long kSource = zrsrc::kCameraProfile;
const char kCopyrightText[] = "Copyright (c) 2001 Zerin Corporation";

// Callers pass __LINE__ themselves so that the error names the failed check and not this helper.
IPlavexError* Fail(long line, long code) { return IPlavexError::Add(nullptr, kSource, line, 0, code); }

// ICC numbers are big-endian, so the top byte goes first whatever the host's byte order.
void PutBe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// Pads only the bytes; tag.size keeps the unpadded length, which is what an ICC tag table records.
// It must therefore be set before this call.
void PadTo4(CZrRawBaseProfile::TextTag& tag) { tag.bytes.resize((tag.size + 3) & ~3u, 0); }

// textDescriptionType: the ASCII text with its NUL, empty Unicode and the
// same text in the 67-byte ScriptCode field.
CZrRawBaseProfile::TextTag DescTag(const std::string& text) {
  CZrRawBaseProfile::TextTag tag;
  const uint32_t n = static_cast<uint32_t>(text.size()) + 1;
  PutBe32(tag.bytes, 0x64657363);  // 'desc'
  PutBe32(tag.bytes, 0);
  PutBe32(tag.bytes, n);
  tag.bytes.insert(tag.bytes.end(), text.c_str(), text.c_str() + n);
  PutBe32(tag.bytes, 0);  // Unicode language code
  PutBe32(tag.bytes, 0);  // Unicode count
  tag.bytes.push_back(0);  // ScriptCode code
  tag.bytes.push_back(0);
  tag.bytes.push_back(static_cast<uint8_t>(n));
  uint8_t script[67] = {};
  // Copies at most 67 bytes; a shorter text leaves the rest of the field zero.
  std::memcpy(script, text.c_str(), n < sizeof script ? n : sizeof script);
  tag.bytes.insert(tag.bytes.end(), script, script + sizeof script);
  // 90 is the fixed part: 12 bytes before the text, 8 for Unicode, 3 for the ScriptCode header and
  // 67 for its field. A 36-character text has n = 37, size 127 and 128 bytes after padding.
  tag.size = 90 + n;
  PadTo4(tag);
  return tag;
}

// textType: the text with its NUL.
CZrRawBaseProfile::TextTag TextTag(const std::string& text) {
  CZrRawBaseProfile::TextTag tag;
  PutBe32(tag.bytes, 0x74657874);  // 'text'
  PutBe32(tag.bytes, 0);
  tag.bytes.insert(tag.bytes.end(), text.c_str(), text.c_str() + text.size() + 1);
  // Eight header bytes plus the NUL make 9, so 36 characters give size 45, padded to 48 bytes.
  tag.size = 9 + static_cast<uint32_t>(text.size());
  PadTo4(tag);
  return tag;
}

// The file name's digit of a colour mode.
long ModeDigit(uint32_t colourMode) {
  switch (colourMode) {
    case 0:
    case 2: return 1;
    case 1: return 0;
    case 3: return 2;
    case 4: return 3;
    default: return static_cast<long>(colourMode);
  }
}

}  // namespace

uint32_t CZrRawProfileBuilder::ChooseFormat(const ZrRawProfileParams* params) {
  if (!params) return 206;
  const uint32_t family = params->Get(P::kFamily);
  // Format 105 needs both the legacy flag, read from the low byte, and a family from 1 to 4;
  // family 5 gets 206 even with the flag set.
  return (params->Get(P::kLegacyFormat) & 0xFF) == 1 && family >= 1 && family <= 4 ? 105 : 206;
}

// m_format is declared before m_choice and so is initialised first; swapping the members would
// hand the choice an unset format.
CZrRawProfileBuilder::CZrRawProfileBuilder(const ZrRawProfileParams* params)
    : m_format(ChooseFormat(params)), m_choice(params, m_format) {
  if (params) m_params = *params;
  // The user curve is checked only for tone curve 16. If it fails, the choice is not run, Ready()
  // stays false and GetFileName reports the error.
  m_formatOk = params && (m_params.Get(P::kToneCurve) != 16 || UserCurveValid());
  if (m_formatOk && m_choice.Choose()) MakeTexts();
}

bool CZrRawProfileBuilder::UserCurveValid() const {
  const uint32_t in = m_params.Get(P::kUserCurveInBits), out = m_params.Get(P::kUserCurveOutBits);
  return (in == 12 || in == 16) && (out == 12 || out == 16) && m_params.Get(P::kUserCurve) != 0;
}

void CZrRawProfileBuilder::MakeTexts() {
  const uint32_t family = m_params.Get(P::kFamily), mode = m_params.Get(P::kColourMode);
  const char* camera = family == 4 ? "R500" : family == 5 ? "R8S" : (family == 2 || family == 3) ? "R7/S/Q" : nullptr;
  if (camera) {
    const char* modeText = mode == 0 || mode == 2 ? "Mode1" : (mode == 3 ? "Mode2" : "Mode3");
    m_description = std::string("Zerin ") + camera + " for QRW " + modeText + " v2.0.0.3000";
  } else {
    m_description = "Zerin R7 for QRW v1.0.0.3000";
  }
  m_copyright = kCopyrightText;
  m_desc = DescTag(m_description);
  m_cprt = TextTag(m_copyright);
}

IPlavexError* CZrRawProfileBuilder::GetFileName(char* buffer, uint32_t size) const {
  // Ready() also covers a null record and a rejected user curve, as neither lets the choice
  // succeed.
  if (!buffer || !m_choice.Ready()) return Fail(__LINE__, zrerr::kBadArgument);
  char name[96];
  if (m_choice.StoredProfile()) {
    std::snprintf(name, sizeof name, "%s", kStoredProfileName);
  } else {
    const uint32_t family = m_params.Get(P::kFamily), mode = m_params.Get(P::kColourMode);
    long row = static_cast<long>(m_choice.RowIndex());
    const char* prefix;
    if (m_format == 105) {
      prefix = family == 4 ? "Zrp_R500" : "Zrp_R7";
      // Rows of tables A and B can have the same number, so table A rows are shifted by 300 to
      // keep the names apart. Family 4, mode 4, table A row 20 with curve 2 gives
      // Zrp_R500_3_320_2_105.icm.
      if (mode == 4 && !m_choice.SecondTable()) row += 300;
    } else {
      prefix = family == 4 ? "Zrp_R500" : (family == 5 ? "Zrp_R8S" : "Zrp_R7");
    }
    std::snprintf(name, sizeof name, "%s_%ld_%03ld_%ld_%ld.icm", prefix, ModeDigit(mode), row,
                  static_cast<long>(m_params.Get(P::kToneCurve)), static_cast<long>(m_format));
  }
  const size_t length = std::strlen(name);
  if (length + 1 > size) return Fail(__LINE__, zrerr::kBadArgument);
  std::memcpy(buffer, name, length + 1);
  return nullptr;
}

uint32_t CZrRawProfileBuilder::GetSize() const {
  if (m_choice.StoredProfile()) return CZrRawBaseProfile::kStoredSize;
  return CZrRawBaseProfile::PatchedSize(m_desc, m_cprt);
}

IPlavexError* CZrRawProfileBuilder::Build() {
  // Cleared first, so a failed rebuild also stops Write from using an earlier result.
  m_size = 0;
  const bool stored = m_choice.StoredProfile();
  IPlavexError* err = m_base.Load(stored ? kStoredProfileName : kBaseProfileName, stored);
  if (err) return IPlavexError::Add(nullptr, kSource, __LINE__, err);
  if (stored) {
    m_size = CZrRawBaseProfile::kStoredSize;
    return nullptr;
  }
  if (!m_tables.Allocate()) return Fail(__LINE__, zrerr::kOutOfMemory);
  // m_formatOk must be tested first, because Choose knows nothing of the user curve and would
  // accept curve 16. After a successful constructor run Choose returns at once.
  if (!m_formatOk || !m_choice.Choose() || m_choice.StoredProfile()) return Fail(__LINE__, zrerr::kBadArgument);
  m_tables.BuildToneCurve(m_params, m_format);
  const uint32_t mode = m_params.Get(P::kColourMode);
  if (m_format == 206) {
    // HueRow() can be dereferenced here: a successful format 206 choice that is not the stored
    // profile has gone through LoadColourData206, which sets it.
    m_tables.BuildGrid206(m_choice.CameraMatrix(), m_choice.DifferenceMatrix(), *m_choice.HueRow(), mode);
  } else {
    m_tables.BuildGrid105(m_choice.CameraMatrix(), m_choice.DifferenceMatrix(), mode);
  }
  m_size = GetSize();
  return nullptr;
}

IPlavexError* CZrRawProfileBuilder::Write(unsigned char* buffer, long bufferSize) const {
  // A nonzero m_size also proves that the base profile was loaded and, for a computed profile,
  // that the planes are filled.
  if (!buffer || m_size == 0 || bufferSize < static_cast<long>(m_size)) return Fail(__LINE__, zrerr::kBadArgument);
  if (m_choice.StoredProfile()) {
    m_base.WriteStored(buffer);
  } else {
    const uint16_t* const planes[3] = {m_tables.Plane(0), m_tables.Plane(1), m_tables.Plane(2)};
    m_base.WritePatched(buffer, m_desc, m_cprt, planes);
  }
  return nullptr;
}
