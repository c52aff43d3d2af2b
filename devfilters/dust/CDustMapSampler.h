// Bilinear samples of an 8-bit map at 12-bit fixed-point positions, as the
// detector's rescale and the process's spot classes read it: a map row is
// first interpolated horizontally into 20.12 fixed point, (4096 - fx) m(x0)
// + fx m(x0 + 1), then two such rows vertically, giving row >> 12 when the
// vertical fraction is 0, else the weighted sum >> 24, all in unsigned 32
// bits. Positions outside the map read 128 (clean). The two interpolated
// rows last used are kept.
#pragma once
#include <cstdint>
#include <vector>

#include "devfilters/dust/CDustRowReader.h"

class CDustMapSampler {
 public:
  // Samples at the count column positions xTable[0 .. count) (ascending).
  CDustMapSampler(const IPlavexDataSource* map, const int32_t* xTable, long count);

  // One row of samples at the vertical position y (12-bit fixed point).
  IPlavexError* SampleRow(int32_t y, uint8_t* out);

 private:
  IPlavexError* Prepare();
  // The interpolated map row mapRow in the slot that does not hold keep.
  IPlavexError* Row(long mapRow, long keep, const uint32_t** out);

  CDustRowReader m_reader;
  const int32_t* m_x;
  long m_count;
  long m_first = 0;
  long m_last = 0;
  bool m_ready = false;
  std::vector<uint8_t> m_raw;
  std::vector<uint32_t> m_rows[2];
  long m_rowIndex[2];
};
