// Conversion of doubles that may come from stored records to integers:
// truncation toward zero, saturated to the target's range, NaN as 0.
#pragma once
#include <cstdint>

inline int32_t ZrToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return (-2147483647 - 1);
  return (int32_t)v;
}
