#include "TravTone.h"

#include <cmath>
#include <cstring>

namespace trav {

namespace {

// Both tables are constants: built once for the process and copied into
// each object's memory, as every render and statistics pass needs them.
struct LogTable {
  uint16_t v[kLogTableSize];
  LogTable() {
    for (uint32_t i = 0; i < kLogTableSize; ++i) {
      // Non-negative and at most 65536.5: the conversion rounds as floor.
      const uint32_t l = static_cast<uint32_t>(std::log2(static_cast<double>(i) + 1) * 4096 + 0.5);
      v[i] = static_cast<uint16_t>(l > 65535 ? 65535 : l);
    }
  }
};

struct ExpTable {
  uint32_t v[kExpTableSize];
  ExpTable() {
    for (uint32_t i = 0; i < kExpTableSize; ++i) {
      const double g = (static_cast<double>(i) - kGainRange) / 256;
      v[i] = static_cast<uint32_t>(std::exp2(g) * 65536 + 0.5);  // 4096 .. 1048576
    }
  }
};

}  // namespace

void FillLogTable(uint16_t* table) {
  static const LogTable s_table;
  std::memcpy(table, s_table.v, sizeof s_table.v);
}

void FillExpTable(uint32_t* table) {
  static const ExpTable s_table;
  std::memcpy(table, s_table.v, sizeof s_table.v);
}

int32_t ToneGain(int32_t localLog, int32_t regionalLog, uint8_t a, uint8_t b, uint8_t c, long type) {
  // Logs lie in 0..65535: every product and sum below fits 32 bits.
  const int32_t adapt = (int32_t(c) * localLog + int32_t(255 - c) * regionalLog + 127) / 255;
  // Mid grey near 13.5 stops below full scale, a little lower for low types.
  const int32_t mid = 55296 - int32_t(11 - type) * 205;
  const int32_t d = mid - adapt;
  const int32_t strength = d >= 0 ? a : b;
  // 0.6 stop per stop of distance at full strength, in 1/256 stop.
  int32_t gain = d * strength * 3 / (255 * 16 * 5);
  if (gain > int32_t(kGainRange)) gain = kGainRange;
  if (gain < -int32_t(kGainRange)) gain = -int32_t(kGainRange);
  return gain;
}

}  // namespace trav
