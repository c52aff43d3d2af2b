// The GPS directory: tag N is store key 0x30000 + N; references become codes
// 0 N, 1 S, 2 E, 3 W; coordinates are kept as degrees, minutes, seconds.
#pragma once
#include <cstdint>

#include "tiffmeta/CZrIfd.h"

class CZrGpsIfd : public CZrIfd {
 public:
  IPlavexError* Read();
  IPlavexError* Write();
  uint32_t CountKeys() const;
  IPlavexError* ReadRef(uint32_t key);
  IPlavexError* WriteRef(uint32_t key);
  IPlavexError* ReadCoordinate(uint32_t key);

  uint32_t directoryOffset = 0;

 private:
  // A coordinate entry of type ASCII with count bytes, the stream at its
  // value field: converted where the text has one reading only.
  IPlavexError* ReadCoordinateText(uint32_t key, uint32_t count);
  // Reads the entry at position entry (just past its tag) again into store
  // directory 6, its value as it stands, and removes its key from directory 0.
  IPlavexError* KeepAsRead(uint32_t tag, uint32_t entry);
  // Whether the kept entry of a known tag is superseded by a value of its key.
  bool Superseded(uint32_t tag) const;
};

// TIFF type of GPS key 0x30000 + N, 0 for any other key.
uint16_t GpsTagType(uint32_t key);
