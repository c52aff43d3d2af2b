// The input of the compact raw source's fuzz target: a small mosaic, the
// six parameters, the processing record and a white balance, in bytes.
//
//   0      width - 17 (modulo 48)      1      height - 5 (modulo 24)
//   2      flags: bit 0 the CFA pattern is not the complementary one,
//          bit 1 use the alternate source, bits 2-3 white-balance mode
//   3      6 x u32 parameters (little-endian)
//   27     u16 red, u16 blue (white balance)
//   31     u16 record size, then the record's bytes
//   then   u16 samples, row by row (missing samples are 0)
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace compacttest {

struct CompactFuzzInput {
  long width = 17, height = 5;
  bool otherPattern = false, alternate = false;
  long mode = 0;
  uint32_t parameters[6] = {128, 128, 0, 0, 256, 256};
  long red = 128, blue = 128;
  std::vector<uint8_t> record;
  std::vector<uint16_t> samples;  // width x height

  static CompactFuzzInput Decode(const uint8_t* data, size_t size);
  std::vector<uint8_t> Encode() const;
};

}  // namespace compacttest
