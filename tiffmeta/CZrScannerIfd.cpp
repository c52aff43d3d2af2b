/*
 * Reads a scanner directory into store keys 0x90000 + tag and writes it back. Most tags go through
 * the shared key routines; the film type is translated between text and code, and two 56-byte
 * records are converted to and from a 64-byte store form. Tags not in the key table are kept under
 * directory number 5 and merged back in tag order. directoryOffset must be set for either
 * direction.
 */
#include "tiffmeta/CZrScannerIfd.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "tiffmeta/ZrTiffValues.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kMakerNote;

struct ScannerKey {
  uint32_t key;
  uint8_t readKind;  // 0 special
  uint16_t writeType;
};
// Must stay in ascending key order, because Write walks it once and slips the unknown tags in
// between. Rows with readKind 0 are picked out by key in Read and never reach ReadKey.
const ScannerKey kScannerKeys[] = {
    {0x90002, 0, kAscii},     {0x90040, 2, kAscii},      {0x90041, 3, kShort},
    {0x90050, 4, kSRational}, {0x90051, 4, kSRational},  {0x90060, 3, kLong},
    {0x90100, 2, kAscii},     {0x90110, 0, kUndefined},  {0x90120, 0, kUndefined},
    {0x90200, 3, kLong},      {0x90201, 3, kLong},       {0x90202, 3, kLong},
};
const uint32_t kScannerKeyCount = sizeof kScannerKeys / sizeof kScannerKeys[0];

// written is padded to 15 characters, 16 bytes with its NUL, and is copied whole; read has no
// padding because it is compared as a prefix.
struct FilmType {
  uint32_t code;
  const char* written;
  const char* read;
};
// Plain NEGATIVE must follow its two longer forms: as a prefix it would match "NEGATIVE(COLOR)"
// too and give 256 instead of 258.
const FilmType kFilmTypes[] = {
    {3, "POSITIVE       ", "POSITIVE"},
    {258, "NEGATIVE(COLOR)", "NEGATIVE(COLOR)"},
    {257, "NEGATIVE(MONO) ", "NEGATIVE(MONO)"},
    {256, "NEGATIVE       ", "NEGATIVE"},
    {32771, "KODACHROME     ", "KODACHROME"},
};

// Scan record in the store: doubles r0..r2 at 0, 8, 16; u32 i0..i2 at 24,
// 28, 32; doubles r3, r4 at 40, 48; u32 i3 at 56; 64 bytes.
const uint32_t kDoubleAt[5] = {0, 8, 16, 40, 48};
// Bytes 36 to 39 and 60 to 63 belong to no field and stay zero in the records built here.
const uint32_t kIntAt[4] = {24, 28, 32, 56};
}  // namespace

void CZrScannerIfd::FixOffset(uint32_t* offset) {
  RelocateOffset(offset, &pending, &delta, anchor, baseOffset);
}

IPlavexError* CZrScannerIfd::Read() {
  if (directoryOffset == 0 || !m_store) return nullptr;
  uint16_t count;
  IPlavexError* err = OpenDirectory(directoryOffset, &count, kSrc);
  if (err) return err;
  if (count == 0) return nullptr;
  // First byte after the directory: count, entries and the four-byte link.
  anchor = directoryOffset + 12 * count + 6;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t tag;
    if ((err = m_stream.ReadShort(&tag))) return PLAVEX_ADD(kSrc, err);
    uint32_t key = 0x90000u + tag;
    const ScannerKey* entry = nullptr;
    for (uint32_t k = 0; k < kScannerKeyCount; ++k) {
      if (kScannerKeys[k].key == key) entry = &kScannerKeys[k];
    }
    // Tag 0x0100 becomes key 0x90100, for instance; a tag without a row is kept as unknown.
    if (!entry) {
      err = ReadUnknown(tag, 5);
    } else if (key == 0x90002) {
      err = ReadFilmType();
    } else if (key == 0x90110 || key == 0x90120) {
      err = ReadRecord(key);
    } else {
      err = ReadKey(key, entry->readKind);
    }
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  return nullptr;
}

IPlavexError* CZrScannerIfd::ReadFilmType() {
  uint8_t* text = nullptr;
  uint32_t count = 0;
  IPlavexError* err = ReadByteValue(&text, &count);
  if (err) return err;
  // Compares at least four bytes, so the buffer must hold four even for a shorter count.
  uint32_t have = count < 4 ? 4 : count;
  // No film code is negative, so -1 means no match; the key is then left unset and the read goes
  // on.
  int32_t code = -1;
  for (const FilmType& f : kFilmTypes) {
    size_t n = std::strlen(f.read);
    if (n <= have && std::memcmp(text, f.read, n) == 0) {
      code = static_cast<int32_t>(f.code);
      break;
    }
  }
  std::free(text);
  if (code < 0) return nullptr;
  if ((err = m_store->DeclareKey(0x90002))) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, m_store->SetValue(0x90002, kZrTypeInts, 4, &code, 0));
}

// The 56 bytes are 14 longs: five signed rationals as pairs, then four plain numbers.
IPlavexError* CZrScannerIfd::ReadRecord(uint32_t key) {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadEntryOffset(&type, &count, &offset, kSrc);
  if (err) return err;
  // An entry of another type or size is passed over without an error and stores nothing.
  if (type != kUndefined || count != 56) return nullptr;
  offset += delta;
  uint32_t words[14];
  if ((err = ReadLongsAt(offset, words, 14))) return err;
  uint8_t record[64] = {0};
  for (int i = 0; i < 5; ++i) {
    // A zero denominator gives 0.0 rather than a division by zero.
    double v = words[2 * i + 1] == 0
                   ? 0.0
                   : static_cast<double>(static_cast<int32_t>(words[2 * i])) /
                         static_cast<double>(static_cast<int32_t>(words[2 * i + 1]));
    std::memcpy(record + kDoubleAt[i], &v, 8);
  }
  // Words 10 to 12 go to 24, 28 and 32, and word 13 goes behind the last two doubles, at 56.
  for (int i = 0; i < 4; ++i) std::memcpy(record + kIntAt[i], &words[10 + i], 4);
  if ((err = m_store->DeclareKey(key))) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, m_store->SetValue(key, kZrTypeScanner, 64, record, 0));
}

// Here anchor is the base that offsets are counted from, while Read sets it to the end of the
// directory. It must hold the right base before this is called.
IPlavexError* CZrScannerIfd::Write() {
  if (!m_store || directoryOffset == 0) return nullptr;
  uint32_t p;
  IPlavexError* err = PointHere(directoryOffset, anchor, &p);
  if (err) return PLAVEX_ADD(kSrc, err);
  ZrInfoKeyType* keys = nullptr;
  uint32_t unknownCount = 0;
  if ((err = ListDirectory(5, &keys, &unknownCount))) return PLAVEX_ADD(kSrc, err);
  // Takes over the list so that every return below frees it.
  std::unique_ptr<ZrInfoKeyType[]> holder(keys);
  uint32_t count = unknownCount;
  // Adds HasKey's result as a number, so it must be 0 or 1. WriteFilmType and WriteRecord make the
  // same test before writing, which keeps the count equal to the entries.
  for (uint32_t k = 0; k < kScannerKeyCount; ++k) count += m_store->HasKey(kScannerKeys[k].key, 0);
  uint16_t count16 = static_cast<uint16_t>(count);
  if ((err = WriteEntryCount(count16))) return PLAVEX_ADD(kSrc, err);
  // Offset just past the directory, from anchor: three entries give the current position plus 40,
  // less anchor.
  m_nextOffset = (m_stream.GetPosition() + 12 * count + 4) - anchor;
  uint32_t next = 0;
  for (uint32_t k = 0; k < kScannerKeyCount && !err; ++k) {
    uint32_t key = kScannerKeys[k].key;
    // keys holds bare tags, so the base is added before comparing. Everything below the next known
    // key goes first, even if that key turns out to have no value.
    while (!err && next < unknownCount && 0x90000u + keys[next].key < key) {
      err = WriteUnknown(keys[next++].key, 5);
    }
    if (err) break;
    if (key == 0x90002) {
      err = WriteFilmType();
    } else if (key == 0x90110 || key == 0x90120) {
      err = WriteRecord(key);
    } else {
      err = WriteKey(key, kScannerKeys[k].writeType);
    }
  }
  while (!err && next < unknownCount) err = WriteUnknown(keys[next++].key, 5);
  return PLAVEX_ADD(kSrc, FinishDirectory(err));
}

IPlavexError* CZrScannerIfd::WriteFilmType() {
  if (!m_store->HasKey(0x90002, 0)) return nullptr;
  int32_t code = 0;
  IPlavexError* err = m_store->GetValue(0x90002, kZrTypeInts, 4, &code, 0);
  if (err) return PLAVEX_ADD(kSrc, err);
  char text[16];
  // Fifteen blanks and the literal's own NUL make 16 bytes; they go out unchanged for a code
  // without a row.
  std::memcpy(text, "               ", 16);
  for (const FilmType& f : kFilmTypes) {
    if (static_cast<int32_t>(f.code) == code) std::memcpy(text, f.written, 16);
  }
  return WriteEntry(0x0002, kAscii, 16, text);
}

// Undoes ReadRecord: the five doubles become ten words of numerator and denominator, and the four
// numbers follow in words 10 to 13.
IPlavexError* CZrScannerIfd::WriteRecord(uint32_t key) {
  if (!m_store->HasKey(key, 0)) return nullptr;
  uint8_t record[64] = {0};
  IPlavexError* err = m_store->GetValue(key, kZrTypeScanner, 64, record, 0);
  if (err) return PLAVEX_ADD(kSrc, err);
  double r[5];
  for (int i = 0; i < 5; ++i) std::memcpy(&r[i], record + kDoubleAt[i], 8);
  uint32_t words[14];
  DoubleToRational(r, words, 5);
  for (int i = 0; i < 4; ++i) std::memcpy(&words[10 + i], record + kIntAt[i], 4);
  uint8_t bytes[56];
  for (int i = 0; i < 14; ++i) {
    uint32_t v = words[i];
    // The entry goes out as 56 plain bytes, so each word has to go through SwapLong here.
    SwapLong(&v, &v);
    std::memcpy(bytes + 4 * i, &v, 4);
  }
  // The low 16 bits are the tag: 0x90110 is written as 0x0110.
  return WriteEntry(key & 0xFFFF, kUndefined, 56, bytes);
}
