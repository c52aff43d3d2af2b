// Rows per band of the readers that deliver their main image band by band:
// the destination's tile size, halved until a band holds at most 1 MiB;
// one row per band when a row alone has 1 MiB or more.
#pragma once
#include <cstdint>

constexpr uint64_t kZrBandBytes = 1048576;

inline uint32_t ZrBandRows(uint64_t rowBytes, long tileSize) {
  if (rowBytes >= kZrBandBytes) return 1;
  uint32_t rows = tileSize > 1 ? static_cast<uint32_t>(tileSize) : 1u;
  while (rows > 1 && rowBytes * rows > kZrBandBytes) rows /= 2;
  return rows;
}
