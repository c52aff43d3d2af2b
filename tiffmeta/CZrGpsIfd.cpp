#include "tiffmeta/CZrGpsIfd.h"

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrNumberText.h"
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

// Whether field[from, to) is a run of decimal digits, not empty.
bool Digits(const std::string& field, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
  }
  return true;
}

// Digits with at most one decimal point ("34", "34.0118", ".5").
bool DecimalValue(const std::string& field, double* value) {
  size_t points = 0, digits = 0;
  for (char c : field) {
    if (c == '.') {
      ++points;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  if (points > 1 || digits == 0) return false;
  *value = ZrParseDouble(field.c_str());
  return true;
}

// Numerator and denominator digits ("3401180/100000"), a zero denominator
// refused.
bool RationalValue(const std::string& field, double* value) {
  const size_t slash = field.find('/');
  if (slash == std::string::npos || !Digits(field, 0, slash) || !Digits(field, slash + 1, field.size())) {
    return false;
  }
  const double d = ZrParseDouble(field.c_str() + slash + 1);
  if (d == 0.0) return false;
  *value = ZrParseDouble(field.c_str()) / d;
  return true;
}

// The fields of text separated by commas, or by blanks when it has no
// comma, each without the blanks around it (blanks inside a field stay, and
// make it no number).
std::vector<std::string> Fields(std::string text) {
  for (char& c : text) {
    if (c == '\t') c = ' ';
  }
  const char separator = text.find(',') != std::string::npos ? ',' : ' ';
  std::vector<std::string> fields;
  size_t from = 0;
  for (;;) {
    const size_t to = text.find(separator, from);
    std::string field = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    const size_t first = field.find_first_not_of(' ');
    field = first == std::string::npos ? std::string() : field.substr(first, field.find_last_not_of(' ') + 1 - first);
    if (separator == ',' || !field.empty()) fields.push_back(field);
    if (to == std::string::npos) return fields;
    from = to + 1;
  }
}

// A coordinate that a phone wrote as ASCII text, in the forms that can be
// read one way only: three decimal numbers ("52.0,50.0,34.0118" or with
// blanks between them), three fractions ("52/1,50/1,3401180/100000"), or
// six digit runs, the integer and fraction digits of three numbers written
// with decimal commas ("52,00000,50,00000,34,01180"). False for any other
// text.
bool CoordinateFromText(const std::string& text, double values[3]) {
  const std::vector<std::string> f = Fields(text);
  if (f.size() == 6) {
    for (int i = 0; i < 3; ++i) {
      const std::string& a = f[2 * i];
      const std::string& b = f[2 * i + 1];
      if (!Digits(a, 0, a.size()) || !Digits(b, 0, b.size())) return false;
      values[i] = ZrParseDouble((a + "." + b).c_str());
    }
    return true;
  }
  if (f.size() != 3) return false;
  for (int i = 0; i < 3; ++i) {
    if (!DecimalValue(f[i], &values[i]) && !RationalValue(f[i], &values[i])) return false;
  }
  return true;
}

// Minutes with a fraction and no seconds, as some cameras write them, become
// whole minutes and seconds.
void SplitMinutes(double* values, uint32_t count) {
  if (count >= 3 && values[2] == 0.0) {
    double whole = std::trunc(values[1]);
    values[2] = (values[1] - whole) * 60.0;
    values[1] = whole;
  }
}
}  // namespace

uint16_t GpsTagType(uint32_t key) {
  if (key < 0x30000 || key > 0x3001A) return 0;
  return kGpsTags[key - 0x30000].type;
}

bool CZrGpsIfd::Superseded(uint32_t tag) const {
  return tag <= 26 && m_store->GetValueSize(0x30000 + tag, 0) != 0;
}

uint32_t CZrGpsIfd::CountKeys() const {
  if (!m_store) return 0;
  uint32_t n = m_store->GetCount(6);
  // A key declared without a value (its entry is kept in directory 6) is not
  // written; an entry kept there whose key has been given a value since is
  // not written either.
  for (uint32_t tag = 0; tag <= 26; ++tag) {
    if (m_store->GetValueSize(0x30000 + tag, 0) == 0) continue;
    ++n;
    if (m_store->HasKey(tag, 6)) --n;
  }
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
    } else {
      uint32_t at = 0;
      if ((err = m_stream.Tell(&at))) return PLAVEX_ADD(kSrc, err);
      if (tag == 1 || tag == 3) {
        err = ReadRef(key);
      } else if (tag == 2 || tag == 4) {
        err = ReadCoordinate(key);
      } else {
        err = ReadKey(key, kGpsTags[tag].kind);
      }
      err = TolerateEntryForm(err);
      if (!err && m_store->GetValueSize(key, 0) == 0) err = KeepAsRead(tag, at);
    }
    err = TolerateEntryForm(err);
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  return nullptr;
}

// An entry of a known tag whose value could not be converted (the wrong
// type, an unknown reference letter, a zero denominator, a text that is no
// coordinate) is kept as it stands in directory 6, so that a rewrite copies
// it, and its key goes from directory 0.
IPlavexError* CZrGpsIfd::KeepAsRead(uint32_t tag, uint32_t entry) {
  IPlavexError* err = m_store->HasKey(0x30000 + tag, 0) ? m_store->RemoveKey(0x30000 + tag, 0) : nullptr;
  if (!err) err = m_stream.SeekTo(entry);
  if (err) return PLAVEX_ADD(kSrc, err);
  return ReadUnknown(tag, 6);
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
  if (type == kAscii && count > 0) return ReadCoordinateText(key, count);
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
  SplitMinutes(values.data(), count);
  if ((err = m_store->SetValue(key, kZrTypeDoubles, count * 8, values.data(), 0))) err->Release();
  return nullptr;
}

IPlavexError* CZrGpsIfd::ReadCoordinateText(uint32_t key, uint32_t count) {
  std::vector<char> text(5, '\0');
  IPlavexError* err = nullptr;
  if (count <= 4) {
    if ((err = m_stream.ReadBytes(text.data(), 4))) return PLAVEX_ADD(kSrc, err);
  } else {
    uint32_t offset;
    if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(kSrc, err);
    // The text lies inside the stream, so its size is bounded before it is
    // allocated.
    if (!InsideStream(offset, count)) return Fail(zrerr::kEntryForm);
    try {
      text.assign(static_cast<size_t>(count) + 1, '\0');
    } catch (const std::bad_alloc&) {
      return Fail(zrerr::kOutOfMemory);
    }
    if ((err = ReadAt(offset, text.data(), count))) return err;
  }
  double values[3];
  if (!CoordinateFromText(text.data(), values)) return nullptr;
  SplitMinutes(values, 3);
  if ((err = m_store->SetValue(key, kZrTypeDoubles, sizeof values, values, 0))) err->Release();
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
      const uint32_t tag = keys[next++].key;
      if (!Superseded(tag)) err = WriteUnknown(tag, 6);
    }
    if (err) break;
    if (m_store->GetValueSize(key, 0) == 0) continue;
    err = (key == 0x30001 || key == 0x30003) ? WriteRef(key) : WriteKey(key, GpsTagType(key));
  }
  while (!err && next < unknownCount) {
    const uint32_t tag = keys[next++].key;
    if (!Superseded(tag)) err = WriteUnknown(tag, 6);
  }
  return PLAVEX_ADD(kSrc, FinishDirectory(err));
}
