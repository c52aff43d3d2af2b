// Builds TIFF structures byte by byte for tests: directories of entries of
// every field type in either byte order, out-of-line values, pointers to
// other directories and data blocks placed after them.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tifftest {

enum : uint16_t {
  kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5,
  kSByte = 6, kUndefined = 7, kSShort = 8, kSLong = 9, kSRational = 10,
};

class TiffBuilder {
 public:
  explicit TiffBuilder(bool bigEndian = false) : m_big(bigEndian) {}

  int AddIfd();
  void Short(int ifd, uint16_t tag, const std::vector<uint16_t>& v, uint16_t type = kShort);
  void Long(int ifd, uint16_t tag, const std::vector<uint32_t>& v, uint16_t type = kLong);
  void Rational(int ifd, uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& v,
                uint16_t type = kRational);
  // The text and its NUL.
  void Ascii(int ifd, uint16_t tag, const std::string& s);
  void Bytes(int ifd, uint16_t tag, uint16_t type, const std::vector<uint8_t>& v);
  // An entry with a given count whose value bytes (already in file order)
  // are placed inline when they fit, else out of line.
  void Raw(int ifd, uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t>& bytes);
  // An entry whose 4-byte value field is given as is.
  void Field(int ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t field);
  void IfdPointer(int ifd, uint16_t tag, int target, uint16_t type = kLong);
  void IfdPointers(int ifd, uint16_t tag, const std::vector<int>& targets);
  // LONG entries holding the offsets of blobs.
  void BlobPointers(int ifd, uint16_t tag, const std::vector<int>& blobs);
  void SetNext(int ifd, int target) { m_ifds[ifd].next = target; }
  void SetNextRaw(int ifd, uint32_t offset) { m_ifds[ifd].nextRaw = offset; }
  int AddBlob(const std::vector<uint8_t>& bytes);
  void ReplaceBlob(int blob, const std::vector<uint8_t>& bytes) { m_blobs[blob] = bytes; }
  void SetFirstIfdRaw(uint32_t offset) { m_firstRaw = offset; m_hasFirstRaw = true; }

  // The whole file: header and directories from offset 0.
  std::vector<uint8_t> Build();
  // Only the first directory and its values, offsets counted from origin
  // (the directory itself stands at origin).
  std::vector<uint8_t> BuildDirectory(uint32_t origin);

  uint32_t IfdOffset(int ifd) const { return m_ifdOffsets.at(ifd); }
  uint32_t BlobOffset(int blob) const { return m_blobOffsets.at(blob); }
  // Offset of the out-of-line value of tag in ifd (0 when inline).
  uint32_t ValueOffset(int ifd, uint16_t tag) const;

  void Put16(std::vector<uint8_t>* out, uint16_t v) const;
  void Put32(std::vector<uint8_t>* out, uint32_t v) const;

 private:
  struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> bytes;  // file order
    bool fieldGiven = false;
    uint32_t field = 0;
    std::vector<int> ifdTargets;
    std::vector<int> blobTargets;
  };
  struct Ifd {
    std::vector<Entry> entries;
    int next = -1;
    uint32_t nextRaw = 0;
  };
  std::vector<uint8_t> Layout(uint32_t origin, bool header, int only);

  bool m_big;
  std::vector<Ifd> m_ifds;
  std::vector<std::vector<uint8_t>> m_blobs;
  std::vector<uint32_t> m_ifdOffsets;
  std::vector<uint32_t> m_blobOffsets;
  std::map<std::pair<int, uint16_t>, uint32_t> m_valueOffsets;
  uint32_t m_firstRaw = 0;
  bool m_hasFirstRaw = false;
};

// The bytes of a kind-3 maker note: "Zerin", NUL, 2, 0, 0, 0 and a TIFF
// structure (its first directory) whose offsets count from byte 10.
std::vector<uint8_t> MakerNoteWithHeader(TiffBuilder& note);

// A JPEG APP1 segment (marker, length, "Exif", two NULs) carrying the TIFF
// structure, whose offsets count from its own header.
std::vector<uint8_t> ExifSegment(TiffBuilder& tiff);

}  // namespace tifftest
