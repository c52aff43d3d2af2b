// Bit-exact row copies for pixels of any size, packed pixels included
// (most significant bit first, as tile rows hold them).
#pragma once
#include <cstddef>
#include <cstdint>

class CPlavexBits {
 public:
  // Copies bits bits from src (starting srcBit bits in) to dst (starting
  // dstBit bits in); every other bit of dst keeps its value.
  static void Copy(uint8_t* dst, long long dstBit, const uint8_t* src, long long srcBit,
                   long long bits);
  // Reads and writes one pixel of bpp bits (1 to 128) at pixel index x of a
  // row; for packed pixels value[0] holds the pixel in its low bits.
  static void GetPixel(const uint8_t* row, long x, long bpp, uint8_t* value);
  static void SetPixel(uint8_t* row, long x, long bpp, const uint8_t* value);
};
