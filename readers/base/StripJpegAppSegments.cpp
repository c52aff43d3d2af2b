/*
 * Walks the marker segments once to validate them and note which to drop, then closes the gaps
 * from front to back, so nothing is written before the whole walk has succeeded.
 */
#include "readers/base/StripJpegAppSegments.h"

#include <cstring>
#include <vector>

bool StripJpegAppSegments(uint8_t* data, uint32_t* size) {
  if (!data || !size) return false;
  const uint32_t n = *size;
  if (n < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  // First pass: check the walk; second pass: move the kept bytes down.
  std::vector<std::pair<uint32_t, uint32_t>> drop;  // (offset, length)
  uint32_t p = 2;
  for (;;) {
    if (p + 4 > n) return false;
    if (data[p] != 0xFF) return false;
    const uint8_t m = data[p + 1];
    if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
      p += 2;
      continue;
    }
    if (m == 0xD9) break;
    const uint32_t length = static_cast<uint32_t>(data[p + 2]) << 8 | data[p + 3];
    if (length < 2 || static_cast<uint64_t>(p) + 2 + length > n) return false;
    // The length field counts its own two bytes but not the marker: a field of 16 at offset 2
    // drops 18 bytes.
    if (m >= 0xE0 && m <= 0xEF) drop.push_back({p, 2 + length});
    if (m == 0xDA) break;
    p += 2 + length;
  }
  uint32_t out = 0, in = 0;
  for (const auto& d : drop) {
    // Source and destination can overlap, hence memmove.
    std::memmove(data + out, data + in, d.first - in);
    out += d.first - in;
    in = d.first + d.second;
  }
  std::memmove(data + out, data + in, n - in);
  out += n - in;
  *size = out;
  return true;
}
