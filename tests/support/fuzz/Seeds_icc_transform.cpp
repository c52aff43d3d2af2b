// Seeds of transform building: a choice byte (intent, bit depths, direction)
// before each profile of the reader's seeds.
#include "support/fuzz/FuzzSeedParts.h"

namespace zrfuzz {

SeedList Seeds_icc_transform() {
  SeedList out;
  uint8_t choice = 0;
  for (const Bytes& profile : IccProfiles()) {
    out.push_back(Join({{choice}, profile}));
    choice = static_cast<uint8_t>(choice + 0x25);
  }
  return out;
}

}  // namespace zrfuzz
