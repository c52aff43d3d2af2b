/*
 * Recognises a RIFF/WAVE stream and copies the list texts it knows into the metadata store in one
 * forward pass. Open resets m_position and m_remaining, takes the file header, then hands each
 * chunk to ReadList or Skip. These consume exactly the chunk's length, which is what puts the next
 * chunk header under the stream. Below Open, bytes are taken through ReadBytes and Skip, so the
 * two counters stay in step with the stream position. Sniff is separate: it uses neither the
 * counters nor the store.
 */
#include "readers/CZrWaveReader.h"

#include <cstdlib>
#include <cstring>

#include "filelib/core/CZrImageInfo.h"
#include "framework/base/ZrErrorCodes.h"
#include "readers/ZrReaderKeys.h"
#include "framework/base/ZrSourceIds.h"

namespace {

constexpr long kSource = zrsrc::kWave;
constexpr uint32_t kRiffHeaderBytes = 12;

// Compares exactly four bytes, because an id read from the stream has no terminating NUL.
bool Is(const char id[4], const char* name) { return std::memcmp(id, name, 4) == 0; }

struct TextChunk {
  const char* id;
  uint32_t key;
};
const TextChunk kInfoTexts[] = {{"INAM", 0x40001}, {"IGNR", 0x40002}, {"ICRD", 0x40003},
                                {"ICMT", 0x40004}, {"IART", 0x013B},  {"ICOP", 0x8298}};
const TextChunk kExifTexts[] = {{"erel", 0x41002}, {"etim", 0x41003}, {"ecor", 0x010F},
                                {"emdl", 0x0110}};

template <size_t N>
uint32_t KeyOf(const TextChunk (&table)[N], const char id[4]) {
  for (const TextChunk& t : table) {
    if (Is(id, t.id)) return t.key;
  }
  // 0 means "not a text"; no table entry uses it as its key, and WalkList tests for it.
  return 0;
}

}  // namespace

CZrWaveReader::CZrWaveReader(IZrByteStream* stream, CZrImageInfo* store)
    : CZrReaderWithoutEmbedded(kSource), m_stream(stream), m_store(store) {}

IPlavexError* CZrWaveReader::Sniff(IZrByteStream* stream, uint32_t* kind) {
  if (!stream || !kind) return PLAVEX_NEW(kSource, 0, zrerr::kBadArgument);
  uint8_t b[kRiffHeaderBytes];
  IPlavexError* err = stream->Seek(0, 0);
  if (!err) err = stream->Read(b, 4);
  if (err) return PLAVEX_ADD(kSource, err);
  *kind = kZrFileUnknown;
  if (std::memcmp(b, "RIFF", 4) != 0) return nullptr;
  // The other eight bytes are read only after "RIFF" matched, so another format is answered from
  // its first four bytes. A RIFF file of another form leaves the kind unknown without an error.
  if ((err = stream->Read(b + 4, 8))) return PLAVEX_ADD(kSource, err);
  if (std::memcmp(b + 8, "WAVE", 4) == 0) *kind = kZrFileWave;
  return nullptr;
}

IPlavexError* CZrWaveReader::ReadBytes(void* buffer, uint32_t n) {
  // Checked before the stream is touched. The counters change only after a successful read, so
  // their sum stays at the end of the body.
  if (n > m_remaining) return Fail(zrerr::kShortData);
  IPlavexError* err = m_stream->Read(buffer, n);
  if (err) return Add(err);
  m_position += n;
  m_remaining -= n;
  return nullptr;
}

IPlavexError* CZrWaveReader::ReadU32(uint32_t* value) {
  // Sizes are little-endian whatever the host's order: bytes 10 01 00 00 give 0x110, 272.
  uint8_t b[4];
  IPlavexError* err = ReadBytes(b, 4);
  if (err) return err;
  *value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  return nullptr;
}

IPlavexError* CZrWaveReader::ReadId(char id[4]) { return ReadBytes(id, 4); }

IPlavexError* CZrWaveReader::Skip(uint32_t n) {
  // The remaining size is bounded by the stream's size, which a seek of a
  // 32-bit stream holds.
  if (n > m_remaining || n > INT32_MAX) return Fail(zrerr::kShortData);
  if (n == 0) return nullptr;
  IPlavexError* err = m_stream->Seek(static_cast<int32_t>(n), 1);
  if (err) return Add(err);
  m_position += n;
  m_remaining -= n;
  return nullptr;
}

IPlavexError* CZrWaveReader::Open() {
  if (!m_stream || !m_store) return Fail(zrerr::kBadArgument);
  uint32_t fileSize = 0;
  IPlavexError* err = m_stream->GetSize(&fileSize);
  if (!err) err = m_stream->Seek(0, 0);
  if (err) return Add(err);
  m_position = 0;
  m_remaining = fileSize;
  char id[4];
  uint32_t length = 0;
  if ((err = ReadId(id))) return err;
  if (!Is(id, "RIFF")) return Fail(zrerr::kFileFormat);
  // In a 100-byte file 92 bytes are left after this read: a length of 60 cuts them to 60, one of
  // 500 leaves 92.
  if ((err = ReadU32(&length))) return err;
  // The body the header claims, as far as the file holds it.
  if (length < m_remaining) m_remaining = length;
  if ((err = ReadId(id))) return err;
  if (!Is(id, "WAVE")) return Fail(zrerr::kFileFormat);
  // Chunks follow one another without pad bytes; a rest too short for a
  // chunk header ends the walk.
  while (m_remaining >= 8) {
    if ((err = ReadId(id)) || (err = ReadU32(&length))) return err;
    if (Is(id, "LIST")) {
      err = ReadList(length);
    } else {
      // "fmt ", "fact", "data" (the samples are never read) and any other.
      err = Skip(length);
    }
    if (err) return err;
  }
  return nullptr;
}

IPlavexError* CZrWaveReader::ReadList(uint32_t length) {
  // A list starts with its four-byte type; a smaller length would make length - 4 wrap around.
  if (length > m_remaining || length < 4) return Fail(zrerr::kShortData);
  char type[4];
  IPlavexError* err = ReadId(type);
  if (err) return err;
  const uint32_t body = length - 4;
  if (Is(type, "INFO")) return WalkList(List::kInfo, body);
  if (Is(type, "exif")) return WalkList(List::kExif, body);
  return Skip(body);
}

IPlavexError* CZrWaveReader::WalkList(List list, uint32_t body) {
  const uint32_t end = m_position + body;  // body <= remaining: inside the file
  IPlavexError* err = nullptr;
  while (m_position < end) {
    char id[4];
    uint32_t n = 0;
    // A sub-chunk, header included, lies inside its list.
    if (end - m_position < 8) return Fail(zrerr::kShortData);
    if ((err = ReadId(id)) || (err = ReadU32(&n))) return err;
    // The header has just been consumed and was known to fit, so this difference cannot wrap. With
    // end at 46 and the position at 32, n may be up to 14.
    if (n > end - m_position) return Fail(zrerr::kShortData);
    const uint32_t key = list == List::kInfo ? KeyOf(kInfoTexts, id) : KeyOf(kExifTexts, id);
    if (key) {
      err = ReadText(key, n);
    } else if (list == List::kExif && Is(id, "ever")) {
      err = ReadVersion(n);
    } else {
      err = Skip(n);
    }
    if (err) return err;
  }
  return nullptr;
}

IPlavexError* CZrWaveReader::ReadText(uint32_t key, uint32_t n) {
  // malloc(0) may return null, which would look like exhausted memory, so an empty text asks for
  // one byte.
  uint8_t* text = static_cast<uint8_t*>(std::malloc(n ? n : 1));
  if (!text) return Fail(zrerr::kOutOfMemory);
  IPlavexError* err = ReadBytes(text, n);
  // Only the store's error gets this source added here; ReadBytes has already done so for its own.
  if (!err && (err = ZrSetTextKey(m_store, key, text, n))) err = Add(err);
  std::free(text);
  return err;
}

// Four characters that must read "0210"; a longer content is skipped.
IPlavexError* CZrWaveReader::ReadVersion(uint32_t n) {
  if (n < 4) return Fail(zrerr::kFileFormat);
  // The fifth byte of m_version is never written and stays 0, which keeps GetVersion's text
  // terminated.
  IPlavexError* err = ReadBytes(m_version, 4);
  if (!err) err = Skip(n - 4);
  if (err) return err;
  if (std::memcmp(m_version, "0210", 4) != 0) return Fail(zrerr::kFileFormat);
  return nullptr;
}

// Like the overrides below, this reads nothing and gives the same answer before and after Open.
IPlavexError* CZrWaveReader::DecodeBand() { return Fail(zrerr::kNoSource); }

IPlavexError* CZrWaveReader::BeginDecodeScaled(IPlavexImage*, uint32_t, ZrCompressedDataRequest*) {
  return Fail(zrerr::kNoSource);
}

IPlavexError* CZrWaveReader::BeginDecode(IPlavexImage*, ZrCompressedDataRequest*) {
  return Fail(zrerr::kNoSource);
}

IPlavexError* CZrWaveReader::RewriteWithImageDescriptors(IZrByteStream*, ZrImageDescriptor*, uint32_t) {
  return Fail(zrerr::kNoSource);
}

IPlavexError* CZrWaveReader::RewriteWithImageSources(IZrByteStream*, IPlavexDataSource**, uint32_t) {
  return Fail(zrerr::kNoSource);
}

IPlavexError* CZrWaveReader::Rewrite(IZrByteStream*) { return Fail(zrerr::kNoSource); }

IPlavexError* CZrWaveReader::DecodeBandAt(int32_t) { return Fail(zrerr::kNoSource); }
