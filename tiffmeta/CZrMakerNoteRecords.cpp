// Binary maker-note records: sensitivity pair, flag bytes, ratios,
// rationals, the big-endian word block, lens data, the version-"0100"
// record, orientation, the image-information record and the PrintIM block.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "filelib/core/ZrImageInfoBlock.h"
#include "tiffmeta/CZrMakerNote.h"
#include "tiffmeta/CZrPrintIm.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "tiffmeta/ZrTiffValues.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kMakerNote;

const double kIndexTable[40] = {0.0, 0.0, 0.0, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9,
                                1.0, 1.1, 1.3, 1.4, 1.6, 1.8, 2.0, 2.2, 2.5, 2.8,
                                3.2, 3.6, 4.0, 4.5, 5.0, 5.6, 6.3, 7.1, 8.0, 9.0,
                                10.0, 11.0, 13.0, 14.0, 16.0, 18.0, 20.0, 23.0, 25.0, 29.0};

uint16_t KeepCode(uint32_t c) {
  return (c == 1 || c == 3 || c == 4 || c == 6 || c == 7) ? static_cast<uint16_t>(c) : 0;
}
}  // namespace

IPlavexError* CZrMakerNote::ReadSensitivity(uint32_t key) {
  uint16_t type;
  uint32_t count;
  uint16_t v[2] = {0, 0};
  IPlavexError* err = ReadTypeCount(&type, &count);
  if (!err) err = m_stream.ReadShort(&v[0]);
  if (!err) err = m_stream.ReadShort(&v[1]);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (type != kShort) return nullptr;
  if (count == 1) {
    v[1] = v[0];
    v[0] = v[0] > 1600 ? 1 : 0;
  } else if (v[1] != 0) {
    v[0] = v[0] == 1 ? 1 : 0;
  } else if (v[0] == 0) {
    v[0] = 0x8009;
  }
  return SetRecord(key, 260, v, 4);
}

IPlavexError* CZrMakerNote::WriteSensitivity(uint32_t key) {
  uint16_t v[2];
  IPlavexError* err = GetRecord(key, 260, v, 4);
  if (err) return err;
  int32_t out[2] = {v[0], v[1]};
  if (v[0] == 0x8009) out[0] = out[1] = 0;
  return WriteEntry(key & 0xFFFF, kShort, 2, out);
}

IPlavexError* CZrMakerNote::ReadRatio(uint32_t key) {
  uint16_t type;
  uint32_t count;
  uint8_t b[4];
  IPlavexError* err = ReadEntryField(&type, &count, b, kSrc);
  if (err) return err;
  if (type != kUndefined || count > 4) return nullptr;
  int16_t rec[3] = {static_cast<int8_t>(b[0]), b[1], b[2]};
  return SetRecord(key, kZrTypeSRationalAdj, rec, 6);
}

IPlavexError* CZrMakerNote::WriteRatio(uint32_t key) {
  int16_t rec[3];
  IPlavexError* err = GetRecord(key, kZrTypeSRationalAdj, rec, 6);
  if (err) return err;
  uint8_t b[4] = {static_cast<uint8_t>(rec[0]), static_cast<uint8_t>(rec[1]),
                  static_cast<uint8_t>(rec[2]), 0};
  return WriteEntry(key & 0xFFFF, kUndefined, 4, b);
}

IPlavexError* CZrMakerNote::ReadWordBlock() {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadEntryOffset(&type, &count, &offset, kSrc);
  if (err) return err;
  FixOffset(&offset);
  if (count < 4) return nullptr;
  // Checked against the stream before the block is allocated.
  if (!InsideStream(offset, count)) return PLAVEX_NEW(kSrc, 0, zrerr::kBadDirectoryData);
  std::vector<uint8_t> block(count);
  if ((err = ReadBlockAt(offset, block.data(), count))) return err;
  // The levels are read only where the block holds them.
  if (count >= 300) {
    double levels[4] = {static_cast<int16_t>((block[296] << 8) | block[297]) / 128.0,
                        static_cast<int16_t>((block[298] << 8) | block[299]) / 128.0, 0.0, 0.0};
    if ((err = SetRecord(0x8000C, kZrTypeDoubles, levels, 32))) return err;
  }
  uint32_t n = count / 4;
  std::vector<int32_t> words(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* p = &block[4 * i];
    words[i] = static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) |
                                    (uint32_t(p[2]) << 8) | p[3]);
  }
  return SetInts(0x80014, words.data(), n);
}

IPlavexError* CZrMakerNote::WriteWordBlock() {
  uint32_t size = m_store->GetValueSize(0x80014, 0);
  std::vector<uint32_t> words(size / 4 + 1);
  IPlavexError* err = m_store->GetValue(0x80014, kZrTypeInts, size, words.data(), 0);
  if (err) return PLAVEX_ADD(kSrc, err);
  std::vector<uint8_t> bytes(size + 4);
  for (uint32_t i = 0; i < size / 4; ++i) {
    uint32_t v = words[i];
    bytes[4 * i] = static_cast<uint8_t>(v >> 24);
    bytes[4 * i + 1] = static_cast<uint8_t>(v >> 16);
    bytes[4 * i + 2] = static_cast<uint8_t>(v >> 8);
    bytes[4 * i + 3] = static_cast<uint8_t>(v);
  }
  return WriteEntry(0x14, kUndefined, size, bytes.data());
}

IPlavexError* CZrMakerNote::ReadFlagByte(uint16_t tag) {
  uint16_t type;
  uint32_t count;
  uint8_t field[4];
  IPlavexError* err = ReadEntryField(&type, &count, field, kSrc);
  if (err) return err;
  if (type != kByte || count != 1) return nullptr;
  uint8_t b = field[0];
  uint8_t rec[8] = {0};
  switch (tag) {
    case 0x83:
      rec[0] = (b & 1) ? 0 : 1;
      rec[1] = (!(b & 1) && std::memcmp(version, "0100", 4) != 0) ? 1 : 0;
      if (rec[1]) {
        rec[2] = (b >> 1) & 1;
        rec[3] = (b >> 2) & 1;
        rec[4] = (b >> 3) & 1;
      }
      return SetRecord(0x80083, 261, rec, 8);
    case 0x87: {
      for (int i = 0; i < 4; ++i) rec[i] = (b >> i) & 1;
      if ((err = SetRecord(0x80087, 257, rec, 8))) return err;
      if (!(b & 0x02) && !(b & 0x08)) {
        m_store->RemoveKey(0x80008, 0);
        m_store->RemoveKey(0x80009, 0);
        m_store->RemoveKey(0x80012, 0);
        return nullptr;
      }
      bool keep = false;
      if (m_store->HasKey(0x80009, 0)) {
        int32_t mode = 0;
        IPlavexError* merr = m_store->GetValue(0x80009, kZrTypeInts, 4, &mode, 0);
        if (merr) {
          merr->Release();
          keep = true;
        } else {
          keep = mode == 3 || mode == 4;
        }
      }
      if (!keep) m_store->RemoveKey(0x80012, 0);
      return nullptr;
    }
    case 0x89:
      for (int i = 0; i < 7; ++i) rec[i] = (b >> i) & 1;
      return SetRecord(0x80089, 259, rec, 8);
    default: {
      uint32_t r[2] = {static_cast<uint32_t>(b & 1), 0};
      return SetRecord(0x800A3, 267, r, 8);
    }
  }
}

IPlavexError* CZrMakerNote::WriteFlagByte(uint16_t tag) {
  uint8_t rec[8];
  uint32_t type = tag == 0x83 ? 261 : tag == 0x87 ? 257 : tag == 0x89 ? 259 : 267;
  IPlavexError* err = GetRecord(0x80000u + tag, type, rec, 8);
  if (err) return err;
  uint8_t b = 0;
  switch (tag) {
    case 0x83:
      if (rec[0] == 0) b |= 1;
      if (rec[1] && rec[2]) b |= 2;
      if (rec[3]) b |= 4;
      if (rec[4]) b |= 8;
      break;
    case 0x87:
      for (int i = 0; i < 4; ++i) b |= rec[i] == 1 ? (1 << i) : 0;
      break;
    case 0x89:
      for (int i = 0; i < 7; ++i) b |= rec[i] == 1 ? (1 << i) : 0;
      break;
    default: {
      uint32_t first;
      std::memcpy(&first, rec, 4);
      b = first ? 1 : 0;
      break;
    }
  }
  return WriteEntry(tag, kByte, 1, &b);
}

IPlavexError* CZrMakerNote::ReadRationalPairs(uint32_t n, uint32_t* pairs, bool* taken) {
  *taken = false;
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadEntryOffset(&type, &count, &offset, kSrc);
  if (err) return err;
  if (type != kRational || count != n) return nullptr;
  FixOffset(&offset);
  if (!InsideStream(offset, 8ull * n)) return nullptr;
  if ((err = ReadLongsAt(offset, pairs, 2 * n))) return PLAVEX_ADD(kSrc, err);
  *taken = true;
  return nullptr;
}

IPlavexError* CZrMakerNote::ReadFourRationals() {
  uint32_t pairs[8];
  bool taken;
  IPlavexError* err = ReadRationalPairs(4, pairs, &taken);
  if (err || !taken) return err;
  double values[4];
  for (int i = 0; i < 8; ++i) {
    if (pairs[i] == 0) return nullptr;
  }
  for (int i = 0; i < 4; ++i) values[i] = static_cast<double>(pairs[2 * i]) / pairs[2 * i + 1];
  return SetRecord(0x80084, 256, values, 32);
}

IPlavexError* CZrMakerNote::WriteFourRationals() {
  double values[4];
  IPlavexError* err = GetRecord(0x80084, 256, values, 32);
  if (err) return err;
  uint32_t pairs[8];
  DoubleToRational(values, pairs, 4);
  return WriteEntry(0x84, kRational, 4, pairs);
}

IPlavexError* CZrMakerNote::ReadOneRational() {
  uint32_t pair[2];
  bool taken;
  IPlavexError* err = ReadRationalPairs(1, pair, &taken);
  if (err || !taken) return err;
  double v = pair[1] ? static_cast<double>(pair[0]) / pair[1] : (pair[0] ? -1.0 : 0.0);
  return SetRecord(0x80085, kZrTypeDoubles, &v, 8);
}

IPlavexError* CZrMakerNote::WriteOneRational() {
  double v = 0;
  IPlavexError* err = GetRecord(0x80085, kZrTypeDoubles, &v, 8);
  if (err) return err;
  uint32_t pair[2] = {0, 0};
  if (v == -1.0) {
    pair[0] = 1;
  } else if (v != 0.0) {
    DoubleToRational(&v, pair, 1);
  }
  return WriteEntry(0x85, kRational, 1, pair);
}

IPlavexError* CZrMakerNote::ReadFourBytes() {
  uint16_t type;
  uint32_t count;
  uint8_t b[4];
  IPlavexError* err = ReadEntryField(&type, &count, b, kSrc);
  if (err) return err;
  if (type != kUndefined || count != 4) return nullptr;
  uint8_t rec[20] = {0};
  uint32_t v0 = b[0], v1 = b[1], five = 5;
  std::memcpy(rec, &v0, 4);
  std::memcpy(rec + 4, &v1, 4);
  std::memcpy(rec + 8, &five, 4);
  for (int i = 0; i < 5; ++i) rec[12 + i] = (b[2] >> i) & 1;
  return SetRecord(0x80088, 258, rec, 20);
}

IPlavexError* CZrMakerNote::WriteFourBytes() {
  uint8_t rec[20];
  IPlavexError* err = GetRecord(0x80088, 258, rec, 20);
  if (err) return err;
  uint8_t b[4] = {rec[0], rec[4], 0, 0};
  for (int i = 0; i < 5; ++i) b[2] |= rec[12 + i] == 1 ? (1 << i) : 0;
  return WriteEntry(0x88, kUndefined, 4, b);
}

IPlavexError* CZrMakerNote::ReadLensData() {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadEntryOffset(&type, &count, &offset, kSrc);
  if (err) return err;
  FixOffset(&offset);
  if (count > 31 || count == 0) return nullptr;
  uint8_t data[31];
  if ((err = ReadBlockAt(offset, data, count))) return err;
  uint8_t flags[8];
  if ((err = m_store->GetValue(0x80083, 261, 8, flags, 0))) return PLAVEX_ADD(kSrc, err);
  if (flags[0] != 1) return nullptr;
  return SetRecord(0x80098, 264, data, count);
}

IPlavexError* CZrMakerNote::WriteBytesKey(uint32_t key, uint16_t tag, bool evenPad) {
  uint32_t size = m_store->GetValueSize(key, 0);
  uint32_t type = m_store->GetValueType(key, 0);
  std::vector<uint8_t> bytes(size + 2, 0);
  IPlavexError* err = m_store->GetValue(key, type, size, bytes.data(), 0);
  if (err) return PLAVEX_ADD(kSrc, err);
  uint32_t count = evenPad ? size + (size & 1) : size;
  return WriteEntry(tag, kUndefined, count, bytes.data());
}

bool CZrMakerNote::VersionRecordWritable() {
  if (m_store->GetValueSize(0x800A8, 0) != 56) return false;
  uint8_t rec[56];
  IPlavexError* err = m_store->GetValue(0x800A8, 271, 56, rec, 0);
  if (err) {
    err->Release();
    return false;
  }
  return std::memcmp(rec, "0100", 4) == 0;
}

IPlavexError* CZrMakerNote::ReadVersionRecord() {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadEntryOffset(&type, &count, &offset, kSrc);
  if (err) return err;
  if (type != kUndefined) return nullptr;
  FixOffset(&offset);
  if (count < 20 || !InsideStream(offset, 20)) return nullptr;
  uint8_t f[20];
  if ((err = ReadBlockAt(offset, f, 20))) return err;
  if (f[4] == 0 || std::memcmp(f, "0100", 4) != 0) return nullptr;
  uint8_t s[56] = {0};
  std::memcpy(s, f, 4);
  std::memcpy(s + 8, f + 5, 3);
  for (int bit = 0; bit < 6; ++bit) s[16 - bit] = (f[8] >> bit) & 1;
  s[17] = (f[9] >> 7) & 1;
  uint16_t low = f[9] & 0xF;
  std::memcpy(s + 18, &low, 2);
  std::memcpy(s + 20, f + 10, 4);
  s[24] = f[14];
  uint32_t index = f[14] & 0x7F;
  double value = index < 40 ? kIndexTable[index] : 0.0;
  std::memcpy(s + 32, &value, 8);
  uint16_t codes[3] = {KeepCode(f[15] & 0xF), KeepCode(f[16] >> 4), KeepCode(f[16] & 0xF)};
  std::memcpy(s + 40, codes, 6);
  std::memcpy(s + 46, f + 17, 3);
  return SetRecord(0x800A8, 271, s, 56);
}

IPlavexError* CZrMakerNote::WriteVersionRecord() {
  uint8_t s[56];
  IPlavexError* err = GetRecord(0x800A8, 271, s, 56);
  if (err) return err;
  if (std::memcmp(s, "0100", 4) != 0) return nullptr;
  uint8_t f[20] = {0};
  std::memcpy(f, s, 4);
  f[4] = 1;
  std::memcpy(f + 5, s + 8, 3);
  for (int bit = 0; bit < 6; ++bit) f[8] |= s[16 - bit] == 1 ? (1 << bit) : 0;
  uint16_t low;
  std::memcpy(&low, s + 18, 2);
  // The low bits stand in the u16 at store bytes 18 and 19 (host order).
  f[9] = static_cast<uint8_t>((low & 0x7F) | (s[17] == 1 ? 0x80 : 0));
  std::memcpy(f + 10, s + 20, 5);
  uint16_t codes[3];
  std::memcpy(codes, s + 40, 6);
  f[15] = static_cast<uint8_t>(codes[0] & 0xF);
  f[16] = static_cast<uint8_t>((codes[1] << 4) | (codes[2] & 0xF));
  std::memcpy(f + 17, s + 46, 3);
  return WriteEntry(0xA8, kUndefined, 20, f);
}

IPlavexError* CZrMakerNote::ReadOrientation() {
  uint16_t code = 0;
  IPlavexError* err = ReadShortValues(&code, 1);
  if (err) return err;
  uint8_t mirror;
  double angle;
  OrientationToTransform(code, &mirror, &angle);
  int32_t m = mirror;
  if ((err = SetInts(0x80E07, &m, 1))) return err;
  return SetRecord(0x80E06, kZrTypeDoubles, &angle, 8);
}

IPlavexError* CZrMakerNote::WriteOrientation() {
  int32_t mirror = 0;
  double angle = 0.0;
  IPlavexError* err;
  if (m_store->HasKey(0x80E07, 0) && (err = m_store->GetValue(0x80E07, kZrTypeInts, 4, &mirror, 0))) {
    return PLAVEX_ADD(kSrc, err);
  }
  if (m_store->HasKey(0x80E06, 0) && (err = m_store->GetValue(0x80E06, kZrTypeDoubles, 8, &angle, 0))) {
    return PLAVEX_ADD(kSrc, err);
  }
  uint32_t code;
  TransformToOrientation(mirror != 0, angle, &code);
  int32_t value = static_cast<int32_t>(code);
  return WriteEntry(0xE08, kShort, 1, &value);
}

IPlavexError* CZrMakerNote::ReadImageInfoRecord() {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadEntryOffset(&type, &count, &offset, kSrc);
  if (err) return err;
  if (type != kUndefined) return nullptr;
  FixOffset(&offset);
  if (count < 15) return nullptr;
  if (!InsideStream(offset, count)) return PLAVEX_NEW(kSrc, 0, zrerr::kBadDirectoryData);
  std::vector<uint8_t> bytes(count);
  if ((err = ReadBlockAt(offset, bytes.data(), count))) return err;
  ZrImageInfoBlock rec = {};
  rec.dataLength = Get32(&bytes[0]);
  rec.firstWord = Get16(&bytes[4]);
  std::memcpy(rec.fiveBytes, &bytes[6], 5);
  rec.secondWord = Get16(&bytes[11]);
  rec.thirdWord = Get16(&bytes[13]);
  // The data is taken only within the bytes the tag holds.
  if (rec.dataLength == 0 || rec.dataLength > count - 15) return nullptr;
  rec.data = &bytes[15];
  return SetRecord(kZrKeyImageInfoBlock, kZrTypeImageInfoBlock, &rec, sizeof rec);
}

IPlavexError* CZrMakerNote::WriteImageInfoRecord() {
  ZrImageInfoBlock rec = {};
  IPlavexError* err = m_store->GetValue(kZrKeyImageInfoBlock, kZrTypeImageInfoBlock, sizeof rec, &rec, 0);
  if (err) return PLAVEX_ADD(kSrc, err);
  uint32_t length = rec.dataLength;
  std::vector<uint8_t> bytes(15 + static_cast<size_t>(length) + 1, 0);
  rec.data = &bytes[15];
  if (length && (err = m_store->GetValue(kZrKeyImageInfoBlock, kZrTypeImageInfoBlock, sizeof rec, &rec, 0))) {
    return PLAVEX_ADD(kSrc, err);
  }
  Put32(&bytes[0], length);
  Put16(&bytes[4], rec.firstWord);
  std::memcpy(&bytes[6], rec.fiveBytes, 5);
  Put16(&bytes[11], rec.secondWord);
  Put16(&bytes[13], rec.thirdWord);
  uint32_t count = 15 + length;
  count += count & 1;
  return WriteEntry(0xE0A, kUndefined, count, bytes.data());
}

IPlavexError* CZrMakerNote::ReadPrintIm() {
  uint16_t type;
  uint32_t count, offset;
  IPlavexError* err = ReadEntryOffset(&type, &count, &offset, kSrc);
  if (err) return err;
  FixOffset(&offset);
  if (type != kUndefined || count < 16 || !InsideStream(offset, count)) return nullptr;
  uint32_t back = m_stream.GetPosition();
  CZrPrintIm printIm;
  printIm.Init(m_store, m_stream.GetStream(), m_stream.GetSwap());
  printIm.blockPosition = offset;
  err = printIm.Read();
  IPlavexError* serr = m_stream.SeekTo(back);
  if (err) {
    if (serr) serr->Release();
    return PLAVEX_ADD(kSrc, err);
  }
  return PLAVEX_ADD(kSrc, serr);
}

IPlavexError* CZrMakerNote::WritePrintIm() {
  CZrPrintIm printIm;
  printIm.Init(m_store, m_stream.GetStream(), m_stream.GetSwap());
  uint32_t size = 0;
  uint32_t offset = m_nextOffset;
  IPlavexError* err = printIm.Write(&m_outOfLine, &size);
  if (err) return PLAVEX_ADD(kSrc, err);
  m_nextOffset += size;
  uint8_t entry[12];
  Put16(entry, 0xE00);
  Put16(entry + 2, kUndefined);
  Put32(entry + 4, size);
  Put32(entry + 8, offset);
  return PLAVEX_ADD(kSrc, WriteEntryBytes(entry));
}

IPlavexError* CZrMakerNote::WriteOpaqueTag() { return WriteBytesKey(37500, 0xE03, true); }
