// The tile work shared by the two full-resolution De-Bayer filters: the
// source mosaic is streamed row by row, each row encoded into the raw ring
// through its colour's curve, the filter's passes each compute one new row
// of their rings per fed row, and finished rows land in a four-row output
// ring from which the output-row resampler writes the tile's rows, also
// performing the aspect correction (three output pixels from four source
// columns, three output rows from two source rows).
//
// Every ring row of a tile has the same length: the n source columns one
// output row spans plus the filter's margins; ring column 0 is source column
// X0 - leftMargin, where X0 is the first source column of the tile's rows.
// The pre-roll and the margins make the output depend on the source only,
// never on where a tile begins.
#pragma once
#include <cstdint>

#include "devfilters/debayer/CDeBayerBase.h"
#include "devfilters/debayer/CDeBayerRing.h"

class CSourcePixelCursor;

class CDeBayerRowStream {
 public:
  struct Shape {
    long lookAhead;     // rows the fetch runs ahead of the fed row
    long leftMargin;    // source columns left of X0 in the raw ring
    long extraColumns;  // ring columns beyond the n of a tile
    long preRoll;       // rows fed before the tile's first row
    long slots;         // cursor tile slots
    long rawRows;       // rows of the raw ring
  };

  // The filter's side: its rings and passes.
  class IPasses {
   public:
    // Sizes and zeroes the filter's rings for rows of width values.
    virtual IPlavexError* SizeRings(long width) = 0;
    // Runs the passes after the fetch for fed row y.
    virtual void RunPasses(long y) = 0;

   protected:
    ~IPasses() = default;
  };

  explicit CDeBayerRowStream(const Shape& shape) : m_shape(shape) {}

  // Fills the tile's invalid part; errors carry tag.
  IPlavexError* ProcessTile(CDeBayerBase& filter, long tag, IPlavexTile* tile, const IPlavexDataSource** sources,
                            long count, IPasses& passes);

  // During a tile: n, the ring row length, X0 and the phases.
  long Columns() const { return m_n; }
  long Width() const { return m_width; }
  long FirstColumn() const { return m_x0; }
  long GreenPhase() const { return m_greenPhase; }
  long RedPhase() const { return m_redPhase; }
  // Encoded samples of a fetched source row.
  const int32_t* Raw(long row) { return m_raw.Row(row); }
  // The output ring row of a source row: n + 1 pixels of red, green and
  // blue from source column X0 on.
  uint16_t* Output(long row) { return m_out.Row(row); }

 private:
  IPlavexError* Feed(IPasses& passes, long y);
  IPlavexError* Fetch(long row);
  void ResampleOutputRow(uint16_t* destination, long count, long x, long phase, long row, bool aspect);

  Shape m_shape;
  CDeBayerRing<int32_t> m_raw;
  CDeBayerRing<uint16_t> m_out;
  long m_n = 0;
  long m_width = 0;
  long m_x0 = 0;
  long m_greenPhase = 0;
  long m_redPhase = 0;
  const uint32_t* m_curves[3] = {nullptr, nullptr, nullptr};
  CSourcePixelCursor* m_cursor = nullptr;
};
