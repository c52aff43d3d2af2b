/*
 * Bit positions count from a byte's most significant end; byte-aligned runs and pixels of 8 bits
 * or more go through memcpy, the rest through shifts and masks.
 */
#include "CPlavexBits.h"

#include <cstring>

void CPlavexBits::Copy(uint8_t* dst, long long dstBit, const uint8_t* src, long long srcBit,
                       long long bits) {
  if (bits <= 0) return;
  dst += dstBit / 8;
  src += srcBit / 8;
  int d = (int)(dstBit % 8), s = (int)(srcBit % 8);
  if (d == 0 && s == 0) {
    size_t whole = (size_t)(bits / 8);
    std::memcpy(dst, src, whole);
    int rest = (int)(bits % 8);
    if (rest) {
      // With rest 3, 0xFF00 >> 3 is 0x1FE0, whose low byte 0xE0 selects the three leading bits.
      uint8_t mask = (uint8_t)(0xFF00 >> rest);
      dst[whole] = (uint8_t)((dst[whole] & ~mask) | (src[whole] & mask));
    }
    return;
  }
  // Unaligned packed runs: bit by bit, most significant first.
  for (long long i = 0; i < bits; ++i) {
    long long sb = s + i, db = d + i;
    int v = (src[sb / 8] >> (7 - (int)(sb % 8))) & 1;
    uint8_t m = (uint8_t)(0x80 >> (int)(db % 8));
    if (v)
      dst[db / 8] |= m;
    else
      dst[db / 8] &= (uint8_t)~m;
  }
}

void CPlavexBits::GetPixel(const uint8_t* row, long x, long bpp, uint8_t* value) {
  if (bpp >= 8) {
    std::memcpy(value, row + (size_t)x * (size_t)(bpp / 8), (size_t)(bpp / 8));
    return;
  }
  long long bit = (long long)x * bpp;
  // A packed pixel must lie within one byte, as with 1, 2 or 4 bits: x 1 at bpp 2 gives bit 2 and
  // shift 4.
  int shift = 8 - (int)(bit % 8) - (int)bpp;
  value[0] = (uint8_t)((row[bit / 8] >> shift) & ((1 << bpp) - 1));
}

void CPlavexBits::SetPixel(uint8_t* row, long x, long bpp, const uint8_t* value) {
  if (bpp >= 8) {
    std::memcpy(row + (size_t)x * (size_t)(bpp / 8), value, (size_t)(bpp / 8));
    return;
  }
  long long bit = (long long)x * bpp;
  int shift = 8 - (int)(bit % 8) - (int)bpp;
  uint8_t mask = (uint8_t)(((1 << bpp) - 1) << shift);
  uint8_t& b = row[bit / 8];
  // Masking the shifted value keeps excess high bits of value[0] out of neighbouring pixels.
  b = (uint8_t)((b & ~mask) | ((value[0] << shift) & mask));
}
