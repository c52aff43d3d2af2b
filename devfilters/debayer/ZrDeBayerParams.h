// The nine tuning values of the high-quality De-Bayer filter: three equal
// noise-dependent thresholds, then 6, 15, 1, 14, 1, 1. Their presets by ISO
// sensitivity come in two tables: one for the camera bodies whose base
// sensitivity is 200, one for camera model 259, whose base is 125. An ISO
// key is the ISO value, or -1 for the HI-1 and -2 for the HI-2 setting.
#pragma once
#include <cstdint>

struct ZrDeBayerParams {
  enum { kCount = 9 };

  ZrDeBayerParams() { SetDefaults(); }

  // 3, 3, 3, 6, 15, 1, 14, 1, 1.
  void SetDefaults();
  // Looks iso up in the base-200 table. Found: the first three values take
  // its preset, the other six 6, 15, 1, 14, 1, 1, and the answer is false.
  // Not found: nothing changes and the answer is true.
  bool SetFromIso(long iso);
  // The same with the base-125 table of camera model 259.
  bool SetFromIsoBase125(long iso);

  uint32_t value[kCount];
};
