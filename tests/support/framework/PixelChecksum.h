// A 64-bit FNV-1a checksum of an image's pixel bytes (row padding left out),
// for tests that pin a filter's exact output.
#pragma once
#include <cstdint>
#include <vector>

namespace zrtest {

inline uint64_t PixelChecksum(const std::vector<uint8_t>& rows, long rowBytes, long width, long height,
                              long pixelBytes) {
  uint64_t h = 14695981039346656037ull;
  for (long y = 0; y < height; ++y) {
    const uint8_t* p = rows.data() + y * rowBytes;
    for (long i = 0; i < width * pixelBytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  return h;
}

}  // namespace zrtest
