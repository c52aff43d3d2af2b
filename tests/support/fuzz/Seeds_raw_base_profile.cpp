// Seeds of the camera-profile builder's base-profile checks: a base profile
// of the layout, the same cut short and with a tag moved.
#include <cstdint>
#include <vector>

#include "support/icc/CameraBaseProfile.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_raw_base_profile() {
  using namespace zrtest;
  std::vector<std::vector<uint8_t>> seeds;
  const Bytes base = MakeCameraBaseProfile();
  seeds.push_back(base);
  seeds.push_back(Bytes(base.begin(), base.begin() + base.size() / 2));
  Bytes moved = base;
  SetTagEntry(moved, 3, IccSig("A2B0"), TagOffset(base, 3) + 4, TagSize(base, 3));
  seeds.push_back(moved);
  return seeds;
}

}  // namespace zrfuzz
