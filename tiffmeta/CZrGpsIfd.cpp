#include "tiffmeta/CZrGpsIfd.h"

#include <cmath>
#include <memory>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kGps;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }

// Read kind (0 special) and write type of tags 0 to 26.
struct GpsTag {
  uint8_t kind;
  uint16_t type;
};
const GpsTag kGpsTags[27] = {
    {2, kByte},      {0, kAscii},     {0, kRational},  {0, kAscii},     {0, kRational},
    {2, kByte},      {4, kRational},  {4, kRational},  {2, kAscii},     {2, kAscii},
    {2, kAscii},     {4, kRational},  {2, kAscii},     {4, kRational},  {2, kAscii},
    {4, kRational},  {2, kAscii},     {4, kRational},  {2, kAscii},     {2, kAscii},
    {4, kRational},  {2, kAscii},     {4, kRational},  {2, kAscii},     {4, kRational},
    {2, kAscii},     {4, kRational},
};
}  // namespace

uint16_t GpsTagType(uint32_t key) {
  if (key < 0x30000 || key > 0x3001A) return 0;
  return kGpsTags[key - 0x30000].type;
}

uint32_t CZrGpsIfd::CountKeys() const {
  if (!m_store) return 0;
  uint32_t n = m_store->GetCount(6);
  // A key declared without a value (an unknown reference letter, a zero
  // denominator) is not written.
  for (uint32_t key = 0x30000; key <= 0x3001A; ++key) n += m_store->GetValueSize(key, 0) ? 1 : 0;
  return n;
}

IPlavexError* CZrGpsIfd::Read() {
  if (!m_store || directoryOffset == 0) return nullptr;
  uint16_t count;
  IPlavexError* err = OpenDirectory(directoryOffset, &count, kSrc);
  if (err) return err;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t tag;
    if ((err = m_stream.ReadShort(&tag))) return PLAVEX_ADD(kSrc, err);
    uint32_t key = 0x30000u + tag;
    if (tag > 26) {
      err = ReadUnknown(tag, 6);
    } else if (tag == 1 || tag == 3) {
      err = ReadRef(key);
    } else if (tag == 2 || tag == 4) {
      err = ReadCoordinate(key);
    } else {
      err = ReadKey(key, kGpsTags[tag].kind);
    }
    err = TolerateEntryForm(err);
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  return nullptr;
}

IPlavexError* CZrGpsIfd::ReadRef(uint32_t key) {
  uint16_t type;
  uint32_t count;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (err) return err;
  if ((err = DeclareForEntry(key, kSrc))) return err;
  char field[4];
  if ((err = m_stream.ReadBytes(field, 4))) return PLAVEX_ADD(kSrc, err);
  int32_t code;
  switch (field[0]) {
    case 'N': case 'n': code = 0; break;
    case 'S': case 's': code = 1; break;
    case 'E': case 'e': code = 2; break;
    case 'W': case 'w': code = 3; break;
    default: return nullptr;
  }
  if ((err = m_store->SetValue(key, kZrTypeInts, 4, &code, 0))) err->Release();
  return nullptr;
}

IPlavexError* CZrGpsIfd::ReadCoordinate(uint32_t key) {
  uint16_t type;
  uint32_t count;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (err) return err;
  if ((err = DeclareForEntry(key, kSrc))) return err;
  if ((type != kRational && type != kSRational) || count == 0) {
    if ((err = SkipValueField())) return err;
    return Fail(zrerr::kEntryForm);
  }
  uint32_t offset;
  if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(kSrc, err);
  if (!InsideStream(offset, static_cast<uint64_t>(count) * 8)) return Fail(zrerr::kEntryForm);
  std::vector<uint32_t> pairs(2 * static_cast<size_t>(count));
  if ((err = ReadLongsAt(offset, pairs.data(), 2 * count))) return err;
  std::vector<double> values(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n = pairs[2 * i], d = pairs[2 * i + 1];
    if (d == 0) return nullptr;
    values[i] = type == kSRational
                    ? static_cast<double>(static_cast<int32_t>(n)) / static_cast<int32_t>(d)
                    : static_cast<double>(n) / d;
  }
  if (count >= 3 && values[2] == 0.0) {
    double whole = std::trunc(values[1]);
    values[2] = (values[1] - whole) * 60.0;
    values[1] = whole;
  }
  if ((err = m_store->SetValue(key, kZrTypeDoubles, count * 8, values.data(), 0))) err->Release();
  return nullptr;
}

IPlavexError* CZrGpsIfd::WriteRef(uint32_t key) {
  if (!m_store->HasKey(key, 0)) return nullptr;
  int32_t code = 0;
  IPlavexError* err = m_store->GetValue(key, kZrTypeInts, 4, &code, 0);
  if (err) return PLAVEX_ADD(kSrc, err);
  static const char kLetters[4] = {'N', 'S', 'E', 'W'};
  char text[2] = {code >= 0 && code <= 3 ? kLetters[code] : '\0', '\0'};
  return WriteEntry(key & 0xFFFF, kAscii, 2, text);
}

IPlavexError* CZrGpsIfd::Write() {
  if (!m_store || directoryOffset == 0) return nullptr;
  uint32_t p;
  IPlavexError* err = PointHere(directoryOffset, 0, &p);
  if (err) return PLAVEX_ADD(kSrc, err);
  ZrInfoKeyType* keys = nullptr;
  uint32_t unknownCount = 0;
  if ((err = ListDirectory(6, &keys, &unknownCount))) return PLAVEX_ADD(kSrc, err);
  std::unique_ptr<ZrInfoKeyType[]> holder(keys);
  uint32_t count = CountKeys();
  uint16_t count16 = static_cast<uint16_t>(count);
  if ((err = WriteEntryCount(count16))) return PLAVEX_ADD(kSrc, err);
  m_nextOffset = p + 2 + 12 * count + 4;
  uint32_t next = 0;
  for (uint32_t key = 0x30000; key <= 0x3001A && !err; ++key) {
    while (!err && next < unknownCount && 0x30000u + keys[next].key < key) {
      err = WriteUnknown(keys[next++].key, 6);
    }
    if (err) break;
    if (m_store->GetValueSize(key, 0) == 0) continue;
    err = (key == 0x30001 || key == 0x30003) ? WriteRef(key) : WriteKey(key, GpsTagType(key));
  }
  while (!err && next < unknownCount) err = WriteUnknown(keys[next++].key, 6);
  return PLAVEX_ADD(kSrc, FinishDirectory(err));
}
