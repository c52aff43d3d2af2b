// The film-scanner settings directory that the maker note points to with its
// tag 0xE10; offsets inside the maker note are relocated.
#pragma once
#include <cstdint>

#include "tiffmeta/CZrIfd.h"

class CZrScannerIfd : public CZrIfd {
 public:
  void FixOffset(uint32_t* offset) override;
  IPlavexError* Read();
  IPlavexError* Write();
  IPlavexError* ReadFilmType();
  IPlavexError* WriteFilmType();
  IPlavexError* ReadRecord(uint32_t key);
  IPlavexError* WriteRecord(uint32_t key);

  uint32_t directoryOffset = 0;
  uint32_t anchor = 0;  // reading: relocation anchor; writing: output base
  uint32_t baseOffset = 0;
  uint32_t delta = 0;
  uint32_t pending = 1;
};
