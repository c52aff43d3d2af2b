#include "tiffmeta/CZrIfd.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrAsciiCase.h"
#include "filelib/core/ZrInfoTypes.h"
#include "readers/base/CZrTiffImageRecord.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "tiffmeta/ZrTiffValues.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kTiffEntries;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }

bool IsByteType(uint16_t t) { return t == kByte || t == kAscii || t == kUndefined; }
}  // namespace

CZrIfd::~CZrIfd() { m_outOfLine.Free(); }

void CZrIfd::FixOffset(uint32_t*) {}

void CZrIfd::Init(CZrImageInfo* store, IZrByteStream* stream, uint8_t swap) {
  m_store = store;
  m_stream.Attach(stream, swap);
  m_streamSizeKnown = false;
}

void CZrIfd::SwapShort(const uint16_t* in, uint16_t* out) const {
  *out = m_stream.GetSwap() ? CZrByteOrderStream::Swap16(*in) : *in;
}

void CZrIfd::SwapLong(const uint32_t* in, uint32_t* out) const {
  *out = m_stream.GetSwap() ? CZrByteOrderStream::Swap32(*in) : *in;
}

IPlavexError* CZrIfd::EntryFormError() { return Fail(zrerr::kEntryForm); }

IPlavexError* CZrIfd::ReadTypeCount(uint16_t* type, uint32_t* count) {
  IPlavexError* err = m_stream.ReadShort(type);
  if (!err) err = m_stream.ReadLong(count);
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CZrIfd::ReadEntryOffset(uint16_t* type, uint32_t* count, uint32_t* offset, long source) {
  IPlavexError* err = ReadTypeCount(type, count);
  if (!err) err = m_stream.ReadLong(offset);
  return PLAVEX_ADD(source, err);
}

IPlavexError* CZrIfd::ReadEntryField(uint16_t* type, uint32_t* count, uint8_t* field, long source) {
  IPlavexError* err = ReadTypeCount(type, count);
  if (!err) err = m_stream.ReadBytes(field, 4);
  return PLAVEX_ADD(source, err);
}

IPlavexError* CZrIfd::PointHere(uint32_t pointerPosition, uint32_t base, uint32_t* position) {
  IPlavexError* err = m_stream.Tell(position);
  const uint32_t value = *position - base;
  if (!err) err = m_stream.SeekTo(pointerPosition);
  if (!err) err = m_stream.WriteLong(&value);
  if (!err) err = m_stream.SeekTo(*position);
  return err;
}

IPlavexError* CZrIfd::WriteEntryCount(uint32_t count) {
  if (count > 0xFFFF) return Fail(zrerr::kBadArgument);
  m_countPosition = m_stream.GetPosition();
  m_entriesCounted = count;
  m_entriesWritten = 0;
  m_counting = true;
  const uint16_t count16 = static_cast<uint16_t>(count);
  return PLAVEX_ADD(kSrc, m_stream.WriteShort(&count16));
}

IPlavexError* CZrIfd::SettleEntryCount(uint32_t* gapBytes) {
  *gapBytes = 0;
  if (!m_counting) return nullptr;
  m_counting = false;
  if (m_entriesWritten == m_entriesCounted) return nullptr;
  if (m_entriesWritten > m_entriesCounted) return Fail(zrerr::kBadArgument);
  *gapBytes = 12 * (m_entriesCounted - m_entriesWritten);
  const uint32_t here = m_stream.GetPosition();
  const uint16_t written = static_cast<uint16_t>(m_entriesWritten);
  IPlavexError* err = m_stream.SeekTo(m_countPosition);
  if (!err) err = m_stream.WriteShort(&written);
  if (!err) err = m_stream.SeekTo(here);
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CZrIfd::WriteZeros(uint32_t bytes) {
  const uint8_t zeros[12] = {0};
  IPlavexError* err = nullptr;
  for (uint32_t done = 0; done < bytes && !err; done += 12) {
    err = m_stream.WriteBytes(zeros, bytes - done < 12 ? bytes - done : 12);
  }
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CZrIfd::FinishDirectory(IPlavexError* err) {
  const uint32_t zero = 0;
  uint32_t gap = 0;
  if (!err) err = m_stream.WriteLong(&zero);
  if (!err) err = SettleEntryCount(&gap);
  m_counting = false;
  if (!err) err = WriteZeros(gap);
  if (!err) err = FlushOutOfLine();
  m_outOfLine.Free();
  return err;
}

IPlavexError* CZrIfd::TolerateEntryForm(IPlavexError* err) {
  if (err && err->GetCode() == zrerr::kEntryForm) {
    err->Release();
    return nullptr;
  }
  return err;
}

IPlavexError* CZrIfd::DeclareForEntry(uint32_t key, long source) {
  IPlavexError* err = m_store->DeclareKey(key);
  if (!err) return nullptr;
  if (err->GetCode() != zrerr::kKeyRefused) return PLAVEX_ADD(source, err);
  err->Release();
  if ((err = SkipValueField())) return err;
  return PLAVEX_NEW(source, 0, zrerr::kEntryForm);
}

IPlavexError* CZrIfd::OpenDirectory(uint32_t offset, uint16_t* count, long source) {
  *count = 0;
  IPlavexError* err = m_stream.SeekTo(offset);
  if (!err) err = m_stream.ReadShort(count);
  if (err) return PLAVEX_ADD(source, err);
  if (*count && !InsideStream(offset, 2 + 12ull * *count)) return PLAVEX_NEW(source, 0, zrerr::kBadDirectoryData);
  return nullptr;
}

IPlavexError* CZrIfd::SkipValueField() { return PLAVEX_ADD(kSrc, m_stream.Seek(4, 1)); }

bool CZrIfd::InsideStream(uint32_t offset, uint64_t bytes) {
  if (!m_streamSizeKnown) {
    m_streamSize = m_stream.GetStreamSize();
    m_streamSizeKnown = true;
  }
  return static_cast<uint64_t>(offset) + bytes <= m_streamSize;
}

IPlavexError* CZrIfd::ReadAt(uint32_t offset, void* buffer, uint32_t bytes) {
  // A value outside the stream is an entry of the wrong form: the entry has
  // been consumed, so the directory can go on with the next one.
  if (!InsideStream(offset, bytes)) return Fail(zrerr::kEntryForm);
  uint32_t back = m_stream.GetPosition();
  IPlavexError* err = m_stream.SeekTo(offset);
  if (!err) err = m_stream.ReadBytes(buffer, bytes);
  if (!err) err = m_stream.SeekTo(back);
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CZrIfd::ReadShortsAt(uint32_t offset, uint16_t* out, uint32_t count) {
  // Checked in 64 bits first, so that the byte count given to ReadAt cannot wrap.
  if (!InsideStream(offset, static_cast<uint64_t>(count) * 2)) return Fail(zrerr::kEntryForm);
  IPlavexError* err = ReadAt(offset, out, count * 2);
  if (err) return err;
  for (uint32_t i = 0; i < count; ++i) SwapShort(&out[i], &out[i]);
  return nullptr;
}

IPlavexError* CZrIfd::ReadLongsAt(uint32_t offset, uint32_t* out, uint32_t count) {
  if (!InsideStream(offset, static_cast<uint64_t>(count) * 4)) return Fail(zrerr::kEntryForm);
  IPlavexError* err = ReadAt(offset, out, count * 4);
  if (err) return err;
  for (uint32_t i = 0; i < count; ++i) SwapLong(&out[i], &out[i]);
  return nullptr;
}

IPlavexError* CZrIfd::ReadIntegers(uint32_t* out, uint32_t max) {
  return ReadIntegerValues(out, max, kSrc, zrerr::kEntryForm, zrerr::kEntryForm);
}

IPlavexError* CZrIfd::ReadIntegerValues(uint32_t* out, uint32_t max, long source, long tooManyCode,
                                        long badTypeCode) {
  uint16_t type;
  uint32_t count;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (err) return err;
  if (count > max) {
    if ((err = SkipValueField())) return err;
    return PLAVEX_NEW(source, 0, tooManyCode);
  }
  if (type == kShort) {
    if (count == 0) return SkipValueField();
    if (count <= 2) {
      uint16_t v;
      if ((err = m_stream.ReadShort(&v))) return PLAVEX_ADD(source, err);
      out[0] = v;
      if (count == 1) return PLAVEX_ADD(source, m_stream.Seek(2, 1));
      if ((err = m_stream.ReadShort(&v))) return PLAVEX_ADD(source, err);
      out[1] = v;
      return nullptr;
    }
    uint32_t offset;
    if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(source, err);
    FixOffset(&offset);
    std::vector<uint16_t> tmp(count);
    if ((err = ReadShortsAt(offset, tmp.data(), count))) return err;
    for (uint32_t i = 0; i < count; ++i) out[i] = tmp[i];
    return nullptr;
  }
  if (type == kLong) {
    if (count == 0) return SkipValueField();
    if (count == 1) return PLAVEX_ADD(source, m_stream.ReadLong(out));
    uint32_t offset;
    if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(source, err);
    FixOffset(&offset);
    return ReadLongsAt(offset, out, count);
  }
  if ((err = SkipValueField())) return err;
  return PLAVEX_NEW(source, 0, badTypeCode);
}

IPlavexError* CZrIfd::ReadShortArray(uint16_t* out, uint32_t max) {
  return ReadShortValuesOf(out, max, kSrc, zrerr::kEntryForm, zrerr::kEntryForm);
}

IPlavexError* CZrIfd::ReadShortValuesOf(uint16_t* out, uint32_t max, long source, long tooManyCode,
                                        long badTypeCode) {
  uint16_t type;
  uint32_t count;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (err) return err;
  if (count > max || type != kShort) {
    if ((err = SkipValueField())) return err;
    return PLAVEX_NEW(source, 0, count > max ? tooManyCode : badTypeCode);
  }
  if (count == 0) return SkipValueField();
  if (count <= 2) {
    if ((err = m_stream.ReadShort(&out[0]))) return PLAVEX_ADD(source, err);
    if (count == 1) return PLAVEX_ADD(source, m_stream.Seek(2, 1));
    return PLAVEX_ADD(source, m_stream.ReadShort(&out[1]));
  }
  uint32_t offset;
  if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(source, err);
  FixOffset(&offset);
  return ReadShortsAt(offset, out, count);
}

IPlavexError* CZrIfd::ReadRationals(double* out, uint32_t max) {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (!err) err = m_stream.ReadLong(&offset);
  if (err) return PLAVEX_ADD(kSrc, err);
  FixOffset(&offset);
  if ((type != kRational && type != kSRational) || count > max || count == 0) return nullptr;
  std::vector<uint32_t> pairs(2 * static_cast<size_t>(count));
  if ((err = ReadLongsAt(offset, pairs.data(), 2 * count))) return err;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n = pairs[2 * i], d = pairs[2 * i + 1];
    if (d == 0) {
      out[i] = 0.0;
    } else if (type == kSRational) {
      out[i] = static_cast<double>(static_cast<int32_t>(n)) / static_cast<int32_t>(d);
    } else {
      out[i] = static_cast<double>(n) / d;
    }
  }
  return nullptr;
}

IPlavexError* CZrIfd::ReadByteValue(uint8_t** out, uint32_t* count) {
  return ReadValueBlock(out, count, kSrc, zrerr::kEntryForm, zrerr::kEntryForm);
}

IPlavexError* CZrIfd::ReadValueBlock(uint8_t** out, uint32_t* count, long source, long badTypeCode,
                                     long outsideCode) {
  uint16_t type;
  uint32_t n;
  IPlavexError* err = ReadTypeCount(&type, &n);
  if (err) return err;
  if (type != kAscii && type != kUndefined) {
    if ((err = SkipValueField())) return err;
    return PLAVEX_NEW(source, 0, badTypeCode);
  }
  uint8_t* block;
  if (n > 4) {
    uint32_t offset;
    if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(source, err);
    FixOffset(&offset);
    if (!InsideStream(offset, n)) return PLAVEX_NEW(source, 0, outsideCode);
    block = static_cast<uint8_t*>(std::malloc(n));
    if (!block) return PLAVEX_NEW(source, 0, zrerr::kOutOfMemory);
    if ((err = ReadAt(offset, block, n))) {
      std::free(block);
      return err;
    }
  } else {
    block = static_cast<uint8_t*>(std::malloc(4));
    if (!block) return PLAVEX_NEW(source, 0, zrerr::kOutOfMemory);
    if ((err = m_stream.ReadBytes(block, 4))) {
      std::free(block);
      return PLAVEX_ADD(source, err);
    }
  }
  *out = block;
  if (count) *count = n;
  return nullptr;
}

IPlavexError* CZrIfd::ReadStripTableEntry(uint32_t tag, CZrTiffImageRecord* record, long source) {
  uint16_t type;
  uint32_t count;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (err) return err;
  if (tag != 273 && tag != 279) {
    if ((err = SkipValueField())) return err;
    return PLAVEX_NEW(source, 0, zrerr::kNotAvailable);
  }
  if (type != kShort && type != kLong) {
    if ((err = SkipValueField())) return err;
    return PLAVEX_NEW(source, 0, zrerr::kBadType);
  }
  uint32_t unit = type == kShort ? 2 : 4;
  uint8_t field[4];
  if ((err = m_stream.ReadBytes(field, 4))) return PLAVEX_ADD(source, err);
  uint32_t* table = nullptr;
  if (count) {
    uint64_t bytes = static_cast<uint64_t>(count) * unit;
    uint32_t offset = 0;
    if (bytes > 4) {
      std::memcpy(&offset, field, 4);
      SwapLong(&offset, &offset);
      FixOffset(&offset);
      // A table must lie inside the stream before anything is allocated.
      if (!InsideStream(offset, bytes)) return PLAVEX_NEW(source, 0, zrerr::kBadDirectoryData);
    }
    table = static_cast<uint32_t*>(std::calloc(count, 4));
    if (!table) return PLAVEX_NEW(source, 0, zrerr::kOutOfMemory);
    if (bytes <= 4) {
      for (uint32_t i = 0; i < count; ++i) {
        if (unit == 2) {
          uint16_t v;
          std::memcpy(&v, field + 2 * i, 2);
          SwapShort(&v, &v);
          table[i] = v;
        } else {
          std::memcpy(&table[i], field, 4);
          SwapLong(&table[i], &table[i]);
        }
      }
    } else if (unit == 4) {
      err = ReadLongsAt(offset, table, count);
    } else {
      std::vector<uint16_t> tmp(count);
      err = ReadShortsAt(offset, tmp.data(), count);
      for (uint32_t i = 0; !err && i < count; ++i) table[i] = tmp[i];
    }
    if (err) {
      std::free(table);
      return err;
    }
  }
  record->SetStripTable(tag == 273, table, count);
  return nullptr;
}

IPlavexError* CZrIfd::ReadKey(uint32_t key, uint32_t kind) {
  uint16_t type;
  uint32_t count;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (err) return err;
  if (!m_store) {
    if ((err = SkipValueField())) return err;
    return Fail(zrerr::kEntryForm);
  }
  if ((err = DeclareForEntry(key, kSrc))) return err;
  return ReadKeyBytes(key, kind, type, count);
}

IPlavexError* CZrIfd::ReadKeyBytes(uint32_t key, uint32_t kind, uint16_t type, uint32_t count,
                                   bool signedShort) {
  IPlavexError* err;
  std::vector<uint8_t> data;
  if (count == 0) {
    if ((err = SkipValueField())) return err;
    return Fail(zrerr::kEntryForm);
  }
  if (kind == kZrTypeBytes || kind == kZrTypeText) {
    uint64_t bytes = count;
    if (key == 33723 && type == kLong) {
      bytes = static_cast<uint64_t>(count) * 4;
    } else if (!IsByteType(type)) {
      if ((err = SkipValueField())) return err;
      return Fail(zrerr::kEntryForm);
    }
    if (bytes <= 4) {
      uint8_t field[4];
      if ((err = m_stream.ReadBytes(field, 4))) return PLAVEX_ADD(kSrc, err);
      data.assign(field, field + bytes);
    } else {
      uint32_t offset;
      if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(kSrc, err);
      FixOffset(&offset);
      if (!InsideStream(offset, bytes)) return Fail(zrerr::kEntryForm);
      data.resize(static_cast<size_t>(bytes));
      if ((err = ReadAt(offset, data.data(), static_cast<uint32_t>(bytes)))) return err;
    }
  } else if (kind == kZrTypeInts) {
    std::vector<uint32_t> values;
    if (type == kShort || type == kSShort) {
      if (count <= 2) {
        uint16_t v[2] = {0, 0};
        if ((err = m_stream.ReadShort(&v[0]))) return PLAVEX_ADD(kSrc, err);
        if ((err = m_stream.ReadShort(&v[1]))) return PLAVEX_ADD(kSrc, err);
        for (uint32_t i = 0; i < count; ++i) {
          values.push_back(signedShort && type == kSShort
                               ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v[i])))
                               : v[i]);
        }
      } else {
        uint32_t offset;
        if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(kSrc, err);
        FixOffset(&offset);
        if (!InsideStream(offset, static_cast<uint64_t>(count) * 2)) return Fail(zrerr::kEntryForm);
        std::vector<uint16_t> tmp(count);
        if ((err = ReadShortsAt(offset, tmp.data(), count))) return err;
        for (uint16_t t : tmp) {
          values.push_back(signedShort && type == kSShort
                               ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(t)))
                               : t);
        }
      }
    } else if (type == kLong) {
      if (count == 1) {
        uint32_t v;
        if ((err = m_stream.ReadLong(&v))) return PLAVEX_ADD(kSrc, err);
        values.push_back(v);
      } else {
        uint32_t offset;
        if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(kSrc, err);
        FixOffset(&offset);
        if (!InsideStream(offset, static_cast<uint64_t>(count) * 4)) return Fail(zrerr::kEntryForm);
        values.resize(count);
        if ((err = ReadLongsAt(offset, values.data(), count))) return err;
      }
    } else {
      if ((err = SkipValueField())) return err;
      return Fail(zrerr::kEntryForm);
    }
    data.resize(values.size() * 4);
    std::memcpy(data.data(), values.data(), data.size());
  } else if (kind == kZrTypeDoubles || kind == kZrTypeSRationalAdj) {
    if (type != kRational && type != kSRational) {
      if ((err = SkipValueField())) return err;
      return Fail(zrerr::kEntryForm);
    }
    uint32_t offset;
    if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(kSrc, err);
    FixOffset(&offset);
    if (!InsideStream(offset, static_cast<uint64_t>(count) * 8)) return Fail(zrerr::kEntryForm);
    std::vector<uint32_t> pairs(2 * static_cast<size_t>(count));
    if ((err = ReadLongsAt(offset, pairs.data(), 2 * count))) return err;
    if (kind == kZrTypeDoubles) {
      std::vector<double> values(count);
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = pairs[2 * i], d = pairs[2 * i + 1];
        if (d == 0) {
          // A zero denominator leaves no value: the key goes again.
          return PLAVEX_ADD(kSrc, m_store->RemoveKey(key, 0));
        }
        values[i] = type == kSRational
                        ? static_cast<double>(static_cast<int32_t>(n)) / static_cast<int32_t>(d)
                        : static_cast<double>(n) / d;
      }
      data.resize(values.size() * 8);
      std::memcpy(data.data(), values.data(), data.size());
    } else {
      data.resize(static_cast<size_t>(count) * 6);
      for (uint32_t i = 0; i < count; ++i) {
        int16_t rec[3] = {1, static_cast<int16_t>(pairs[2 * i] & 0xFFFF),
                          static_cast<int16_t>(pairs[2 * i + 1] & 0xFFFF)};
        std::memcpy(&data[6 * i], rec, 6);
      }
    }
  } else {
    if ((err = SkipValueField())) return err;
    return Fail(zrerr::kEntryForm);
  }
  err = m_store->SetValue(key, kind, static_cast<uint32_t>(data.size()), data.data(), 0);
  if (err) {
    err->Release();
    return Fail(zrerr::kEntryForm);
  }
  return nullptr;
}

IPlavexError* CZrIfd::ReadUnknown(uint32_t tag, uint32_t directory) {
  uint16_t type;
  uint32_t count;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (err) return err;
  if (count == 0 || type == kSByte || type == 0 || type > 10 || !m_store) {
    if ((err = SkipValueField())) return err;
    return Fail(zrerr::kEntryForm);
  }
  uint32_t unit = 1;
  if (type == kShort || type == kSShort) unit = 2;
  if (type == kLong || type == kSLong) unit = 4;
  if (type == kRational || type == kSRational) unit = 8;
  uint64_t bytes = static_cast<uint64_t>(count) * unit;
  std::vector<uint8_t> data;
  bool inlineValue = bytes <= 4 && unit != 8;
  if (inlineValue) {
    uint8_t field[4];
    if ((err = m_stream.ReadBytes(field, 4))) return PLAVEX_ADD(kSrc, err);
    // The byte types keep the whole field.
    data.assign(field, field + (unit == 1 ? 4 : bytes));
  } else {
    uint32_t offset;
    if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(kSrc, err);
    if (directory >= 3 && directory <= 5) FixOffset(&offset);
    if (!InsideStream(offset, bytes)) return Fail(zrerr::kEntryForm);
    data.resize(static_cast<size_t>(bytes));
    if ((err = ReadAt(offset, data.data(), static_cast<uint32_t>(bytes)))) return err;
  }
  if (unit == 2) {
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
      uint16_t v;
      std::memcpy(&v, &data[i], 2);
      SwapShort(&v, &v);
      std::memcpy(&data[i], &v, 2);
    }
  } else if (unit >= 4) {
    for (size_t i = 0; i + 3 < data.size(); i += 4) {
      uint32_t v;
      std::memcpy(&v, &data[i], 4);
      SwapLong(&v, &v);
      std::memcpy(&data[i], &v, 4);
    }
  }
  err = m_store->CreateKey(tag, type, directory);
  if (!err) {
    err = m_store->SetValue(tag, type, static_cast<uint32_t>(data.size()), data.data(), directory);
  }
  if (err) {
    err->Release();
    return Fail(zrerr::kEntryForm);
  }
  return nullptr;
}

namespace {
void PutU16(uint8_t* p, uint16_t v, uint8_t swap) {
  if (swap) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
  } else {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
}
void PutU32(uint8_t* p, uint32_t v, uint8_t swap) {
  for (int i = 0; i < 4; ++i) {
    int shift = swap ? 8 * (3 - i) : 8 * i;
    p[i] = static_cast<uint8_t>(v >> shift);
  }
}
}  // namespace

IPlavexError* CZrIfd::AppendOutOfLine(const void* bytes, uint32_t size, uint32_t advance,
                                      uint32_t* fieldOffset) {
  uint8_t* dst = m_outOfLine.Append(advance);
  if (!dst) return Fail(zrerr::kOutOfMemory);
  if (size) std::memcpy(dst, bytes, size);
  *fieldOffset = m_nextOffset;
  m_nextOffset += advance;
  return nullptr;
}

IPlavexError* CZrIfd::WriteEntry(uint32_t tag, uint16_t type, uint32_t count, const void* values) {
  uint8_t swap = m_stream.GetSwap();
  uint8_t entry[12] = {0};
  PutU16(entry, static_cast<uint16_t>(tag), swap);
  PutU16(entry + 2, type, swap);
  PutU32(entry + 4, count, swap);
  uint8_t* field = entry + 8;
  std::vector<uint8_t> out;
  uint32_t unit;
  switch (type) {
    case kByte: case kAscii: case kUndefined: unit = 1; break;
    case kShort: case kSShort: unit = 2; break;
    case kLong: unit = 4; break;
    case kRational: case kSRational: unit = 8; break;
    default: return Fail(zrerr::kNotAvailable);
  }
  uint64_t bytes = static_cast<uint64_t>(count) * unit;
  if (bytes > 0x7FFFFFFFu) return Fail(zrerr::kOutOfMemory);
  out.resize(static_cast<size_t>(bytes));
  const uint8_t* in8 = static_cast<const uint8_t*>(values);
  for (uint32_t i = 0; i < count; ++i) {
    if (unit == 1) {
      out[i] = in8[i];
    } else if (unit == 2) {
      int32_t v;
      std::memcpy(&v, in8 + 4 * i, 4);
      PutU16(&out[2 * i], static_cast<uint16_t>(v), swap);
    } else if (unit == 4) {
      uint32_t v;
      std::memcpy(&v, in8 + 4 * i, 4);
      PutU32(&out[4 * i], v, swap);
    } else {
      uint32_t n, d;
      std::memcpy(&n, in8 + 8 * i, 4);
      std::memcpy(&d, in8 + 8 * i + 4, 4);
      PutU32(&out[8 * i], n, swap);
      PutU32(&out[8 * i + 4], d, swap);
    }
  }
  if (bytes <= 4 && unit != 8) {
    if (bytes) std::memcpy(field, out.data(), static_cast<size_t>(bytes));
  } else {
    uint32_t size = static_cast<uint32_t>(bytes);
    uint32_t advance = size + ((unit == 1 && (size & 1)) ? 1 : 0);
    uint32_t offset;
    IPlavexError* err = AppendOutOfLine(out.data(), size, advance, &offset);
    if (err) return err;
    PutU32(field, offset, swap);
  }
  return WriteEntryBytes(entry);
}

IPlavexError* CZrIfd::WriteKey(uint32_t key, uint16_t type) {
  if (!m_store || !m_store->HasKey(key, 0)) return nullptr;
  uint32_t size = m_store->GetValueSize(key, 0);
  uint32_t vtype = m_store->GetValueType(key, 0);
  std::vector<uint8_t> value(size + 8);
  IPlavexError* err = m_store->GetValue(key, vtype, size, value.data(), 0);
  if (err) return PLAVEX_ADD(kSrc, err);
  uint32_t tag = key & 0xFFFF;
  switch (type) {
    case kByte: case kAscii: case kUndefined:
      return WriteEntry(tag, type, size, value.data());
    case kShort: case kLong: case kSShort: {
      uint32_t count = size / 4;
      if ((err = ConvertForWrite(key, reinterpret_cast<int32_t*>(value.data())))) return err;
      return WriteEntry(tag, type, count, value.data());
    }
    case kRational: case kSRational: {
      std::vector<uint32_t> pairs;
      uint32_t count;
      if (vtype == kZrTypeDoubles) {
        count = size / 8;
        std::vector<double> d(count);
        // A key declared with no value (an entry of count 0) copies nothing.
        if (count) std::memcpy(d.data(), value.data(), static_cast<size_t>(count) * 8);
        pairs.resize(2 * static_cast<size_t>(count));
        DoubleToRational(d.data(), pairs.data(), count);
      } else {
        count = size / 6;
        pairs.resize(2 * static_cast<size_t>(count));
        for (uint32_t i = 0; i < count; ++i) {
          int16_t rec[3];
          std::memcpy(rec, &value[6 * i], 6);
          pairs[2 * i] = static_cast<uint32_t>(static_cast<int32_t>(rec[0]) * rec[1]);
          pairs[2 * i + 1] = static_cast<uint32_t>(static_cast<int32_t>(rec[2]));
        }
      }
      return WriteEntry(tag, type, count, pairs.data());
    }
    default:
      return Fail(zrerr::kNotAvailable);
  }
}

IPlavexError* CZrIfd::ModelConvertsTag92(bool* converts, long source) {
  *converts = false;
  uint32_t size = m_store->GetValueSize(kZrKeyModel, 0);
  std::vector<char> model(size + 1, 0);
  IPlavexError* err = m_store->GetValue(kZrKeyModel, kZrTypeText, size, model.data(), 0);
  if (err) return PLAVEX_ADD(source, err);
  if (model.size() > 257) model[256] = 0;
  const char* m = model.data();
  *converts = ZrEqualNoCase(m, "ZERIN R7Q") || ZrEqualNoCase(m, "ZERIN R7S") || ZrEqualNoCase(m, "Mod ZERIN R7S");
  return nullptr;
}

IPlavexError* CZrIfd::ConvertForWrite(uint32_t key, int32_t* values) {
  if (key != 0x80092 || !m_store) return nullptr;
  // The inverse of the reader's conversion, for every model the reader
  // converts, so that a rewrite keeps the value.
  bool converts = false;
  IPlavexError* err = ModelConvertsTag92(&converts, kSrc);
  if (err) return err;
  if (converts) values[0] = static_cast<int32_t>((static_cast<int64_t>(values[0]) + 9) / 3);
  return nullptr;
}

IPlavexError* CZrIfd::WriteUnknown(uint32_t key, uint32_t directory) {
  if (!m_store || !m_store->HasKey(key, directory)) return nullptr;
  uint16_t type = static_cast<uint16_t>(m_store->GetValueType(key, directory));
  uint32_t size = m_store->GetValueSize(key, directory);
  std::vector<uint8_t> value(size + 8, 0);
  IPlavexError* err = m_store->GetValue(key, type, size, value.data(), directory);
  if (err) return PLAVEX_ADD(kSrc, err);
  uint32_t unit;
  switch (type) {
    case kByte: case kAscii: case kUndefined: unit = 1; break;
    case kShort: case kSShort: unit = 2; break;
    case kLong: case kSLong: unit = 4; break;
    case kRational: case kSRational: unit = 8; break;
    default: return Fail(zrerr::kNotAvailable);
  }
  uint8_t swap = m_stream.GetSwap();
  uint32_t count = size / unit;
  uint8_t entry[12] = {0};
  PutU16(entry, static_cast<uint16_t>(key), swap);
  PutU16(entry + 2, type, swap);
  PutU32(entry + 4, count, swap);
  std::vector<uint8_t> out(size);
  for (uint32_t i = 0; i < size; i += unit == 8 ? 4 : unit) {
    if (unit == 1) {
      out[i] = value[i];
    } else if (unit == 2) {
      uint16_t v;
      std::memcpy(&v, &value[i], 2);
      PutU16(&out[i], v, swap);
    } else if (i + 4 <= size) {
      uint32_t v;
      std::memcpy(&v, &value[i], 4);
      PutU32(&out[i], v, swap);
    }
  }
  if (size <= 4) {
    std::memcpy(entry + 8, out.data(), size);
  } else {
    // Padded to an even length, so that the next value starts on a word.
    uint32_t offset;
    if ((err = AppendOutOfLine(out.data(), size, size + (size & 1), &offset))) return err;
    PutU32(entry + 8, offset, swap);
  }
  return WriteEntryBytes(entry);
}

IPlavexError* CZrIfd::WriteEntryBytes(const uint8_t* entry) {
  IPlavexError* err = m_stream.WriteBytes(entry, 12);
  if (!err) ++m_entriesWritten;
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CZrIfd::FlushOutOfLine() {
  IPlavexError* err = m_stream.WriteBytes(m_outOfLine.GetData(), m_outOfLine.GetUsed());
  m_outOfLine.Free();
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CZrIfd::WriteUnknownKeysBefore(uint32_t tag, const ZrInfoKeyType* list, uint32_t count,
                                             uint32_t* next, uint32_t dir) {
  IPlavexError* err = nullptr;
  while (!err && list && *next < count && list[*next].key < tag) err = WriteUnknown(list[(*next)++].key, dir);
  return err;
}

IPlavexError* CZrIfd::ListDirectory(uint32_t dir, ZrInfoKeyType** keys, uint32_t* count) {
  *keys = nullptr;
  *count = m_store ? m_store->GetCount(dir) : 0;
  if (*count == 0) return nullptr;
  *keys = new (std::nothrow) ZrInfoKeyType[*count];
  if (!*keys) return Fail(zrerr::kOutOfMemory);
  IPlavexError* err = m_store->EnumerateKeys(*keys, *count, dir);
  if (err) {
    delete[] *keys;
    *keys = nullptr;
    *count = 0;
    return PLAVEX_ADD(kSrc, err);
  }
  return nullptr;
}
