// A sub-directory (SubIFDs, tag 330) of a raw file as the writer writes it:
// the mosaic main image, or a second mosaic image, with its strips and
// colour-filter pattern.
#pragma once
#include <cstdint>

#include "tiffmeta/CZrIfd.h"

class CZrTiffImageRecord;

class CZrSubIfd : public CZrIfd {
 public:
  CZrSubIfd() = default;
  ~CZrSubIfd() override;

  void Init(CZrImageInfo* store, IZrByteStream* stream, uint8_t swap) { CZrIfd::Init(store, stream, swap); }
  // Writes the directory of record at the stream position and its offset at
  // the patch position; nothing when the patch position is 0. The keys of
  // store directory storeDirectory are written among the entries.
  IPlavexError* Write(CZrTiffImageRecord* record, uint32_t storeDirectory);
  IPlavexError* WriteUnknownBefore(uint32_t tag);
  IPlavexError* WriteEntryInOrder(uint32_t tag, uint16_t type, uint32_t count, const void* values);

  uint32_t patchPosition = 0;
  uint32_t unhandledDirectory = 0;
  uint32_t unhandledCount = 0;
  uint32_t nextUnhandled = 0;
  ZrInfoKeyType* unhandledKeys = nullptr;
};
