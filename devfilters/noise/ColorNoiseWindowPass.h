// The colour-noise window pass of the MMX form in SSE2 lanes over the rows
// of one tile, top to bottom. A weight depends only on the two samples it
// joins (table[|n - c| >> 4]), so the weight of a pixel for a neighbour
// below or to its right also serves that neighbour, looking back: every row
// looks up the weights it shares with the rows below it once and keeps them
// for the next rows, which halves the table look-ups (SSE2 has no gather).
// Weights it has none kept for (the tile's first rows, the row ends) are
// looked up directly. The integers are those of the portable MMX form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devfilters/noise/ColorNoiseRows.h"

namespace zrnoise {

class ColorNoiseWindowPass {
 public:
  // Starts a tile whose rows have count pixels, for a window of the given
  // radius (1 to 3). Throws std::bad_alloc when memory runs out.
  void Start(long count, long radius);
  // Output row row (0 for the tile's first; rows come in order) whose centre
  // samples start at centre (rows stride samples apart, readable as for
  // WindowRowMmx); three words per pixel into out.
  void Row(const LabSample* centre, long stride, long row, const uint16_t* table, uint16_t* out);

 private:
  uint16_t* Slot(long row, long tap) {
    const long slot = row % (m_nRadius + 1);
    return m_vecWeights.data() + (static_cast<size_t>(slot) * m_nForward + tap) * m_nColumns * 4;
  }

  long m_nCount = 0;
  long m_nRadius = 1;
  long m_nColumns = 0;  // count rounded up to a pair
  long m_nForward = 0;  // taps below or to the right of the centre
  // radius + 1 rows of forward weights: [row slot][tap][column][4 lanes].
  std::vector<uint16_t> m_vecWeights;
  std::vector<long> m_vecOffsets;  // forward taps: dy * stride + dx, set per row
};

}  // namespace zrnoise
