// The small image directory of the maker note's preview image (tag 0x11):
// read into an image record and written back; offsets are relocated like the
// maker note's, and its byte order is guessed from the entry count.
#pragma once
#include <cstdint>

#include "tiffmeta/CZrIfd.h"

class CZrTiffImageRecord;

class CZrPreviewIfd : public CZrIfd {
 public:
  ~CZrPreviewIfd() override;
  void FixOffset(uint32_t* offset) override;
  void Init(uint32_t fileKind, CZrImageInfo* store, IZrByteStream* stream, uint8_t swap);
  IPlavexError* Read(CZrTiffImageRecord* record);
  IPlavexError* Write(CZrTiffImageRecord* record);
  IPlavexError* ReadStripTable(uint32_t tag, CZrTiffImageRecord* record);
  IPlavexError* WriteUnknownBefore(uint32_t tag);
  IPlavexError* WriteEntryInOrder(uint32_t tag, uint16_t type, uint32_t count, const void* values);

  uint32_t directoryOffset = 0;
  uint32_t delta = 0;
  uint32_t anchor = 0;
  uint32_t baseOffset = 0;
  uint32_t pending = 1;
  uint32_t unhandledDirectory = 4;
  uint32_t unhandledCount = 0;
  uint32_t nextUnhandled = 0;
  ZrInfoKeyType* unhandledKeys = nullptr;
  uint32_t fileKind = 0;
};
