// The pixel pass of the vignetting filter over one row: every sample p of a
// pixel becomes p + delta * A / 8192 (truncated towards zero) with delta =
// gain * p limited to 65535, clamped to the channel range; the gain comes
// from the quadrant table by the pixel's column.
#pragma once
#include <cstdint>

namespace zrvignette {

struct RowJob {
  const uint16_t* quadrantRow;  // gain codes of the row's distance from the centre line
  const uint16_t* gainHigh;     // the same codes' GainHigh parts
  const uint16_t* gainLow;      // and GainLow parts
  long x;                       // first column
  long count;                   // pixels
  long width;                   // image width
  long channels;                // 1, 3 or 4
  long amount;                  // A = trunc(amount * 8192), |A| < 2^31
};

// sse2: use SSE2 lanes, which give the same integers, for |A| <= 32767.
void CorrectRow(const uint8_t* src, uint8_t* dst, const RowJob& job, bool sse2);
void CorrectRow(const uint16_t* src, uint16_t* dst, const RowJob& job, bool sse2);

}  // namespace zrvignette
