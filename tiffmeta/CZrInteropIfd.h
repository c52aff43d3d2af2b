// The interoperability directory: index and version.
#pragma once
#include <cstdint>

#include "tiffmeta/CZrIfd.h"

class CZrInteropIfd : public CZrIfd {
 public:
  void Init(uint32_t fileKind, CZrImageInfo* store, IZrByteStream* stream, uint8_t swap);
  IPlavexError* Read();
  // Only for file kind 32.
  IPlavexError* Write();
  IPlavexError* WriteIndex();
  IPlavexError* WriteVersion();

  uint32_t fileKind = 0x800000;
  uint32_t directoryOffset = 0;
  // Whether the index "R98" (a DCF file in sRGB) is written where the store
  // has none; the writer clears it for a block that does not say sRGB.
  bool defaultIndex = true;
};
