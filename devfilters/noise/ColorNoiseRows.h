// The edge-preserving window pass of the colour-noise filter over one row:
// every sample becomes the mean of the same channel over a square window of
// radius 1 to 3, each neighbour n weighted by table[|n - c| >> 4] (c the
// centre sample). The plain form gives floor(sum(w n) / W); the MMX form
// floor(2 sum(w floor(n / 2)) / W), which can be one unit lower.
#pragma once
#include <cstdint>

namespace zrnoise {

// A source pixel {L, a, b} widened to four words, the fourth 0.
struct LabSample {
  uint16_t L;
  uint16_t a;
  uint16_t b;
  uint16_t zero;
};

// count pixels whose centre samples start at centre (rows stride samples
// apart; the window's samples around them must be readable, also for the
// pixels up to count rounded up to 2); out receives three words per pixel.
// ColorNoiseWindowPass is the MMX form in SSE2 lanes.
void WindowRowPlain(const LabSample* centre, long stride, long count, long radius, const uint16_t* table,
                    uint16_t* out);
void WindowRowMmx(const LabSample* centre, long stride, long count, long radius, const uint16_t* table, uint16_t* out);
}  // namespace zrnoise
