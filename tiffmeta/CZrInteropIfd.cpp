/*
 * Reads and writes the small directory that holds tag 1 and tag 2, keeping other tags in store
 * directory 10 so that they survive a rewrite. Init must come before Read or Write, since it binds
 * the store and the stream. Write counts its entries first, because the place for out-of-line
 * values depends on that count, and then emits the tags in ascending order.
 */
#include "tiffmeta/CZrInteropIfd.h"

#include <memory>
#include <vector>

#include "filelib/core/CZrImageInfo.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kTiffDirectories;
}  // namespace

void CZrInteropIfd::Init(uint32_t kind, CZrImageInfo* store, IZrByteStream* stream, uint8_t swap) {
  fileKind = kind;
  CZrIfd::Init(store, stream, swap);
}

IPlavexError* CZrInteropIfd::Read() {
  if (directoryOffset == 0) return nullptr;
  uint16_t count;
  IPlavexError* err = OpenDirectory(directoryOffset, &count, kSrc);
  if (err) return err;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t tag;
    if ((err = m_stream.ReadShort(&tag))) return PLAVEX_ADD(kSrc, err);
    if (tag == 1) {
      err = ReadKey(1, 2);
    } else if (tag == 2) {
      err = ReadKey(2, 1);
    } else {
      err = ReadUnknown(tag, 10);
    }
    // The error passes through TolerateEntryForm first, so what it lets through does not end the
    // loop.
    err = TolerateEntryForm(err);
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  return nullptr;
}

IPlavexError* CZrInteropIfd::Write() {
  if (!m_store || fileKind != 32) return nullptr;
  uint32_t p;
  IPlavexError* err = PointHere(directoryOffset, 0, &p);
  if (err) return PLAVEX_ADD(kSrc, err);
  ZrInfoKeyType* keys = nullptr;
  uint32_t unknownCount = 0;
  if ((err = ListDirectory(10, &keys, &unknownCount))) return PLAVEX_ADD(kSrc, err);
  std::unique_ptr<ZrInfoKeyType[]> holder(keys);
  // Tag 1 is counted here and written below under this same flag, so count and entries agree.
  const bool index = defaultIndex || m_store->HasKey(1, 0);
  uint32_t count = (index ? 2 : 1) + unknownCount;
  uint16_t count16 = static_cast<uint16_t>(count);
  if ((err = WriteEntryCount(count16))) return PLAVEX_ADD(kSrc, err);
  // Out-of-line values start after the count, the entries and the 4-byte link: with p = 1000 and 2
  // entries, at 1030.
  m_nextOffset = p + 2 + 12 * count + 4;
  uint32_t next = 0;
  for (uint32_t tag = 1; tag <= 2 && !err; ++tag) {
    while (!err && next < unknownCount && keys[next].key < tag) err = WriteUnknown(keys[next++].key, 10);
    if (!err && (tag == 2 || index)) err = tag == 1 ? WriteIndex() : WriteVersion();
  }
  while (!err && next < unknownCount) err = WriteUnknown(keys[next++].key, 10);
  return PLAVEX_ADD(kSrc, FinishDirectory(err));
}

IPlavexError* CZrInteropIfd::WriteIndex() {
  // The size 4 takes in the terminating null of "R98"; the "0100" of WriteVersion fills its 4
  // bytes without one.
  if (!m_store->HasKey(1, 0)) return WriteEntry(1, kAscii, 4, "R98");
  return WriteKey(1, kAscii);
}

IPlavexError* CZrInteropIfd::WriteVersion() {
  if (!m_store->HasKey(2, 0)) return WriteEntry(2, kUndefined, 4, "0100");
  return WriteKey(2, kUndefined);
}
