// The pixel pass of the vignetting filter over one row: every sample p of a
// pixel becomes p + delta * A / 8192 (truncated towards zero) with delta =
// gain * p limited to 65535, clamped to the channel range; the gain comes
// from the quadrant table by the pixel's column.
#pragma once
#include <cstdint>

namespace zrvignette {

struct RowJob {
  const uint16_t* quadrantRow;  // gain codes of the row's distance from the centre line
  const uint32_t* gainRow;      // the same codes decoded (gain * 4096)
  long x;                       // first column
  long count;                   // pixels
  long width;                   // image width
  long channels;                // 1, 3 or 4
  long amount;                  // A = trunc(amount * 8192), |A| < 2^31
};

// Scratch samples a row pass needs for rows of up to tileSize pixels.
inline long ScratchSize(long tileSize) { return tileSize * 4; }

// sse2: use SSE2 lanes, which give the same integers, for |A| <= 32767 and
// rows whose samples the scratch holds.
void CorrectRow(const uint8_t* src, uint8_t* dst, const RowJob& job, bool sse2, uint32_t* scratch, long scratchSize);
void CorrectRow(const uint16_t* src, uint16_t* dst, const RowJob& job, bool sse2, uint32_t* scratch, long scratchSize);

}  // namespace zrvignette
