/*
 * Translates between C++ values and the byte layout TRAV uses for image records and blocks. Every
 * field goes through the little-endian helpers at its own offset, so struct padding, alignment and
 * host byte order play no part. Records and blocks hold addresses, not copies, so what they point
 * to must outlive their use.
 */
#include "devfilters/lumevo/LumevoTravRecords.h"

#include <cstring>

#include "trav/TRAV.h"

namespace zrlmv {

void StoreU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t LoadU32(const uint8_t* p) {
  // Each byte is widened to unsigned before shifting; a top byte of 0x80 or more would otherwise
  // overflow a signed int.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void EncodeRecord(uint8_t record[36], const ImageRecord& r, const CQuiroChrono* chrono) {
  // Clearing first leaves zeros in any bytes that no field below covers.
  std::memset(record, 0, trav::kRecordSize);
  StoreU32(record + trav::kRecImage, ZrPtrToWord(r.image));
  StoreU32(record + trav::kRecSecondImage, 0);
  StoreU32(record + trav::kRecChrono, ZrPtrToWord(chrono));
  StoreU32(record + trav::kRecKind, r.kind);
  StoreU32(record + trav::kRecWidth, static_cast<uint32_t>(r.width));
  StoreU32(record + trav::kRecHeight, static_cast<uint32_t>(r.height));
  StoreU32(record + trav::kRecLastRow, static_cast<uint32_t>(r.lastRow));
  StoreU32(record + trav::kRecBits, r.bits);
  record[trav::kRecRgb] = r.rgb ? 1 : 0;
}

ImageRecord DecodeRecord(const void* record) {
  const uint8_t* p = static_cast<const uint8_t*>(record);
  ImageRecord r;
  r.image = ZrWordToPtr<const IPlavexDataSource>(LoadU32(p + trav::kRecImage));
  r.kind = LoadU32(p + trav::kRecKind);
  // The signed 32-bit step restores negative values where long is wider: -1 is stored as
  // 0xFFFFFFFF and would otherwise read back as 4294967295.
  r.width = static_cast<int32_t>(LoadU32(p + trav::kRecWidth));
  r.height = static_cast<int32_t>(LoadU32(p + trav::kRecHeight));
  r.lastRow = static_cast<int32_t>(LoadU32(p + trav::kRecLastRow));
  r.bits = LoadU32(p + trav::kRecBits);
  r.rgb = p[trav::kRecRgb] != 0;
  return r;
}

void EncodeBlock(uint8_t* p, const uint8_t* record, long width, long height, uint32_t mode, const PlavexRect& rect) {
  // Stores the address of the encoded record, so later changes to that record show through the
  // block.
  StoreU32(p + trav::kBlkRecord, ZrPtrToWord(record));
  StoreU32(p + trav::kBlkWidth, static_cast<uint32_t>(width));
  StoreU32(p + trav::kBlkHeight, static_cast<uint32_t>(height));
  StoreU32(p + trav::kBlkMode, mode);
  StoreU32(p + trav::kBlkRight, static_cast<uint32_t>(rect.right));
  StoreU32(p + trav::kBlkLeft, static_cast<uint32_t>(rect.left));
  StoreU32(p + trav::kBlkTop, static_cast<uint32_t>(rect.top));
  StoreU32(p + trav::kBlkBottom, static_cast<uint32_t>(rect.bottom));
}

}  // namespace zrlmv
