// The TRAV image records and blocks of the Lumevo process, encoded and
// decoded field by field.
#pragma once
#include <cstdint>

#include "framework/CQuiroChrono.h"
#include "plavex/Plavex.h"

namespace zrlmv {

struct ImageRecord {
  const IPlavexDataSource* image;
  uint32_t kind;
  long width;
  long height;
  long lastRow;
  uint32_t bits;
  bool rgb;
};

void EncodeRecord(uint8_t record[36], const ImageRecord& r, const CQuiroChrono* chrono);
ImageRecord DecodeRecord(const void* record);
// A block at p: record pointer, width, height, mode, rectangle (stored as
// right, left, top, bottom).
void EncodeBlock(uint8_t* p, const uint8_t* record, long width, long height, uint32_t mode, const PlavexRect& rect);
void StoreU32(uint8_t* p, uint32_t v);
void StoreU16(uint8_t* p, uint16_t v);
uint32_t LoadU32(const uint8_t* p);

}  // namespace zrlmv
