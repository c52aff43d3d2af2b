// The parameter block of commands 81 and 82 (32-bit words) and the host
// value types of property values.
#pragma once
#include <cstdint>

enum ZrflPropertyWord : int {
  kPropWordId = 2,      // in: property id (command 82); out: count (command 81)
  kPropWordType = 3,    // out: host value type; in: id array (command 81)
  kPropWordValue = 4,   // in/out: the value when it takes at most 4 bytes
  kPropWordSize = 5,    // in: the caller's buffer size; out: the value's size
  kPropWordBuffer = 6,  // in: the caller's buffer, or null to ask for type and size
};

enum ZrflValueType : int32_t {
  kZrflValueBytes = 0x1,
  kZrflValueText = 0x2,
  kZrflValueInt = 0x4,
  kZrflValueDouble = 0x8,
  kZrflValueShort = 0x9,
  kZrflValueFlag = 0x1001,
  kZrflValueDate = 0x1002,
  kZrflValueLensRange = 0x8002,
  kZrflValueToneCurve = 0x8003,
  kZrflValueGpsCoordinate = 0x8004,
  kZrflValueGpsTime = 0x8005,
  kZrflValueLensType = 0x8006,
  kZrflValueFourDoubles = 0x8009,
  kZrflValueWhiteBalance = 0x800A,
};
