// The gain of a map value m below 128: v + ((gain x v) >> shift) is v x 128
// / m truncated, with the product taken as unsigned 32-bit. m = 0 has shift
// 0 and gain 65535 (any non-zero value saturates); for 1 <= m <= 127 the
// ratio r = 128 / m - 1 is scaled by the smallest 2^shift that brings it to
// 32768 or more: gain in [32768, 65535], shift from 9 (m = 1) to 22
// (m = 127).
#pragma once
#include <cstdint>

namespace zrdust {

struct DustGain {
  uint16_t shift;
  uint16_t gain;
};

// 128 entries, indexed by the map value.
const DustGain* DustGainTable();

}  // namespace zrdust
