// The three row passes of the fine-edge filter, in the plain and the MMX
// arithmetic forms; SSE2 lanes compute the green activity, the sharpening
// and the directional gradients with the same integers as the plain loops.
//
// Buffers hold five rows; g[r], d[r], sharp[r] point at row r. Samples are
// 16-bit (8-bit ones widened by 257).
#pragma once
#include <cstdint>

namespace zrnoise {

// Green activity (sum of |G - Gc| over the 5 x 5 window) above which the
// colour differences are smoothed (the MMX form: at which).
enum : uint32_t { kFineEdgeActivityThreshold = 115200 };

struct ColorDifference {
  int32_t rg;  // red - green
  int32_t bg;  // blue - green
};

// Scratch words the passes need for rows of width buffer columns.
inline long FineEdgeScratchSize(long width) { return 5 * (width + 16); }

// Smooths the differences of row 2, columns first..last, left to right in
// place: where the green activity around a pixel (sum of |G - Gc| over its
// 5 x 5 window) exceeds the threshold, over the neighbours whose green is
// close to the centre's. stride: the green rows' length in samples.
void SmoothRow(const uint16_t* const* g, ColorDifference* const* d, long first, long last, long stride, bool mmx,
               bool sse2, uint32_t* scratch);

// Sharpens the green of row 3, columns first..last, into out[j - 2]:
// c + 1.5 (c - binomial mean), clamped to the range of the eight neighbours.
void SharpenRow(const uint16_t* const* g, uint16_t* out, long first, long last, long stride, bool sse2);

// count output pixels from buffer offset first of the row whose sharpened
// green is sharp row 2 (column 2 + i for pixel i) and whose differences are
// diff row 1 (column 4 + i), as RGB into out (three samples per pixel).
void OutputRow(const uint16_t* const* sharp, const ColorDifference* const* diff, long first, long count,
               long sharpStride, bool mmx, bool sse2, bool bits16, uint32_t* scratch, uint8_t* out);

}  // namespace zrnoise
