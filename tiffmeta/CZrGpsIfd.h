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
};

// TIFF type of GPS key 0x30000 + N, 0 for any other key.
uint16_t GpsTagType(uint32_t key);
