#include "devfilters/dust/ZrDustGainTable.h"

namespace zrdust {

const DustGain* DustGainTable() {
  static const struct Table {
    DustGain e[128];
    Table() : e() {
      e[0] = {0, 65535};
      for (uint32_t m = 1; m < 128; ++m) {
        // r = (128 - m) / m exactly: the smallest s with r 2^s >= 32768.
        uint32_t s = 0;
        while ((static_cast<uint64_t>(128 - m) << s) < static_cast<uint64_t>(32768) * m) ++s;
        e[m] = {static_cast<uint16_t>(s), static_cast<uint16_t>((static_cast<uint64_t>(128 - m) << s) / m)};
      }
    }
  } table;
  return table.e;
}

}  // namespace zrdust
