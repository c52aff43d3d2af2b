// Builds the ICC input profile of a developed raw image for one camera
// family, colour mode, white balance and tone curve: a base profile from the
// profile folder with new texts and a computed 'A2B0' colour table, or the
// stored first-family profile unchanged.
//
// Callers: construct, GetFileName, GetSize, then (unless a file holds this
// profile already) Build, a buffer of GetSize bytes, Write.
#pragma once
#include <cstdint>
#include <string>

#include "color/rawprofile/CZrRawBaseProfile.h"
#include "color/rawprofile/CZrRawColourChoice.h"
#include "color/rawprofile/CZrRawProfileTables.h"
#include "color/rawprofile/ZrRawProfileParams.h"
#include "plavex/PlavexError.h"

class CZrRawProfileBuilder {
 public:
  static constexpr const char* kBaseProfileName = "ZRRBase_QRW.icm";
  static constexpr const char* kStoredProfileName = "ZRR7_QRW.icm";

  // Copies the record (null fails the choice), chooses the format and the
  // colour data, and makes the texts. Failures show in GetFileName and Build.
  explicit CZrRawProfileBuilder(const ZrRawProfileParams* params);
  CZrRawProfileBuilder(const CZrRawProfileBuilder&) = delete;
  CZrRawProfileBuilder& operator=(const CZrRawProfileBuilder&) = delete;

  // The profile's file name (no folder). 1014 without a buffer, before a
  // successful choice, or when the name and its NUL do not fit size bytes.
  IPlavexError* GetFileName(char* buffer, uint32_t size) const;
  // The profile's byte size; it depends only on the texts.
  uint32_t GetSize() const;
  // Reads the base profile and computes the tables. A failure leaves the
  // builder usable with no built profile.
  IPlavexError* Build();
  // Serialises the built profile: 1014 without a buffer, with fewer than
  // GetSize bytes, or before a successful Build; nothing is written then.
  IPlavexError* Write(unsigned char* buffer, long bufferSize) const;

  uint32_t Format() const { return m_format; }
  const std::string& Description() const { return m_description; }
  const std::string& Copyright() const { return m_copyright; }
  const CZrRawColourChoice& Choice() const { return m_choice; }
  const CZrRawProfileTables& Tables() const { return m_tables; }

 private:
  static uint32_t ChooseFormat(const ZrRawProfileParams* params);
  bool UserCurveValid() const;
  void MakeTexts();

  ZrRawProfileParams m_params;
  bool m_formatOk = false;
  uint32_t m_format;
  CZrRawColourChoice m_choice;
  CZrRawProfileTables m_tables;
  CZrRawBaseProfile m_base;
  std::string m_description;
  std::string m_copyright;
  CZrRawBaseProfile::TextTag m_desc;
  CZrRawBaseProfile::TextTag m_cprt;
  uint32_t m_size = 0;  // the built profile's size, 0 until Build succeeds
};
