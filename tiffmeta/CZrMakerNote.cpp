/*
 * Reads a camera maker note into the metadata store and writes it back from there. On reading,
 * DetectKind picks the layout, Read settles byte order and entry count, and ReadTag sends each
 * entry to a reader for its form, with FixOffset relocating offsets. On writing, Write either
 * copies a stored block whole or builds a new one, asking WillWrite once to count the entries and
 * again to emit them through WriteListKey. The field blockPosition changes meaning between the
 * two: Read takes it as the start of the block, Write as the place where the block's size and
 * offset are to be filled in.
 */
#include "tiffmeta/CZrMakerNote.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "readers/base/CZrTiffImageRecord.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kMakerNote;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }

// The order must stay ascending: Write emits entries in this order and merges the unknown tags
// into it by comparison. Tag 1 is absent because Write puts it first by itself.
const uint32_t kKeyList[] = {
    0x80002, 0x80003, 0x80004, 0x80005, 0x80006, 0x80007, 0x80008, 0x80009, 0x8000A, 0x8000B,
    0x8000C, 0x8000D, 0x8000E, 0x8000F, 0x80011, 0x80012, 0x80013, 0x80014, 0x80080, 0x80081,
    0x80082, 0x80083, 0x80084, 0x80085, 0x80086, 0x80087, 0x80088, 0x80089, 0x8008A, 0x8008B,
    0x8008C, 0x8008D, 0x8008E, 0x8008F, 0x80090, 0x80092, 0x80093, 0x80094, 0x80095, 0x80096,
    0x80097, 0x80098, 0x80099, 0x8009A, 0x8009C, 0x8009D, 0x8009E, 0x800A0, 0x800A1, 0x800A2,
    0x800A3, 0x800A5, 0x800A6, 0x800A7, 0x800A8, 0x80E00, 0x80E01, 0x80E02, 0x80E03, 0x80E05,
    0x80E06, 0x80E09, 0x80E0A, 0x80E0B, 0x80E10,
};
const uint32_t kKeyCount = sizeof kKeyList / sizeof kKeyList[0];
static_assert(sizeof kKeyList / sizeof kKeyList[0] == 65, "the maker-note key list has 65 keys");

const uint8_t kMaker[6] = {'Z', 'e', 'r', 'i', 'n', 0};
}  // namespace

const uint32_t* CZrMakerNote::GetKeyList(uint32_t* count) {
  *count = kKeyCount;
  return kKeyList;
}

void CZrMakerNote::Init(uint32_t kind_, CZrImageInfo* store, IZrByteStream* stream, uint8_t swap) {
  fileKind = kind_;
  CZrIfd::Init(store, stream, swap);
}

// The value is converted in a local copy and moved with memcpy, so p needs no alignment. Put32,
// Get16 and Get32 work the same way.
void CZrMakerNote::Put16(uint8_t* p, uint16_t v) const {
  SwapShort(&v, &v);
  std::memcpy(p, &v, 2);
}
void CZrMakerNote::Put32(uint8_t* p, uint32_t v) const {
  SwapLong(&v, &v);
  std::memcpy(p, &v, 4);
}
uint16_t CZrMakerNote::Get16(const uint8_t* p) const {
  uint16_t v;
  std::memcpy(&v, p, 2);
  SwapShort(&v, &v);
  return v;
}
uint32_t CZrMakerNote::Get32(const uint8_t* p) const {
  uint32_t v;
  std::memcpy(&v, p, 4);
  SwapLong(&v, &v);
  return v;
}

// Turns an offset from the block into a stream position. The first non-zero offset fixes delta,
// and later ones reuse it, so the order in which entries are read matters. An offset of 0 stays 0
// and leaves pending set.
void CZrMakerNote::FixOffset(uint32_t* offset) {
  if (!offset || *offset == 0) return;
  if (pending) {
    if (kind == kKindHeader || kind == kKindUnknown) {
      // These layouts carry their own TIFF header 10 bytes into the block, and their offsets count
      // from there.
      delta = static_cast<int32_t>(blockPosition + 10);
    } else if (anchor != *offset) {
      // Here the first out-of-line value is taken to lie right behind the directory. With anchor
      // 1246 and a first offset of 926, delta becomes 320, and a later offset of 1000 turns into
      // 1320. The unsigned subtraction and addition wrap, so a negative shift works too.
      delta = static_cast<int32_t>(anchor - *offset);
    }
    pending = 0;
  }
  *offset += static_cast<uint32_t>(delta);
}

// When writing, the base is the anchor set by Write; when reading, it follows from the layout, and
// 0 stands for offsets without a header of their own.
uint32_t CZrMakerNote::GetBaseOffset(uint8_t reading) const {
  if (!reading) return anchor;
  return (kind == kKindHeader || kind == kKindUnknown) ? blockPosition + 10 : 0;
}

// Sets kind and leaves the stream where the caller goes on: 8 bytes into the block for the header
// kinds, 6 bytes in for the plain kind, which makes Read seek back. The compact layout is read
// completely from here, so Read has nothing left to do for it.
IPlavexError* CZrMakerNote::DetectKind(uint16_t* out, CZrTiffImageRecord* furtherRecord) {
  uint8_t head[6];
  IPlavexError* err = m_stream.SeekTo(blockPosition);
  if (!err) err = m_stream.ReadBytes(head, 6);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (std::memcmp(head, kMaker, 6) != 0) {
    *out = kind = kKindPlain;
    return nullptr;
  }
  // The two bytes after the marker choose the layout: 2,0 gives the header kind, 2 with another
  // second byte the unknown kind, 1 the compact kind, and another first byte the unknown kind
  // again. Read treats the unknown kind like the header kind.
  uint8_t b[2];
  if ((err = m_stream.ReadBytes(b, 2))) return PLAVEX_ADD(kSrc, err);
  if (b[0] == 2) {
    *out = kind = b[1] == 0 ? kKindHeader : kKindUnknown;
    return nullptr;
  }
  if (b[0] == 1) {
    // Steps back over the two bytes because ReadCompactLayout reads them again as its version
    // word.
    if ((err = m_stream.Seek(-2, 1))) return PLAVEX_ADD(kSrc, err);
    *out = kind = kKindCompact;
    return ReadCompactLayout(furtherRecord);
  }
  *out = kind = kKindUnknown;
  return nullptr;
}

IPlavexError* CZrMakerNote::Read(CZrTiffImageRecord* mainRecord, CZrTiffImageRecord* furtherRecord) {
  if (blockPosition == 0) return nullptr;
  if (!InsideStream(blockPosition, 8)) return Fail(zrerr::kBadDirectoryData);
  uint16_t k = 0;
  IPlavexError* err = DetectKind(&k, furtherRecord);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (k == kKindCompact || k == kKindGivenUp) return nullptr;
  // The note may use another byte order than the file around it, so each return below puts this
  // setting back.
  uint8_t fileSwap = m_stream.GetSwap();
  if (k == kKindPlain) {
    err = m_stream.SeekTo(blockPosition);
  } else {
    uint8_t mark[2] = {0, 0};
    // From byte 8 this skips to the embedded TIFF header at byte 10, takes its byte-order mark,
    // and passes over the next 6 bytes to the entry count at byte 18. A mark other than "II"
    // selects swap 1.
    err = m_stream.Seek(2, 1);
    if (!err) err = m_stream.ReadBytes(mark, 2);
    if (!err) m_stream.SetSwap(mark[0] == 'I' && mark[1] == 'I' ? 0 : 1);
    if (!err) err = m_stream.Seek(6, 1);
  }
  uint16_t count = 0;
  if (!err) err = m_stream.ReadShort(&count);
  if (err) {
    m_stream.SetSwap(fileSwap);
    return PLAVEX_ADD(kSrc, err);
  }
  // A count above 255 is taken as a sign of the wrong byte order. 20 entries read the wrong way
  // round give 0x1400, or 5120, and swapping restores 20. If the swapped count is still too large,
  // as with 0x0101, the note is given up without an error and the file can still be read.
  if (count > 255) {
    m_stream.SetSwap(m_stream.GetSwap() ? 0 : 1);
    count = CZrByteOrderStream::Swap16(count);
    if (count > 255) {
      kind = kKindGivenUp;
      m_stream.SetSwap(fileSwap);
      return nullptr;
    }
  }
  // The position is now just past the count, so the directory starts 2 bytes earlier. The 12ull
  // keeps the size check in 64 bits.
  uint32_t dirStart = m_stream.GetPosition() - 2;
  if (!InsideStream(dirStart, 2 + 12ull * count)) {
    m_stream.SetSwap(fileSwap);
    return Fail(zrerr::kBadDirectoryData);
  }
  // First byte behind the directory: 2 for the count, 12 for each entry and 4 for the link.
  // FixOffset measures the first offset against it, so it has to be set before the entries are
  // read.
  if (k == kKindPlain) anchor = blockPosition + 6 + 12 * count;
  for (uint32_t i = 0; i < count && !err; ++i) {
    uint16_t tag;
    if ((err = m_stream.ReadShort(&tag))) break;
    err = ReadTag(tag, mainRecord);
  }
  m_stream.SetSwap(fileSwap);
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CZrMakerNote::ReadText(uint8_t** text, uint32_t* count) {
  return ReadValueBlock(text, count, kSrc, zrerr::kBadType, zrerr::kBadDirectoryData);
}

IPlavexError* CZrMakerNote::ReadLongValues(uint32_t* out, uint32_t max) {
  return ReadIntegerValues(out, max, kSrc, zrerr::kBadArgument, zrerr::kBadType);
}

IPlavexError* CZrMakerNote::ReadShortValues(uint16_t* out, uint32_t max) {
  return ReadShortValuesOf(out, max, kSrc, zrerr::kBadArgument, zrerr::kBadType);
}

// Stores an entry under key if its type suits valueKind: 1 and 2 take byte-like types, 3 takes
// short, signed short and long, 4 and 17 take rationals. An unsuitable type, or a key the store
// refuses, is skipped instead of failing, so the following entry is still read from its proper
// place.
IPlavexError* CZrMakerNote::ReadTypedEntry(uint32_t key, uint32_t valueKind) {
  uint16_t type;
  uint32_t count;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (err) return err;
  bool accepted = false;
  switch (valueKind) {
    case 1: case 2: accepted = type == kByte || type == kAscii || type == kUndefined; break;
    case 3: accepted = type == kShort || type == kSShort || type == kLong; break;
    case 4: case 17: accepted = type == kRational || type == kSRational; break;
    default: break;
  }
  if (!accepted || !m_store) return SkipValueField();
  if ((err = m_store->DeclareKey(key))) {
    if (err->GetCode() != zrerr::kKeyRefused) return PLAVEX_ADD(kSrc, err);
    // The refusal is handled here, so the error object is released rather than passed on.
    err->Release();
    return SkipValueField();
  }
  err = ReadKeyBytes(key, valueKind, type, count, true);
  // An odd entry (outside the block, empty) does not end the maker note.
  err = TolerateEntryForm(err);
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CZrMakerNote::SetInts(uint32_t key, const int32_t* values, uint32_t count) {
  IPlavexError* err = m_store->DeclareKey(key);
  if (!err) err = m_store->SetValue(key, kZrTypeInts, count * 4, values, 0);
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CZrMakerNote::SetRecord(uint32_t key, uint32_t type, const void* data, uint32_t size) {
  IPlavexError* err = m_store->DeclareKey(key);
  if (!err) err = m_store->SetValue(key, type, size, data, 0);
  return PLAVEX_ADD(kSrc, err);
}

// Fills a fixed-size record from the store. A shorter stored value leaves the tail zero, while a
// longer one is an error, since it would not fit into data.
IPlavexError* CZrMakerNote::GetRecord(uint32_t key, uint32_t type, void* data, uint32_t size) {
  uint32_t have = m_store->GetValueSize(key, 0);
  if (have > size) return Fail(zrerr::kBadArgument);
  std::memset(data, 0, size);
  return PLAVEX_ADD(kSrc, m_store->GetValue(key, type, have, data, 0));
}

IPlavexError* CZrMakerNote::ReadBlockAt(uint32_t offset, uint8_t* data, uint32_t count) {
  if (!InsideStream(offset, count)) return Fail(zrerr::kBadDirectoryData);
  return PLAVEX_ADD(kSrc, ReadAt(offset, data, count));
}

IPlavexError* CZrMakerNote::ReadTag(uint16_t tag, CZrTiffImageRecord* mainRecord) {
  switch (tag) {
    case 0x01: {
      uint8_t* text = nullptr;
      uint32_t count = 0;
      IPlavexError* err = ReadText(&text, &count);
      if (err) return err;
      // Another length is dropped silently. The text buffer belongs to this case and is freed
      // whether or not the store took the value.
      if (count == 4) {
        std::memcpy(version, text, 4);
        err = SetRecord(0x80001, kZrTypeBytes, text, 4);
      }
      std::free(text);
      return err;
    }
    case 0x02: case 0x13: return ReadSensitivity(0x80000u + tag);
    case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0F:
    case 0x80: case 0x81: case 0x82: case 0x8D: case 0x8F: case 0x90: case 0x95: case 0x9C:
      return ReadTextTag(tag);
    case 0x0A: case 0x0C: case 0x86: case 0x8E: case 0x9A:
      return ReadTypedEntry(0x80000u + tag, 4);
    case 0x0B: case 0x8A: case 0x99: case 0x9D: case 0xA5: case 0xA6: case 0xA7: case 0xE05:
      return ReadTypedEntry(0x80000u + tag, 3);
    case 0x94:
      // Depends on key 0x80003 having been stored by an earlier entry: if its value is 2, this
      // entry is skipped. A failure to fetch that value is released, and the entry is then read as
      // usual.
      if (m_store->HasKey(0x80003, 0) && m_store->GetValueSize(0x80003, 0) == 4) {
        int32_t mode = 0;
        IPlavexError* err = m_store->GetValue(0x80003, kZrTypeInts, 4, &mode, 0);
        if (err) {
          err->Release();
        } else if (mode == 2) {
          // An entry has 12 bytes and its tag is already consumed, so 10 more lead to the next
          // one: 2 for the type, 4 for the count and 4 for the value. The other skips of 10 rest
          // on the same sum.
          return PLAVEX_ADD(kSrc, m_stream.Seek(10, 1));
        }
      }
      return ReadTypedEntry(0x80094, 3);
    case 0x0D: case 0x0E: case 0x12: case 0x8B: return ReadRatio(0x80000u + tag);
    case 0x11: {
      uint32_t v = 0;
      IPlavexError* err = ReadLongValues(&v, 1);
      if (err) return err;
      // The offset is relocated like that of a value and may be the first one seen, in which case
      // it fixes delta for the rest of the note.
      FixOffset(&v);
      previewPosition = v;
      return nullptr;
    }
    case 0x14: return ReadWordBlock();
    case 0x83: case 0x87: case 0x89: case 0xA3: return ReadFlagByte(tag);
    case 0x84: return ReadFourRationals();
    case 0x85: return ReadOneRational();
    case 0x88:
      if (manualFocus) return PLAVEX_ADD(kSrc, m_stream.Seek(10, 1));
      return ReadFourBytes();
    case 0x8C: return ReadToneCurve(mainRecord);
    case 0x92: return ReadModelInteger();
    case 0x93: return ReadRawMode(mainRecord);
    case 0x96: return ReadRawParamTag(mainRecord);
    case 0x97: return ReadColourBalance();
    case 0x98: return ReadLensData();
    case 0x9E: case 0xE02: case 0xE0B: return ReadTypedEntry(0x80000u + tag, 1);
    case 0xE01:
      if (!readSettings) return PLAVEX_ADD(kSrc, m_stream.Seek(10, 1));
      return ReadTypedEntry(0x80E01, 1);
    case 0xA0: case 0xE09: return ReadTypedEntry(0x80000u + tag, 2);
    case 0xA1: return ReadImageSample();
    case 0xA2: return ReadImageCheck();
    case 0xA8: return ReadVersionRecord();
    case 0x100: return PLAVEX_ADD(kSrc, m_stream.Seek(10, 1));
    case 0xE00: return ReadPrintIm();
    // Stored under 37500, the key of a whole maker note, rather than under 0x80E03. WillWrite and
    // Write look for it there.
    case 0xE03: return ReadTypedEntry(37500, 1);
    case 0xE08: return ReadOrientation();
    case 0xE0A: return ReadImageInfoRecord();
    case 0xE10: {
      uint16_t type;
      uint32_t count, v;
      IPlavexError* err = ReadTypeCount(&type, &count);
      if (err) return err;
      if (type != kLong && type != kUndefined) {
        // The value field is passed over before the type error is returned, so the stream stands
        // at the next entry.
        if ((err = SkipValueField())) return err;
        return Fail(zrerr::kBadType);
      }
      if ((err = m_stream.ReadLong(&v))) return PLAVEX_ADD(kSrc, err);
      FixOffset(&v);
      scannerPosition = v;
      return nullptr;
    }
    default: {
      IPlavexError* err = ReadUnknown(tag, 3);
      err = TolerateEntryForm(err);
      return err;
    }
  }
}

// Removes the listed keys and the unknown tags of directory 3, and forgets both directory
// positions. Keys outside the list stay in the store, among them 37500, 0x80001 and 0x80E04.
IPlavexError* CZrMakerNote::ClearKeys() {
  IPlavexError* err;
  for (uint32_t i = 0; i < kKeyCount; ++i) {
    if (m_store->HasKey(kKeyList[i], 0) && (err = m_store->RemoveKey(kKeyList[i], 0))) {
      return PLAVEX_ADD(kSrc, err);
    }
  }
  ZrInfoKeyType* keys = nullptr;
  uint32_t count = 0;
  if ((err = ListDirectory(3, &keys, &count))) return PLAVEX_ADD(kSrc, err);
  std::unique_ptr<ZrInfoKeyType[]> holder(keys);
  for (uint32_t i = 0; i < count; ++i) {
    if ((err = m_store->RemoveKey(keys[i].key, 3))) return PLAVEX_ADD(kSrc, err);
  }
  previewPosition = 0;
  scannerPosition = 0;
  return nullptr;
}

// Kind 0x100000 gets {100, 100} even over an existing record. Other kinds get {50, 100}, and just
// where neither 0x80E04 nor 0x800A2 is present. WantsVerifyTag reads this record back.
IPlavexError* CZrMakerNote::SetPrivateDefaults(uint32_t kind_) {
  if (!m_store) return nullptr;
  int32_t verdict[2] = {100, 100};
  if (kind_ != 0x100000) {
    if (m_store->HasKey(0x80E04, 0) || m_store->HasKey(0x800A2, 0)) return nullptr;
    verdict[0] = 50;
  }
  return SetRecord(0x80E04, 269, verdict, 8);
}

bool CZrMakerNote::WantsVerifyTag() {
  if (fileKind != 1 && fileKind != 16 && fileKind != 17 && fileKind != 32) return false;
  if (!m_store || !m_store->HasKey(0x80E04, 0)) return false;
  int32_t verdict[2] = {0, 0};
  IPlavexError* err = m_store->GetValue(0x80E04, 269, 8, verdict, 0);
  if (err) {
    err->Release();
    return false;
  }
  // With verifyTagMode set, both a new image and a second value of 100 are needed. Without it, a
  // new image suffices, and so does a first value other than 50, which means that the {50, 100}
  // default alone does not ask for the tag.
  if (verifyTagMode) return newImage && verdict[1] == 100;
  return newImage || verdict[0] != 50;
}

IPlavexError* CZrMakerNote::WriteHeader() {
  // Ten bytes that DetectKind recognises as the header kind, then an 8-byte TIFF header: the
  // byte-order mark, 42, and 8 as the offset of the directory that follows at once. That offset
  // and the later ones count from byte 10.
  uint8_t head[18] = {'Z', 'e', 'r', 'i', 'n', 0, 2, 0, 0, 0};
  uint8_t swap = m_stream.GetSwap();
  head[10] = head[11] = swap ? 'M' : 'I';
  Put16(head + 12, 42);
  Put32(head + 14, 8);
  return PLAVEX_ADD(kSrc, m_stream.WriteBytes(head, 18));
}

IPlavexError* CZrMakerNote::WriteOpaque() {
  uint32_t size = m_store->GetValueSize(37500, 0);
  if (size == 0) return nullptr;
  // An odd size grows by one zero byte: 7 becomes 8. The rounded size is also the one recorded at
  // blockPosition.
  uint32_t rounded = size + (size & 1);
  std::vector<uint8_t> bytes;
  try {
    bytes.assign(rounded, 0);
  } catch (const std::bad_alloc&) {
    return Fail(zrerr::kOutOfMemory);
  }
  IPlavexError* err = m_store->GetValue(37500, m_store->GetValueType(37500, 0), size, bytes.data(), 0);
  if (err) return PLAVEX_ADD(kSrc, err);
  // The position is kept before the jump to blockPosition, where size and offset are filled in,
  // and the block is then written from here. The stream ends up behind the block.
  uint32_t here = 0;
  if ((err = m_stream.Tell(&here))) return PLAVEX_ADD(kSrc, err);
  err = m_stream.SeekTo(blockPosition);
  if (!err) err = m_stream.WriteLong(&rounded);
  if (!err) err = m_stream.WriteLong(&here);
  if (!err) err = m_stream.SeekTo(here);
  if (!err) err = m_stream.WriteBytes(bytes.data(), rounded);
  return PLAVEX_ADD(kSrc, err);
}

// Write calls this once while counting and once while emitting, so the answer must not change in
// between. A key that is counted but not written would upset the offsets already worked out from
// the count.
bool CZrMakerNote::WillWrite(uint32_t key, uint8_t previewWanted, CZrTiffImageRecord* main) {
  bool rawParams = main && (main->rawParams || main->rawParamRecord);
  switch (key) {
    case 0x80011: return previewWanted != 0;
    case 0x80E10: return true;
    case 0x80093:
      if (main && !rawParams && main->rawMode == 1) return false;
      return m_store->HasKey(key, 0);
    case 0x80096: return rawParams || m_store->HasKey(key, 0);
    // The verify tag goes out under one of two numbers, 0x800A1 for file kind 1 and 0x800A2 for
    // the other kinds.
    case 0x800A1: return WantsVerifyTag() && fileKind == 1;
    case 0x800A2: return WantsVerifyTag() && fileKind != 1;
    case 0x80E06:
      return fileKind != 0x100000 && (m_store->HasKey(0x80E06, 0) || m_store->HasKey(0x80E07, 0));
    case 0x80E0A:
      return (fileKind == 1 || fileKind == 0x100000) && m_store->HasKey(key, 0);
    // In Write this holds for kind 0x100000 alone, since other kinds with a 37500 value have
    // already gone to WriteOpaque.
    case 0x80E03: return m_store->GetValueSize(37500, 0) > 0;
    case 0x80097: return ColourBalanceWritable();
    case 0x800A8: return VersionRecordWritable();
    default: return m_store->HasKey(key, 0);
  }
}

IPlavexError* CZrMakerNote::Write(uint8_t previewWanted, CZrTiffImageRecord* mainRecord) {
  if (!m_store) return nullptr;
  uint32_t start = 0;
  IPlavexError* err = m_stream.Tell(&start);
  if (err) return PLAVEX_ADD(kSrc, err);
  anchor = start + 10;
  // A stored whole block takes precedence over building one from single keys. An empty one writes
  // nothing.
  if (fileKind != 0x100000 && m_store->HasKey(37500, 0)) return WriteOpaque();
  if ((err = WriteHeader())) return err;
  ZrInfoKeyType* keys = nullptr;
  uint32_t unknownCount = 0;
  if ((err = ListDirectory(3, &keys, &unknownCount))) return PLAVEX_ADD(kSrc, err);
  std::unique_ptr<ZrInfoKeyType[]> holder(keys);
  // The 1 is the version entry, which is not in the key list.
  uint32_t count = 1 + unknownCount;
  for (uint32_t i = 0; i < kKeyCount; ++i) count += WillWrite(kKeyList[i], previewWanted, mainRecord);
  uint16_t count16 = static_cast<uint16_t>(count);
  if ((err = WriteEntryCount(count16))) return PLAVEX_ADD(kSrc, err);
  // Offsets count from the embedded TIFF header: 8 bytes of header, 2 of count, 12 for each entry
  // and 4 of link. With 20 entries the first out-of-line value lies at 254.
  m_nextOffset = 12 * count + 14;
  std::memcpy(version, "0200", 4);
  if ((err = WriteEntry(0x01, kUndefined, 4, "0200"))) return err;
  uint32_t next = 0;
  for (uint32_t i = 0; i < kKeyCount && !err; ++i) {
    uint32_t key = kKeyList[i];
    // Unknown tags are stored without the 0x80000, so it is added for the comparison. Tag 0x10
    // becomes 0x80010 and goes out before 0x80011, which keeps the directory ascending.
    while (!err && next < unknownCount && 0x80000u + keys[next].key < key) {
      err = WriteUnknown(keys[next++].key, 3);
    }
    if (err) break;
    if (WillWrite(key, previewWanted, mainRecord)) err = WriteListKey(key, previewWanted, mainRecord);
  }
  while (!err && next < unknownCount) err = WriteUnknown(keys[next++].key, 3);
  const uint32_t zero = 0;
  if (!err) err = m_stream.WriteLong(&zero);
  uint32_t gap = 0;
  if (!err) err = SettleEntryCount(&gap);
  if (!err) err = WriteZeros(gap);
  // The used size is taken before the buffer is flushed and freed, because the total below needs
  // it.
  uint32_t outOfLine = m_outOfLine.GetUsed();
  if (!err) err = FlushOutOfLine();
  m_outOfLine.Free();
  if (err) return PLAVEX_ADD(kSrc, err);
  // With 20 entries and 100 bytes out of line this gives 18 + 2 + 240 + 4 + 100 = 364. Size and
  // start go to blockPosition, and the stream then returns to the end of the block for whatever is
  // written next.
  uint32_t total = 18 + 2 + 12 * count + 4 + outOfLine;
  uint32_t end = start + total;
  err = m_stream.SeekTo(blockPosition);
  if (!err) err = m_stream.WriteLong(&total);
  if (!err) err = m_stream.WriteLong(&start);
  if (!err) err = m_stream.SeekTo(end);
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CZrMakerNote::WriteListKey(uint32_t key, uint8_t, CZrTiffImageRecord* main) {
  uint16_t tag = static_cast<uint16_t>(key & 0xFFFF);
  const uint32_t zero = 0;
  switch (key) {
    case 0x80002: case 0x80013: return WriteSensitivity(key);
    case 0x80003: case 0x80004: case 0x80005: case 0x80006: case 0x80007: case 0x80008:
    case 0x80009: case 0x8000F: case 0x80080: case 0x80081: case 0x80082: case 0x8008D:
    case 0x8008F: case 0x80090: case 0x80095: case 0x8009C:
      return WriteTextTag(tag);
    case 0x8000A: case 0x8000C: case 0x80086: case 0x8009A: return WriteKey(key, kRational);
    case 0x8008E: return WriteKey(key, kSRational);
    case 0x8000B: case 0x80092: case 0x80094: return WriteKey(key, kSShort);
    case 0x8008A: case 0x80099: case 0x8009D: case 0x80093: return WriteKey(key, kShort);
    case 0x800A5: case 0x800A6: case 0x800A7: case 0x80E05: return WriteKey(key, kLong);
    case 0x8009E: case 0x80E01: case 0x80E02: case 0x80E0B: return WriteKey(key, kUndefined);
    case 0x800A0: case 0x80E09: return WriteKey(key, kAscii);
    case 0x8000D: case 0x8000E: case 0x80012: case 0x8008B: return WriteRatio(key);
    case 0x80011: {
      // An entry's value field begins 8 bytes in, after tag, type and count, so an entry at 500
      // gives 508. The entry itself gets a zero, and the field remembers where that zero lies.
      // After Read the same field holds the directory's position instead. The scanner entry works
      // alike.
      previewPosition = m_stream.GetPosition() + 8;
      return WriteEntry(0x11, kLong, 1, &zero);
    }
    case 0x80E10: {
      scannerPosition = m_stream.GetPosition() + 8;
      return WriteEntry(0xE10, kLong, 1, &zero);
    }
    case 0x80014: return WriteWordBlock();
    case 0x80083: case 0x80087: case 0x80089: case 0x800A3: return WriteFlagByte(tag);
    case 0x80084: return WriteFourRationals();
    case 0x80085: return WriteOneRational();
    case 0x80088: return WriteFourBytes();
    case 0x8008C: return WriteToneCurve(main);
    case 0x80096: return WriteRawParams(main);
    case 0x80097: return WriteColourBalance();
    case 0x80098: return WriteBytesKey(key, 0x98, false);
    case 0x800A1: return WriteImageSample(main);
    case 0x800A2: return WriteImageCheck();
    case 0x800A8: return WriteVersionRecord();
    case 0x80E00: return WritePrintIm();
    case 0x80E03: return WriteOpaqueTag();
    case 0x80E06: return WriteOrientation();
    case 0x80E0A: return WriteImageInfoRecord();
    // The keys in kKeyList each have a case above. A key added there needs one here too, or it
    // would be counted without an entry being written.
    default: return nullptr;
  }
}
