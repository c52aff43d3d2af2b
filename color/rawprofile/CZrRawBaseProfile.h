// The base profile a camera profile is built on: read whole from the profile
// folder, checked against the layout the builder patches, and written out
// with new text tags and a new 'A2B0' colour table (or, for the stored
// profile, unchanged).
//
// Layout: a 192-byte header and tag table of five entries 'desc', 'cprt',
// 'wtpt', 'A2B0', 'B2A0'; from the 'wtpt' offset on, 'wtpt', 'A2B0' and
// 'B2A0' at 4-byte-rounded offsets, kTailSize bytes to the end of the file;
// 'A2B0' a 16-bit table of 3 inputs with 4096-entry input tables, 32 grid
// points per input and 3 outputs, its colour grid kGridOffset bytes in.
#pragma once
#include <cstdint>
#include <vector>

#include "plavex/PlavexError.h"

class CZrRawBaseProfile {
 public:
  static constexpr uint32_t kHeaderSize = 192;
  static constexpr uint32_t kTailSize = 221528;
  static constexpr uint32_t kStoredSize = 221848;
  static constexpr uint32_t kGridOffset = 24628;
  static constexpr uint32_t kGridNodes = 32768;

  // A text tag: its bytes zero-filled to a multiple of 4, and its size.
  struct TextTag {
    std::vector<uint8_t> bytes;
    uint32_t size = 0;
  };

  // Reads fileName from the profile folder and checks it: 1100 without a
  // folder or when folder and name exceed 259 characters, 1101 when the file
  // cannot be opened, 1106 when seeking fails, 1105 without a position, 1005
  // without memory, 1103 when fewer bytes arrive or the file is cut short,
  // 1003 when it is malformed or too large. A failure leaves no bytes.
  IPlavexError* Load(const char* fileName, bool stored);
  // The checks of Load on bytes in memory, which are copied.
  IPlavexError* Adopt(const uint8_t* data, uint32_t size, bool stored);
  void Clear();

  bool Loaded() const { return !m_bytes.empty(); }
  uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }

  // Size of a profile with these text tags on a base of this layout.
  static uint32_t PatchedSize(const TextTag& desc, const TextTag& cprt);
  // The stored profile's bytes (Size() of them). Needs a stored base.
  void WriteStored(uint8_t* out) const;
  // PatchedSize bytes: header and tag table with the new size and offsets,
  // the text tags, the base from 'wtpt' on, and the colour grid of the three
  // planes (kGridNodes entries each). Needs a base profile.
  void WritePatched(uint8_t* out, const TextTag& desc, const TextTag& cprt, const uint16_t* const planes[3]) const;

 private:
  // 0, or the code of the first check that fails.
  long CheckLayout(bool stored);
  // The layout check's error; a base that fails it is dropped.
  IPlavexError* Checked(bool stored);

  std::vector<uint8_t> m_bytes;
  uint32_t m_wtptOffset = 0, m_wtptSize = 0, m_a2b0Size = 0, m_b2a0Size = 0;
};
