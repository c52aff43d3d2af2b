// The arithmetic of the tone mapping, in integers: log-luminance in units of
// 1/4096 stop, gains in 1/256 stop, factors in 16.16 fixed point.
#pragma once
#include <cstdint>

namespace trav {

enum : uint32_t {
  kLogTableSize = 65536,    // u16 entries: round(log2(v + 1) * 4096), at most 65535
  kGainRange = 1024,        // gains of -4 .. 4 stops
  kExpTableSize = 2 * kGainRange + 1,  // u32 entries: round(2^(g / 256) * 65536)
  kCell = 16,               // statistics cell: 16 x 16 source pixels
};

void FillLogTable(uint16_t* table);
void FillExpTable(uint32_t* table);

// Luminance of a 16-bit RGB pixel.
inline uint32_t Luminance(uint32_t r, uint32_t g, uint32_t b) { return (54 * r + 183 * g + 19 * b + 128) >> 8; }

// The render's local operator radius for an object type (2..11): 4..22.
inline long RadiusOfType(long type) { return 2 * type; }

// Gain (1/256 stop, clamped to +-4 stops) for a local log-luminance and the
// regional one from the statistics, steered by a (shadows), b
// (highlights), c (weight of the local against the regional level) and the
// type (the mid level).
int32_t ToneGain(int32_t localLog, int32_t regionalLog, uint8_t a, uint8_t b, uint8_t c, long type);

}  // namespace trav
