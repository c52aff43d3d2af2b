/*
 * Fills the tuning values from fixed defaults or from an ISO preset found by exact match in one of
 * two tables.
 */
#include "devfilters/debayer/ZrDeBayerParams.h"

#include <cstddef>

namespace {

struct IsoPreset {
  long iso;
  uint32_t value;
};

const IsoPreset kBase200[] = {{200, 3},  {250, 3},  {280, 4},  {320, 4},  {400, 4},
                              {500, 4},  {570, 6},  {630, 6},  {800, 6},  {1010, 6},
                              {1130, 7}, {1270, 7}, {1600, 7}, {-1, 15},  {-2, 30}};
// The same ISO gives a higher preset here than in the base-200 table: 400 maps to 6 instead of 4.
const IsoPreset kBase125[] = {{125, 3}, {140, 4}, {160, 4}, {200, 4}, {250, 4}, {280, 6}, {320, 6},
                              {400, 6}, {500, 6}, {570, 7}, {630, 7}, {800, 7}, {-1, 15}, {-2, 30}};

const uint32_t kDefaults[ZrDeBayerParams::kCount] = {3, 3, 3, 6, 15, 1, 14, 1, 1};

template <size_t N>
bool Apply(const IsoPreset (&table)[N], long iso, uint32_t* values) {
  // Nothing is interpolated between entries, so ISO 900 is not found and the values stay as they
  // were. The result is true for a miss, so callers must not read it as success.
  for (const IsoPreset& preset : table) {
    if (preset.iso != iso) continue;
    for (int i = 0; i < ZrDeBayerParams::kCount; ++i) values[i] = i < 3 ? preset.value : kDefaults[i];
    return false;
  }
  return true;
}

}  // namespace

void ZrDeBayerParams::SetDefaults() {
  for (int i = 0; i < kCount; ++i) value[i] = kDefaults[i];
}

bool ZrDeBayerParams::SetFromIso(long iso) { return Apply(kBase200, iso, value); }

bool ZrDeBayerParams::SetFromIsoBase125(long iso) { return Apply(kBase125, iso, value); }
