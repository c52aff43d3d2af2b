// QuickTime reader: sniffer, the atom walk of Open, the movie header and the
// sample description.
#include "readers/CZrQuickTimeReader.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "framework/base/ZrErrorCodes.h"
#include "readers/ZrReaderKeys.h"
#include "framework/base/ZrSourceIds.h"

namespace {

constexpr long kSource = zrsrc::kQuickTime;
constexpr uint32_t kAtomHeader = 8;
// Seconds from 1904-01-01 to 1970-01-01.
constexpr uint32_t kEpochShift = 2082844800u;
// Sample-description fields from the start of the "stsd" atom.
enum : uint32_t { kQualityAt = 44, kWidthAt = 48, kHeightAt = 50, kResolutionAt = 52, kDepthAt = 98,
                  kSampleEnd = 100 };

uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t BE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
bool Is(const char type[4], const char* name) { return std::memcmp(type, name, 4) == 0; }

// Spatial quality of the sample description to the maker's quality code;
// -1 for a value without one.
int32_t QualityCode(uint32_t quality) {
  switch (quality) {
    case 0: return 64;
    case 0x100: return 65;
    case 0x200: return 66;
    case 0x300: return 67;
    case 0x3FF: return 68;
    case 0x400: return 69;
    default: return -1;
  }
}

}  // namespace

CZrQuickTimeReader::CZrQuickTimeReader(IZrByteStream* stream, CZrImageInfo* store)
    : m_stream(stream), m_store(store) {}

IPlavexError* CZrQuickTimeReader::Fail(long code) const { return PLAVEX_NEW(kSource, 0, code); }

IPlavexError* CZrQuickTimeReader::Add(IPlavexError* err) const { return PLAVEX_ADD(kSource, err); }

IPlavexError* CZrQuickTimeReader::Sniff(IZrByteStream* stream, uint32_t* kind) {
  if (!stream || !kind) return PLAVEX_NEW(kSource, 0, zrerr::kBadArgument);
  char type[4];
  IPlavexError* err = stream->Seek(4, 0);
  if (!err) err = stream->Read(type, 4);
  if (err) return PLAVEX_ADD(kSource, err);
  *kind = Is(type, "pnot") ? kZrFileQuickTime : kZrFileUnknown;
  return nullptr;
}

IPlavexError* CZrQuickTimeReader::ReadAt(uint32_t offset, void* buffer, uint32_t n) {
  IPlavexError* err = m_stream->Seek(static_cast<int32_t>(offset), 0);
  if (!err) err = m_stream->Read(buffer, n);
  return err ? Add(err) : nullptr;
}

IPlavexError* CZrQuickTimeReader::ReadAtom(uint32_t offset, uint64_t end, uint32_t* size, char type[4]) {
  if (offset + static_cast<uint64_t>(kAtomHeader) > end) return Fail(zrerr::kFileFormat);
  uint8_t b[kAtomHeader];
  IPlavexError* err = ReadAt(offset, b, kAtomHeader);
  if (err) return err;
  *size = BE32(b);
  std::memcpy(type, b + 4, 4);
  // Sizes 0 (to the end of the file) and 1 (a 64-bit size) are not read:
  // no walk over such an atom would move on.
  if (*size < kAtomHeader || offset + static_cast<uint64_t>(*size) > end) return Fail(zrerr::kFileFormat);
  return nullptr;
}

IPlavexError* CZrQuickTimeReader::Open() {
  if (m_opened) return nullptr;
  if (!m_stream) return Fail(zrerr::kBadArgument);
  IPlavexError* err = m_stream->GetSize(&m_fileSize);
  if (err) return Add(err);
  if (m_fileSize > INT32_MAX) return Fail(zrerr::kFileFormat);
  // The four top-level atoms: preview atom, preview picture, movie data,
  // movie.
  uint32_t s1 = 0, s3 = 0, movieSize = 0;
  char type[4];
  if ((err = ReadAtom(0, m_fileSize, &s1, type)) ||
      (err = ReadAtom(s1, m_fileSize, &m_previewSize, type))) {
    return err;
  }
  m_previewStart = s1;
  m_movieDataStart = s1 + m_previewSize;
  if ((err = ReadAtom(m_movieDataStart, m_fileSize, &s3, type))) return err;
  m_movieStart = m_movieDataStart + s3;
  if ((err = ReadAtom(m_movieStart, m_fileSize, &movieSize, type))) return err;
  m_movieEnd = m_movieStart + movieSize;
  uint32_t headerSize = 0;
  if ((err = FindUserData()) || (err = ReadMovieHeader(&headerSize)) ||
      (err = ReadSampleDescription(m_movieStart + kAtomHeader + headerSize)) ||
      (err = ReadShootingData())) {
    return err;
  }
  // The main image is the frame: where the sample description gives
  // another size, the frame's is the image's. A frame whose headers cannot
  // be read leaves the description's size; decoding it fails.
  if (IPlavexError* frame = ReadFrameGeometry()) {
    frame->Release();
  } else if (m_store) {
    if ((err = ZrSetIntKey(m_store, kZrKeyWidth, static_cast<int32_t>(m_frameWidth))) ||
        (err = ZrSetIntKey(m_store, kZrKeyHeight, static_cast<int32_t>(m_frameHeight)))) {
      return Add(err);
    }
  }
  m_opened = true;
  return nullptr;
}

// The first "udta" child of the movie atom.
IPlavexError* CZrQuickTimeReader::FindUserData() {
  for (uint32_t pos = m_movieStart + kAtomHeader; pos < m_movieEnd;) {
    uint32_t size = 0;
    char type[4];
    IPlavexError* err = ReadAtom(pos, m_movieEnd, &size, type);
    if (err) return err;
    if (Is(type, "udta")) {
      m_userDataStart = pos;
      m_userDataEnd = pos + size;
      return nullptr;
    }
    pos += size;
  }
  return Fail(zrerr::kFileFormat);
}

void CZrQuickTimeReader::FormatDate(uint32_t modificationTime, char out[20]) {
  const int32_t t = static_cast<int32_t>(modificationTime - kEpochShift);
  if (t < 0) {
    std::memcpy(out, "1970:01:01 00:00:00", 20);
    return;
  }
  const time_t seconds = static_cast<time_t>(t);
  struct tm parts = {};
  gmtime_r(&seconds, &parts);
  // Blank-padded fields; the year stays below 2039, so the text has 19
  // characters.
  char text[64];
  std::snprintf(text, sizeof text, "%4d:%2d:%2d %2d:%2d:%2d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  std::memcpy(out, text, 19);
  out[19] = 0;
}

// The movie header is the movie atom's first child; its modification time
// (version-0 layout) stands 16 bytes into it.
IPlavexError* CZrQuickTimeReader::ReadMovieHeader(uint32_t* headerSize) {
  char type[4];
  IPlavexError* err = ReadAtom(m_movieStart + kAtomHeader, m_movieEnd, headerSize, type);
  if (err) return err;
  if (*headerSize < 20) return Fail(zrerr::kFileFormat);
  uint8_t b[4];
  if ((err = ReadAt(m_movieStart + kAtomHeader + 16, b, 4))) return err;
  if (!m_store) return nullptr;
  char date[20];
  FormatDate(BE32(b), date);
  if ((err = ZrSetInfoKey(m_store, 0x0132, kZrTypeText, sizeof date, date))) return Add(err);
  return nullptr;
}

// The first "stsd" atom below the movie atom, reached through "trak",
// "mdia", "minf" and "stbl"; every walk stays inside the atom it is in.
IPlavexError* CZrQuickTimeReader::ReadSampleDescription(uint32_t from) {
  std::vector<uint32_t> ends(1, m_movieEnd);
  uint32_t pos = from, size = 0;
  IPlavexError* err = nullptr;
  for (;;) {
    while (pos >= ends.back()) {
      ends.pop_back();
      if (ends.empty()) return Fail(zrerr::kFileFormat);
    }
    char type[4];
    if ((err = ReadAtom(pos, ends.back(), &size, type))) return err;
    if (Is(type, "stsd")) break;
    if (Is(type, "trak") || Is(type, "mdia") || Is(type, "minf") || Is(type, "stbl")) {
      ends.push_back(pos + size);
      pos += kAtomHeader;
    } else {
      pos += size;
    }
  }
  if (size < kSampleEnd) return Fail(zrerr::kFileFormat);
  uint8_t b[kSampleEnd];
  if ((err = ReadAt(pos, b, kSampleEnd))) return err;
  if (!m_store) return nullptr;
  const int32_t quality = QualityCode(BE32(b + kQualityAt));
  if (quality >= 0 && (err = ZrSetIntKey(m_store, 0x80004, quality))) return Add(err);
  const uint32_t depth = BE16(b + kDepthAt);
  int32_t bits[4];
  if (depth < 32) {
    bits[0] = bits[1] = bits[2] = static_cast<int32_t>(depth / 3);
    bits[3] = 0;
  } else {
    bits[0] = bits[1] = bits[2] = bits[3] = depth == 32 ? 8 : static_cast<int32_t>(depth - 32);
  }
  // The resolution is 16.16 fixed point.
  const double resolution = BE32(b + kResolutionAt) / 65536.0;
  if ((err = ZrSetIntKey(m_store, kZrKeyWidth, BE16(b + kWidthAt))) ||
      (err = ZrSetIntKey(m_store, kZrKeyHeight, BE16(b + kHeightAt))) ||
      (err = ZrSetDoubleKey(m_store, kZrKeyResolution, resolution)) ||
      (err = ZrSetInfoKey(m_store, 0x0102, kZrTypeInts, sizeof bits, bits))) {
    return Add(err);
  }
  return nullptr;
}
