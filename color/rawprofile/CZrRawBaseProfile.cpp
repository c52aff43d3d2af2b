/*
 * Takes a profile from disk or memory, checks it, and writes it out again either byte for byte or
 * with new text tags and colour grid. Load and Adopt both clear the old state, fill m_bytes and
 * end in Checked, which drops the bytes if CheckLayout refuses them. For a base that is not
 * stored, CheckLayout also records the tag sizes and the 'wtpt' offset. WritePatched does no
 * checks of its own and relies on those values, so a successful non-stored load must come first.
 */
#include "color/rawprofile/CZrRawBaseProfile.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "color/engine/ZrcmProfileFile.h"
#include "filelib/core/ZrflProfileDirectory.h"
#include "framework/base/ZrErrorCodes.h"
#include "zrwin/wintypes.h"
#include "zrwin/zrcrt.h"
#include "framework/base/ZrSourceIds.h"

namespace {

// Errors of the profile builder carry source id 0.
constexpr long kSource = zrsrc::kCameraProfile;

// The line is the caller's __LINE__, so it tells apart failures that share a code.
IPlavexError* Fail(long line, long code) { return IPlavexError::Add(nullptr, kSource, line, 0, code); }

// Each byte is widened before shifting; as a plain int, a top byte of 0x80 or more would shift
// into the sign bit.
uint32_t Be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
// Works in 64 bits so that offset plus length from a file cannot wrap: 20 stays 20, 21 becomes 24.
uint64_t Round4(uint64_t v) { return (v + 3) & ~uint64_t(3); }

// Packs four characters in the order Be32 reads them, so "desc" is 0x64657363 and compares
// directly with file data.
constexpr uint32_t Sig(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint8_t(s[3]);
}

// The table follows the 128-byte header and the 4-byte tag count; five 12-byte entries from 132
// end at 192, which is kHeaderSize.
constexpr uint32_t kTagTable = 132;
// Positions matter: CheckLayout and the entries in WritePatched use index 2 for 'wtpt', 3 for
// 'A2B0' and 4 for 'B2A0'.
constexpr uint32_t kTagOrder[5] = {Sig("desc"), Sig("cprt"), Sig("wtpt"), Sig("A2B0"), Sig("B2A0")};
constexpr uint32_t kInputEntries = 4096;
// Bytes before the input tables. With three tables of 4096 two-byte entries, the grid starts at 52
// + 24576 = 24628, which is kGridOffset.
constexpr uint32_t kLutHeader = 52;

struct FileCloser {
  FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

}  // namespace

void CZrRawBaseProfile::Clear() {
  // Swapping with an empty vector releases the memory, which clear() need not do.
  std::vector<uint8_t>().swap(m_bytes);
  m_wtptOffset = m_wtptSize = m_a2b0Size = m_b2a0Size = 0;
}

IPlavexError* CZrRawBaseProfile::Load(const char* fileName, bool stored) {
  Clear();
  char path[MAX_PATH];
  if (!ZrflGetProfilePath(fileName, path, sizeof path)) return Fail(__LINE__, zrerr::kNoFileInfo);
  FileCloser file{zrwin::fopen(path, "rb")};
  if (!file.f) return Fail(__LINE__, zrerr::kOpenFailed);
  if (std::fseek(file.f, 0, SEEK_END) != 0) return Fail(__LINE__, zrerr::kSeekFailed);
  const long size = std::ftell(file.f);
  if (size < 0) return Fail(__LINE__, zrerr::kTellFailed);
  // Sizes that cannot be right are refused before anything is allocated.
  if (stored && size != kStoredSize)
    return Fail(__LINE__, size < static_cast<long>(kStoredSize) ? zrerr::kShortData : zrerr::kNoSource);
  if (size < static_cast<long>(kHeaderSize)) return Fail(__LINE__, zrerr::kShortData);
  if (size > zrcm::kMaxProfileSize) return Fail(__LINE__, zrerr::kNoSource);
  if (std::fseek(file.f, 0, SEEK_SET) != 0) return Fail(__LINE__, zrerr::kSeekFailed);
  try {
    m_bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return Fail(__LINE__, zrerr::kOutOfMemory);
  }
  if (std::fread(m_bytes.data(), 1, m_bytes.size(), file.f) != m_bytes.size()) {
    Clear();
    return Fail(__LINE__, zrerr::kShortData);
  }
  return Checked(stored);
}

IPlavexError* CZrRawBaseProfile::Adopt(const uint8_t* data, uint32_t size, bool stored) {
  Clear();
  if (!data) return Fail(__LINE__, zrerr::kBadArgument);
  if (size > static_cast<uint64_t>(zrcm::kMaxProfileSize)) return Fail(__LINE__, zrerr::kNoSource);
  try {
    m_bytes.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    return Fail(__LINE__, zrerr::kOutOfMemory);
  }
  return Checked(stored);
}

// Every layout failure is reported from the one line below, so the code, not the line, tells which
// check failed.
IPlavexError* CZrRawBaseProfile::Checked(bool stored) {
  const long code = CheckLayout(stored);
  if (code == 0) return nullptr;
  Clear();
  return Fail(__LINE__, code);
}

long CZrRawBaseProfile::CheckLayout(bool stored) {
  const uint64_t size = m_bytes.size();
  // A stored profile is accepted on its exact size alone. Its offsets and sizes stay zero, so it
  // can only go through WriteStored.
  if (stored) {
    if (size == kStoredSize) return 0;
    return size < kStoredSize ? zrerr::kShortData : zrerr::kNoSource;
  }
  if (size < kHeaderSize) return zrerr::kShortData;
  const uint8_t* p = m_bytes.data();
  if (Be32(p + 128) != 5) return zrerr::kNoSource;
  uint32_t offset[5], length[5];
  for (int i = 0; i < 5; ++i) {
    const uint8_t* e = p + kTagTable + 12 * i;
    if (Be32(e) != kTagOrder[i]) return zrerr::kNoSource;
    offset[i] = Be32(e + 4);
    length[i] = Be32(e + 8);
  }
  const uint64_t wtpt = offset[2];
  if (wtpt < kHeaderSize || wtpt % 4 != 0) return zrerr::kNoSource;
  // The part from 'wtpt' on is copied whole: it must be there, and be all.
  if (wtpt + kTailSize > size) return zrerr::kShortData;
  if (wtpt + kTailSize < size) return zrerr::kNoSource;
  if (length[2] < 8 || length[3] < kLutHeader || length[4] < 8) return zrerr::kNoSource;
  // Each tag must start at the rounded end of the one before, and the last must end at the file's
  // end. This chain keeps all three tags inside the file and lets WritePatched recompute their
  // offsets from the sizes alone.
  if (offset[3] != Round4(wtpt + length[2])) return zrerr::kNoSource;
  if (offset[4] != Round4(uint64_t(offset[3]) + length[3])) return zrerr::kNoSource;
  if (Round4(uint64_t(offset[4]) + length[4]) != size) return zrerr::kNoSource;
  // 'A2B0' lies inside the file now; its table must have the shape whose
  // grid the builder replaces.
  const uint8_t* lut = p + offset[3];
  if (Be32(lut) != Sig("mft2") || lut[8] != 3 || lut[9] != 3 || lut[10] != 32) return zrerr::kNoSource;
  const uint32_t inputEntries = Be16(lut + 48), outputEntries = Be16(lut + 50);
  if (inputEntries != kInputEntries || outputEntries < 2) return zrerr::kNoSource;
  // With 2 output entries this is 52 + 2 * (12288 + 98304 + 6) = 221248 bytes. The exact match
  // guarantees that the whole grid lies inside the tag.
  const uint64_t expected = kLutHeader + 2ull * (3ull * kInputEntries + 3ull * kGridNodes + 3ull * outputEntries);
  if (length[3] != expected) return zrerr::kNoSource;
  // Set only after every check has passed, so a refused base leaves no offsets behind.
  m_wtptOffset = offset[2];
  m_wtptSize = length[2];
  m_a2b0Size = length[3];
  m_b2a0Size = length[4];
  return 0;
}

// Counts the padded bytes of the text tags, while the tag table records their unpadded size.
uint32_t CZrRawBaseProfile::PatchedSize(const TextTag& desc, const TextTag& cprt) {
  return kHeaderSize + static_cast<uint32_t>(desc.bytes.size() + cprt.bytes.size()) + kTailSize;
}

void CZrRawBaseProfile::WriteStored(uint8_t* out) const { std::memcpy(out, m_bytes.data(), m_bytes.size()); }

void CZrRawBaseProfile::WritePatched(uint8_t* out, const TextTag& desc, const TextTag& cprt,
                                     const uint16_t* const planes[3]) const {
  const uint32_t descOffset = kHeaderSize;
  const uint32_t cprtOffset = descOffset + static_cast<uint32_t>(desc.bytes.size());
  const uint32_t wtptOffset = cprtOffset + static_cast<uint32_t>(cprt.bytes.size());
  // Padded text tags keep wtptOffset a multiple of 4, as in the base, so rounding gives the same
  // spacing between tags. With 100 and 28 text bytes, 'wtpt' lands at 320, and a 20-byte 'wtpt'
  // puts 'A2B0' at 340.
  const uint32_t a2b0Offset = static_cast<uint32_t>(Round4(uint64_t(wtptOffset) + m_wtptSize));
  const uint32_t b2a0Offset = static_cast<uint32_t>(Round4(uint64_t(a2b0Offset) + m_a2b0Size));
  // Brings the old size and tag table along; both are overwritten next, while the tag count of 5
  // stays.
  std::memcpy(out, m_bytes.data(), kHeaderSize);
  PutBe32(out, PatchedSize(desc, cprt));
  const uint32_t entries[5][2] = {{descOffset, desc.size},
                                  {cprtOffset, cprt.size},
                                  {wtptOffset, m_wtptSize},
                                  {a2b0Offset, m_a2b0Size},
                                  {b2a0Offset, m_b2a0Size}};
  for (int i = 0; i < 5; ++i) {
    uint8_t* e = out + kTagTable + 12 * i;
    PutBe32(e, kTagOrder[i]);
    PutBe32(e + 4, entries[i][0]);
    PutBe32(e + 8, entries[i][1]);
  }
  std::memcpy(out + descOffset, desc.bytes.data(), desc.bytes.size());
  std::memcpy(out + cprtOffset, cprt.bytes.data(), cprt.bytes.size());
  // Must come before the grid loop, because this copy includes the base's own grid, which the loop
  // then replaces.
  std::memcpy(out + wtptOffset, m_bytes.data() + m_wtptOffset, kTailSize);
  uint8_t* grid = out + a2b0Offset + kGridOffset;
  for (uint32_t n = 0; n < kGridNodes; ++n) {
    for (int c = 0; c < 3; ++c) {
      // The planes are interleaved, high byte first: node n takes six bytes at 6 * n, one value
      // from each plane, and 0x1234 is stored as 0x12, 0x34.
      grid[0] = static_cast<uint8_t>(planes[c][n] >> 8);
      grid[1] = static_cast<uint8_t>(planes[c][n]);
      grid += 2;
    }
  }
}
