// Maker-note records of the raw image and of the image data: the
// colour-balance record (0x97), raw mode, decoding parameters and tone curve
// (0x93, 0x96, 0x8C), and the image-data checks (0xA1, 0xA2).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "readers/base/CZrTiffImageRecord.h"
#include "readers/base/ZrRawDecodeParams.h"
#include "tiffmeta/CZrMakerNote.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kMakerNote;
IPlavexError* Fail(long code) { return PLAVEX_NEW(kSrc, 0, code); }

double DecodeFixed(uint16_t v) { return ((v >> 8) & 7) + (v & 0xFF) / 255.0; }
int16_t DecodeSigned9(uint16_t v) {
  if (v & 0x100) return static_cast<int16_t>(-static_cast<int>((~(v - 1u)) & 0xFF));
  return static_cast<int16_t>(v & 0xFF);
}
double DecodeNineA(uint16_t v) {
  if (!(v & 0x200)) return (v & 0xFF) / 255.0 + ((v >> 8) & 1);
  uint16_t n = static_cast<uint16_t>(~(v - 1u));
  return (n & 0xFF) / 255.0 - ((n >> 8) & 1);
}
double DecodeNineB(uint16_t v) {
  if (v & 0x100) {
    uint16_t n = static_cast<uint16_t>(~(v - 1u));
    return -((n & 0xFF) / 255.0);
  }
  return (v & 0xFF) / 255.0;
}
// Truncation of a value kept inside the range of int.
int Trunc(double x) {
  if (!(x > -1e6)) return -1000000;
  if (x > 1e6) return 1000000;
  return static_cast<int>(x);
}
uint16_t EncodeFixed(double x) {
  int i = Trunc(x);
  if (i > 7) return 0x7FF;
  return static_cast<uint16_t>(((i & 7) << 8) | (Trunc((x - i) * 256) & 0xFF));
}
uint16_t EncodeNineA(double x) {
  if (x >= 0) {
    int i = Trunc(x);
    return static_cast<uint16_t>(((i & 1) << 8) | (Trunc((x - i) * 256) & 0xFF));
  }
  // The inverse of DecodeNineA's negative form: n = 0x100 | f stands for
  // f / 255 - 1 and is stored negated, so a value read back is itself
  // (values below -1 are held as -1).
  double t = x < -1 ? 0.0 : x + 1;
  uint32_t n = 0x100u | static_cast<uint32_t>(Trunc(t * 256) & 0xFF);
  return static_cast<uint16_t>(0u - n);
}
uint16_t EncodeNineB(double x) {
  bool negative = x < 0;
  uint32_t f = static_cast<uint32_t>(Trunc((negative ? -x : x) * 256) & 0xFF);
  if (!negative) return static_cast<uint16_t>(f);
  return static_cast<uint16_t>((0u - f) | 0x100);
}
}  // namespace

bool CZrMakerNote::ColourBalanceWritable() {
  if (m_store->GetValueSize(0x80097, 0) != 304) return false;
  uint8_t rec[304];
  IPlavexError* err = m_store->GetValue(0x80097, 265, 304, rec, 0);
  if (err) {
    err->Release();
    return false;
  }
  return std::memcmp(rec, "0100", 4) == 0 || std::memcmp(rec, "0102", 4) == 0;
}

IPlavexError* CZrMakerNote::ReadColourBalance() {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadEntryOffset(&type, &count, &offset, kSrc);
  if (err) return err;
  FixOffset(&offset);
  uint8_t f[264];
  if (!InsideStream(offset, 4)) return nullptr;
  if ((err = ReadBlockAt(offset, f, 4))) return err;
  uint8_t s[304] = {0};
  std::memcpy(s, f, 4);
  double levels[4] = {0, 0, 0, 0};
  if (std::memcmp(f, "0100", 4) == 0) {
    // The record is read only within the bytes the tag holds.
    if (count < 156 || !InsideStream(offset, 156)) return nullptr;
    if ((err = ReadBlockAt(offset, f, 156))) return err;
    s[4] = f[4]; s[5] = f[5]; s[6] = f[6]; s[7] = f[7]; s[8] = f[12];
    s[9] = f[18] & 0xF;
    uint16_t w20 = Get16(f + 20);
    s[10] = (w20 >> 8) & 0xF;
    s[11] = (w20 >> 4) & 0xF;
    s[12] = w20 & 0xF;
    std::memcpy(s + 16, f + 4, 4);
    uint16_t w8 = Get16(f + 8);
    std::memcpy(s + 20, &w8, 2);
    std::memcpy(s + 22, f + 10, 4);
    std::memcpy(s + 26, f + 14, 4);
    s[30] = f[18] >> 4;
    s[31] = f[18] & 0xF;
    s[35] = f[19];
    s[32] = (w20 >> 8) & 0xF;
    s[33] = (w20 >> 4) & 0xF;
    s[34] = w20 & 0xF;
    std::memcpy(s + 37, f + 22, 42);
    for (int i = 0; i < 4; ++i) {
      int16_t v = DecodeSigned9(Get16(f + 64 + 2 * i));
      std::memcpy(s + 80 + 2 * i, &v, 2);
    }
    for (int i = 0; i < 4; ++i) {
      double d = DecodeFixed(Get16(f + 72 + 2 * i));
      std::memcpy(s + 88 + 8 * i, &d, 8);
    }
    for (int i = 0; i < 9; ++i) {
      double d = DecodeNineA(Get16(f + 80 + 2 * i));
      std::memcpy(s + 120 + 8 * i, &d, 8);
    }
    for (int i = 0; i < 9; ++i) {
      double d = DecodeNineB(Get16(f + 98 + 2 * i));
      std::memcpy(s + 192 + 8 * i, &d, 8);
    }
    std::memcpy(s + 264, f + 116, 40);
    std::memcpy(&levels[0], s + 88, 8);
    std::memcpy(&levels[1], s + 96, 8);
  } else if (std::memcmp(f, "0102", 4) == 0) {
    if (count < 264 || !InsideStream(offset, 264)) return nullptr;
    if ((err = ReadBlockAt(offset, f, 264))) return err;
    std::memcpy(s + 16, f, 4);
    uint32_t w4 = Get32(f + 4);
    std::memcpy(s + 20, &w4, 4);
    for (int i = 0; i < 118; ++i) {
      uint16_t v = Get16(f + 8 + 2 * i);
      std::memcpy(s + 24 + 2 * i, &v, 2);
    }
    levels[0] = DecodeFixed(Get16(f + 10));
    levels[1] = DecodeFixed(Get16(f + 16));
    std::memcpy(s + 260, f + 244, 20);
    s[4] = f[244]; s[5] = f[245]; s[6] = f[246]; s[7] = f[247]; s[8] = f[253];
  } else {
    return nullptr;
  }
  if ((err = SetRecord(0x8000C, kZrTypeDoubles, levels, 32))) return err;
  return SetRecord(0x80097, 265, s, 304);
}

IPlavexError* CZrMakerNote::WriteColourBalance() {
  uint8_t s[304];
  IPlavexError* err = GetRecord(0x80097, 265, s, 304);
  if (err) return err;
  bool v100 = std::memcmp(s, "0100", 4) == 0;
  if (!v100 && std::memcmp(s, "0102", 4) != 0) return nullptr;
  double levels[4];
  bool haveLevels = false;
  if (m_store->GetValueSize(0x8000C, 0) >= 16) {
    uint32_t size = m_store->GetValueSize(0x8000C, 0);
    std::vector<double> all(size / 8 + 1);
    IPlavexError* lerr = m_store->GetValue(0x8000C, kZrTypeDoubles, size, all.data(), 0);
    if (lerr) {
      lerr->Release();
    } else {
      levels[0] = all[0];
      levels[1] = all[1];
      haveLevels = true;
    }
  }
  uint8_t f[264] = {0};
  uint32_t count;
  if (v100) {
    count = 156;
    if (haveLevels) {
      std::memcpy(s + 88, &levels[0], 8);
      std::memcpy(s + 96, &levels[1], 8);
    }
    std::memcpy(f, s, 4);
    std::memcpy(f + 4, s + 16, 4);
    uint16_t w8;
    std::memcpy(&w8, s + 20, 2);
    Put16(f + 8, w8);
    std::memcpy(f + 10, s + 22, 4);
    std::memcpy(f + 14, s + 26, 4);
    f[18] = static_cast<uint8_t>((s[30] << 4) | (s[31] & 0xF));
    f[19] = s[35];
    Put16(f + 20, static_cast<uint16_t>(((s[32] & 0xF) << 8) | ((s[33] & 0xF) << 4) | (s[34] & 0xF)));
    std::memcpy(f + 22, s + 37, 42);
    for (int i = 0; i < 4; ++i) {
      int16_t v;
      std::memcpy(&v, s + 80 + 2 * i, 2);
      Put16(f + 64 + 2 * i, static_cast<uint16_t>(v & 0x1FF));
    }
    for (int i = 0; i < 4; ++i) {
      double d;
      std::memcpy(&d, s + 88 + 8 * i, 8);
      Put16(f + 72 + 2 * i, EncodeFixed(d));
    }
    for (int i = 0; i < 9; ++i) {
      double d;
      std::memcpy(&d, s + 120 + 8 * i, 8);
      Put16(f + 80 + 2 * i, EncodeNineA(d));
    }
    for (int i = 0; i < 9; ++i) {
      double d;
      std::memcpy(&d, s + 192 + 8 * i, 8);
      Put16(f + 98 + 2 * i, EncodeNineB(d));
    }
    std::memcpy(f + 116, s + 264, 40);
  } else {
    count = 264;
    if (haveLevels) {
      uint16_t a = EncodeFixed(levels[0]), b = EncodeFixed(levels[1]);
      std::memcpy(s + 26, &a, 2);
      std::memcpy(s + 32, &b, 2);
    }
    std::memcpy(f, s, 4);
    uint32_t w4;
    std::memcpy(&w4, s + 20, 4);
    Put32(f + 4, w4);
    for (int i = 0; i < 118; ++i) {
      uint16_t v;
      std::memcpy(&v, s + 24 + 2 * i, 2);
      Put16(f + 8 + 2 * i, v);
    }
    std::memcpy(f + 244, s + 260, 20);
  }
  return WriteEntry(0x97, kUndefined, count, f);
}

IPlavexError* CZrMakerNote::ReadRawParams(CZrTiffImageRecord* record, uint32_t offset, uint32_t n) {
  if (!record) return Fail(zrerr::kBadArgument);
  if (!InsideStream(offset, n)) return Fail(zrerr::kBadDirectoryData);
  std::vector<uint8_t> bytes(n);
  IPlavexError* err = ReadBlockAt(offset, bytes.data(), n);
  if (err) return err;
  // Every field is taken only within the bytes the record holds.
  uint32_t pos = 0;
  auto take16 = [&](uint16_t* v) {
    if (pos + 2 > n) return false;
    *v = Get16(&bytes[pos]);
    pos += 2;
    return true;
  };
  uint16_t header = 0, predictors[4], m = 0, t = 0;
  if (n != 1178 && !take16(&header)) return nullptr;
  for (int i = 0; i < 4; ++i) {
    if (!take16(&predictors[i])) return nullptr;
  }
  if (!take16(&m)) return nullptr;
  std::vector<uint16_t> curve(m);
  for (uint32_t i = 0; i < m; ++i) {
    if (!take16(&curve[i])) return nullptr;
  }
  if (!take16(&t) || pos + t > n) return nullptr;
  ZrRawDecodeParams* params = new (std::nothrow) ZrRawDecodeParams();
  if (!params) return Fail(zrerr::kOutOfMemory);
  params->header = header;
  std::memcpy(params->predictors, predictors, sizeof predictors);
  if (!params->SetCurve(curve.data(), m) || !params->SetTableSpec(&bytes[pos], t)) {
    delete params;
    return Fail(zrerr::kOutOfMemory);
  }
  delete record->rawParams;
  record->rawParams = params;
  std::vector<uint8_t> stored(14 + 2 * static_cast<size_t>(m) + t);
  stored[0] = 'D';
  stored[1] = 16;
  std::memcpy(&stored[2], predictors, 8);
  std::memcpy(&stored[10], &m, 2);
  if (m) std::memcpy(&stored[12], curve.data(), 2 * static_cast<size_t>(m));
  std::memcpy(&stored[12 + 2 * m], &t, 2);
  if (t) std::memcpy(&stored[14 + 2 * m], &bytes[pos], t);
  return SetRecord(0x80096, kZrTypeBytes, stored.data(), static_cast<uint32_t>(stored.size()));
}

IPlavexError* CZrMakerNote::ReadRawParamTag(CZrTiffImageRecord* record) {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadEntryOffset(&type, &count, &offset, kSrc);
  if (err) return err;
  FixOffset(&offset);
  return ReadRawParams(record, offset, count);
}

IPlavexError* CZrMakerNote::ReadRawMode(CZrTiffImageRecord* record) {
  uint16_t type;
  uint32_t count;
  uint16_t v;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (!err) err = m_stream.ReadShort(&v);
  if (!err) err = m_stream.Seek(2, 1);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (record) record->rawMode = v;
  int32_t mode = v;
  return SetInts(0x80093, &mode, 1);
}

IPlavexError* CZrMakerNote::ReadToneCurve(CZrTiffImageRecord* record) {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadEntryOffset(&type, &count, &offset, kSrc);
  if (err) return err;
  if (type != kUndefined || (count != 2112 && count != 3290 && count != 4160)) return nullptr;
  FixOffset(&offset);
  uint32_t curveSize = count == 4160 ? 4160 : 2112;
  std::vector<uint8_t> curve(curveSize);
  if ((err = ReadBlockAt(offset, curve.data(), curveSize))) return err;
  if (count == 3290) {
    curve[0] = 'I';
    curve[1] = '_';
    if ((err = ReadRawParams(record, offset + 2112, 1178))) return err;
  }
  return SetRecord(0x8008C, 262, curve.data(), curveSize);
}

IPlavexError* CZrMakerNote::WriteToneCurve(CZrTiffImageRecord* record) {
  uint32_t size = m_store->GetValueSize(0x8008C, 0);
  std::vector<uint8_t> bytes(size + 2, 0);
  IPlavexError* err = m_store->GetValue(0x8008C, 262, size, bytes.data(), 0);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (record && record->rawParams && size >= 2) {
    bytes[0] = 'I';
    bytes[1] = '_';
  }
  return WriteEntry(0x8C, kUndefined, size, bytes.data());
}

IPlavexError* CZrMakerNote::WriteRawParams(CZrTiffImageRecord* record) {
  if (record && record->rawParams) {
    const ZrRawDecodeParams* p = record->rawParams;
    uint64_t needed = 14 + 2ull * p->curveLength + p->tableSpecLength;
    if (p->curveLength > 0xFFFF || p->tableSpecLength > 0xFFFF) return Fail(zrerr::kNotAvailable);
    uint32_t count = needed > 1412 ? static_cast<uint32_t>(needed) : 1412;
    std::vector<uint8_t> bytes(count, 0);
    bytes[0] = 'D';
    bytes[1] = 16;
    for (int i = 0; i < 4; ++i) Put16(&bytes[2 + 2 * i], p->predictors[i]);
    Put16(&bytes[10], static_cast<uint16_t>(p->curveLength));
    for (uint32_t i = 0; i < p->curveLength; ++i) Put16(&bytes[12 + 2 * i], p->curve[i]);
    uint32_t at = 12 + 2 * p->curveLength;
    Put16(&bytes[at], static_cast<uint16_t>(p->tableSpecLength));
    if (p->tableSpecLength) std::memcpy(&bytes[at + 2], p->tableSpec, p->tableSpecLength);
    return WriteEntry(0x96, kUndefined, count, bytes.data());
  }
  if (record && record->rawParamRecord) {
    return WriteEntry(0x96, kUndefined, record->rawParamRecordLength, record->rawParamRecord);
  }
  return WriteBytesKey(0x80096, 0x96, false);
}

IPlavexError* CZrMakerNote::ReadImageSample() {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (err) return err;
  if (type != kUndefined || count < 8) return SkipValueField();
  if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(kSrc, err);
  FixOffset(&offset);
  uint32_t head[2];
  if (!InsideStream(offset, count)) return nullptr;
  if ((err = ReadLongsAt(offset, head, 2))) return PLAVEX_ADD(kSrc, err);
  uint32_t position = head[0], length = head[1];
  if (length != count - 8) return nullptr;
  std::vector<uint8_t> stored(length), actual(length);
  if (length && (err = ReadBlockAt(offset + 8, stored.data(), length))) return err;
  int32_t verdict[2] = {0, 100};
  if (InsideStream(position, length)) {
    IPlavexError* rerr = ReadAt(position, actual.data(), length);
    if (rerr) {
      rerr->Release();
    } else if (length == 0 || std::memcmp(stored.data(), actual.data(), length) == 0) {
      verdict[0] = 100;
    }
  }
  return SetRecord(0x80E04, 269, verdict, 8);
}

IPlavexError* CZrMakerNote::ReadImageCheck() {
  uint16_t type;
  uint32_t count, value;
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (!err) err = m_stream.ReadLong(&value);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (type != kLong || count != 1) return nullptr;
  uint32_t rec[2] = {value, 0};
  return SetRecord(0x800A2, 268, rec, 8);
}

IPlavexError* CZrMakerNote::WriteImageSample(CZrTiffImageRecord* record) {
  uint8_t entry[12];
  Put16(entry, 0xA1);
  Put16(entry + 2, kUndefined);
  Put32(entry + 4, 56);
  Put32(entry + 8, 0);
  if (record) record->sampleFieldPosition = m_stream.GetPosition() + 8;
  return PLAVEX_ADD(kSrc, WriteEntryBytes(entry));
}

IPlavexError* CZrMakerNote::WriteImageCheck() {
  uint8_t rec[8] = {0};
  uint32_t position = m_stream.GetPosition() + 8;
  std::memcpy(rec, &position, 4);
  rec[4] = m_stream.GetSwap();
  rec[5] = newImage;
  const uint32_t zero = 0;
  IPlavexError* err = WriteEntry(0xA2, kLong, 1, &zero);
  if (err) return err;
  return SetRecord(0x800A2, 268, rec, 8);
}
