// The high-quality filter's tuning values and their ISO presets.
#include <gtest/gtest.h>

#include "devfilters/debayer/ZrDeBayerParams.h"

namespace {

// Checks the whole value array after each way of filling it: the constructor, SetDefaults and the
// two ISO lookups. The expected sets differ just in their first three values, so a case names one
// number and this helper supplies the fixed rest.
void ExpectValues(const ZrDeBayerParams& p, uint32_t first) {
  const uint32_t want[ZrDeBayerParams::kCount] = {first, first, first, 6, 15, 1, 14, 1, 1};
  for (int i = 0; i < ZrDeBayerParams::kCount; ++i) EXPECT_EQ(p.value[i], want[i]) << i;
}

TEST(DeBayerParamsTest, IsoPresets) {
  const struct {
    bool base125;
    long iso;
    bool missing;
    uint32_t first;
  } cases[] = {
      {false, 200, false, 3}, {false, 280, false, 4}, {false, 1600, false, 7}, {false, -1, false, 15},
      {false, -2, false, 30}, {true, 125, false, 3},  {true, 200, false, 4},   {true, 800, false, 7},
      {true, -1, false, 15},  {true, -2, false, 30},  {false, 100, true, 3},   {false, 3200, true, 3},
      {true, 1600, true, 3},  {false, 125, true, 3},  {false, 0, true, 3},     {true, 100, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.iso) + (c.base125 ? " base 125" : " base 200"));
    ZrDeBayerParams p;
    // A set the lookup must replace whole, or leave alone.
    for (uint32_t& v : p.value) v = 99;
    // A failed lookup must not write, so the defaults go in first and their 3 has to survive. ISO
    // 1600 gives 7 with base 200 but is missing with base 125.
    if (c.missing) p.SetDefaults();
    const bool notFound = c.base125 ? p.SetFromIsoBase125(c.iso) : p.SetFromIso(c.iso);
    EXPECT_EQ(notFound, c.missing);
    ExpectValues(p, c.first);
  }
}

TEST(DeBayerParamsTest, Defaults) {
  ZrDeBayerParams p;
  ExpectValues(p, 3);
  // Zeroed so that SetDefaults has to write the values itself.
  for (uint32_t& v : p.value) v = 0;
  p.SetDefaults();
  ExpectValues(p, 3);
}

}  // namespace
