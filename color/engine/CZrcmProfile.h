// Reads an ICC profile (versions 2 and 4) from an image of the whole file:
// header and tag table are checked at parse time, tags are read on demand.
// Every offset, size and count is checked against the tag and the image.
#pragma once
#include <cstdint>
#include <vector>
#include "color/engine/CZrcmBuffer.h"
#include "color/engine/ZrcmTagRecords.h"

constexpr uint32_t ZrcmSig(char a, char b, char c, char d) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint8_t>(d);
}

class CZrcmProfile {
 public:
  struct TagEntry {
    uint32_t signature, offset, size;
  };

  CZrcmProfile() = default;
  ~CZrcmProfile();
  CZrcmProfile(const CZrcmProfile&) = delete;
  CZrcmProfile& operator=(const CZrcmProfile&) = delete;

  int32_t ParseHeader(CZrcmBuffer<uint8_t>& image);
  bool FindTag(uint32_t signature);
  // Type signature of the current tag; 0 when there is none.
  uint32_t GetTagType();

  int32_t ReadXYZTag(uint32_t signature, CZrcmNumberArray& out);
  int32_t ReadDescTag(uint32_t signature, CZrcmDescTag& out);
  int32_t ReadSf32Tag(uint32_t signature, CZrcmNumberArray& out);
  int32_t ReadLut8Tag(uint32_t signature, CZrcmLut8Tag& out);
  int32_t ReadLut16Tag(uint32_t signature, CZrcmLutTag& out);
  int32_t ReadLutAtoBTag(uint32_t signature, CZrcmLutABTag& out);
  int32_t ReadLutBtoATag(uint32_t signature, CZrcmLutABTag& out);
  int32_t ReadCurveTag(uint32_t signature, CZrcmCurve& out);

  uint32_t Size() const { return m_size; }
  uint32_t Version() const { return m_version; }
  uint32_t DeviceClass() const { return m_class; }
  uint32_t DataSpace() const { return m_dataSpace; }
  uint32_t ConnectionSpace() const { return m_connectionSpace; }
  const int32_t* Illuminant() const { return m_illuminant; }
  uint32_t RenderingIntent() const { return m_intent; }
  uint32_t TagCount() const { return static_cast<uint32_t>(m_tags.size()); }

 private:
  // Makes the tag current, moves the cursor past its type and reserved word
  // and checks the type. Sets the tag's end for the bounded reads below.
  int32_t EnterTag(uint32_t signature, uint32_t type);
  int32_t ReadLutAB(uint32_t signature, uint32_t type, CZrcmLutABTag& out);
  // A 'curv' or 'para' at the cursor with `available` bytes from the cursor.
  int32_t ReadCurve(CZrcmCurve& out, uint64_t available);
  bool CanRead(uint64_t n) const { return static_cast<uint64_t>(m_cursor) + n <= m_limit; }
  uint32_t ReadU32();
  uint16_t ReadU16();
  uint8_t ReadU8() { return m_data[m_cursor++]; }
  void AlignCursor(uint32_t n) { m_cursor = static_cast<uint32_t>((uint64_t(m_cursor) + n - 1) / n * n); }

  uint32_t m_size = 0, m_cmm = 0, m_version = 0, m_class = 0;
  uint32_t m_dataSpace = 0, m_connectionSpace = 0;
  uint16_t m_date[6] = {};
  uint32_t m_signature = 0, m_platform = 0;
  uint32_t m_flags = 0, m_manufacturer = 0, m_model = 0, m_attributes[2] = {};
  uint32_t m_intent = 0;
  int32_t m_illuminant[3] = {};
  uint32_t m_creator = 0;
  std::vector<TagEntry> m_tags;
  bool m_found = false;
  uint32_t m_current = 0;
  CZrcmBuffer<uint8_t>* m_image = nullptr;
  const uint8_t* m_data = nullptr;
  uint32_t m_imageSize = 0;
  uint32_t m_cursor = 0;
  uint32_t m_limit = 0;  // end of the readable range (tag end or image end)
};
