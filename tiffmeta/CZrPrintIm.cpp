/*
 * Converts between a PrintIM block and a flat 148-byte store value. One table drives both
 * directions: it says where each known tag lies in the value and, for tags with several numbers,
 * where these go in the written block. Single values travel as four raw bytes, while lists of
 * numbers are converted between file and machine byte order. blockPosition must be set before
 * reading.
 */
#include "tiffmeta/CZrPrintIm.h"

#include <cstring>

#include "filelib/core/CZrImageInfo.h"
#include "tiffmeta/ZrTiffCodes.h"
#include "framework/base/ZrErrorCodes.h"
#include "framework/base/ZrSourceIds.h"

using namespace zrtiff;

namespace {
const long kSrc = zrsrc::kPrintIm;

struct PrintImTag {
  uint16_t tag;
  uint32_t dataOffset;
  uint32_t values;  // 0: 4 bytes as stored; else u32 values out of line
  uint32_t blockOffset;  // where the written block holds the values
};
// Each dataOffset follows from the row before: tag 3 starts at 8 and has 18 values of 4 bytes, so
// tag 7 starts at 80. In the block, 16 header bytes and 13 entries of 6 end at 94, and the lists
// follow at 94, 166 and 190, ending at 202.
const PrintImTag kTags[13] = {
    {1, 0, 0, 0},      {2, 4, 0, 0},      {3, 8, 18, 94},    {7, 80, 0, 0},
    {8, 84, 0, 0},     {9, 88, 0, 0},     {10, 92, 0, 0},    {11, 96, 6, 166},
    {12, 120, 0, 0},   {13, 124, 0, 0},   {14, 128, 3, 190}, {256, 140, 0, 0},
    {257, 144, 0, 0},
};
const char kSignature[8] = {'P', 'r', 'i', 'n', 't', 'I', 'M', 0};

// Without swap the low byte comes first: 0x0102 is stored as 02 01, with swap as 01 02.
void PutU16(uint8_t* p, uint16_t v, uint8_t swap) {
  p[swap ? 1 : 0] = static_cast<uint8_t>(v);
  p[swap ? 0 : 1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v, uint8_t swap) {
  for (int i = 0; i < 4; ++i) p[swap ? 3 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

IPlavexError* CZrPrintIm::Read() {
  if (blockPosition == 0 || !m_store) return nullptr;
  uint8_t header[16];
  IPlavexError* err = m_stream.SeekTo(blockPosition);
  if (!err) err = m_stream.ReadBytes(header, 16);
  if (err) return PLAVEX_ADD(kSrc, err);
  // A block with another signature is ignored without an error, and nothing is stored.
  if (std::memcmp(header, kSignature, 8) != 0) return nullptr;
  // The entry count is little-endian whatever the file's byte order.
  uint32_t count = header[14] | (header[15] << 8);
  if (!InsideStream(blockPosition, 16 + 6ull * count)) {
    return PLAVEX_NEW(kSrc, 0, zrerr::kBadDirectoryData);
  }
  // Known tags missing from the block stay zero in the stored value.
  uint8_t data[kDataSize] = {0};
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t tag;
    if ((err = m_stream.ReadShort(&tag))) return PLAVEX_ADD(kSrc, err);
    const PrintImTag* t = nullptr;
    for (const PrintImTag& k : kTags) {
      if (k.tag == tag) t = &k;
    }
    if (!t) {
      // Steps over the value so that the next entry is read from its start.
      err = m_stream.Seek(4, 1);
    } else if (t->values == 0) {
      err = m_stream.ReadBytes(data + t->dataOffset, 4);
    } else {
      uint32_t offset;
      if ((err = m_stream.ReadLong(&offset))) return PLAVEX_ADD(kSrc, err);
      // Offsets count from the start of the block. The sum is made in 64 bits so that a large
      // offset is refused instead of wrapping round.
      uint64_t at = static_cast<uint64_t>(blockPosition) + offset;
      if (at > 0xFFFFFFFFu) return PLAVEX_NEW(kSrc, 0, zrerr::kBadDirectoryData);
      // Holds the longest list in kTags, the 18 values of tag 3; a longer row there needs a larger
      // array.
      uint32_t values[18];
      if ((err = ReadLongsAt(static_cast<uint32_t>(at), values, t->values))) {
        return PLAVEX_ADD(kSrc, err);
      }
      std::memcpy(data + t->dataOffset, values, 4 * t->values);
    }
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  if ((err = m_store->DeclareKey(kZrKeyPrintIm))) return PLAVEX_ADD(kSrc, err);
  ZrInfoBlockRequest req = {kZrReqWholeBlock, kDataSize, data};
  return PLAVEX_ADD(kSrc, m_store->SetValue(kZrKeyPrintIm, kZrTypePrintIm, sizeof req, &req, 0));
}

IPlavexError* CZrPrintIm::Write(CZrByteBuffer* out, uint32_t* size) {
  uint8_t data[kDataSize] = {0};
  ZrInfoBlockRequest req = {kZrReqWholeBlock, kDataSize, data};
  IPlavexError* err = m_store->GetValue(kZrKeyPrintIm, kZrTypePrintIm, sizeof req, &req, 0);
  if (err) return PLAVEX_ADD(kSrc, err);
  uint8_t* block = out->Append(kBlockSize);
  if (!block) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  uint8_t swap = m_stream.GetSwap();
  std::memcpy(block, kSignature, 8);
  std::memcpy(block + 8, "0100", 4);
  block[12] = block[13] = 0;
  // Low byte first whatever swap says, to match how Read takes the count.
  block[14] = 13;
  block[15] = 0;
  for (int i = 0; i < 13; ++i) {
    const PrintImTag& t = kTags[i];
    uint8_t* e = block + 16 + 6 * i;
    PutU16(e, t.tag, swap);
    if (t.values == 0) {
      std::memcpy(e + 2, data + t.dataOffset, 4);
    } else {
      // Relative to the block's start, as Read expects, so the block can be placed anywhere.
      PutU32(e + 2, t.blockOffset, swap);
      for (uint32_t v = 0; v < t.values; ++v) {
        uint32_t value;
        std::memcpy(&value, data + t.dataOffset + 4 * v, 4);
        PutU32(block + t.blockOffset + 4 * v, value, swap);
      }
    }
  }
  if (size) *size = kBlockSize;
  return nullptr;
}
