// The PrintIM block of maker-note tag 0xE00: read into one store value of
// its thirteen known tags, written back as a 202-byte block.
#pragma once
#include <cstdint>

#include "tiffmeta/CZrIfd.h"

class CZrPrintIm : public CZrIfd {
 public:
  enum : uint32_t { kDataSize = 148, kBlockSize = 202 };
  IPlavexError* Read();
  IPlavexError* Write(CZrByteBuffer* out, uint32_t* size);

  uint32_t blockPosition = 0;
};
