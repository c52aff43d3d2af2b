// The tiles under a mapped rectangle (IPlavexDataSource::MapRect). Cells are
// counted from the grid's first cell: (0, 0) is the tile holding the
// rectangle's top-left pixel. The rectangle is clipped to the image; an
// empty intersection gives a grid of 0 columns and 0 rows.
//
// Margins: how far the clipped rectangle lies inside the outer tiles' edges
// (left margin = rectangle left - first tile left, right margin = last tile
// right - rectangle right, likewise top and bottom). The first-row offset is
// the top margin: the number of tile rows above the rectangle in the first
// grid row; the first-column offset is the left margin.
#pragma once
#include "plavex/PlavexDefs.h"
#include "plavex/PlavexError.h"
#include "plavex/PlavexTypes.h"

class IPlavexDataSource;
class IPlavexTile;

class PLAVEX_API IPlavexTileGrid {
 public:
  // Frees the grid.
  virtual void Release() = 0;
  // Whether (column, row) is a cell of the grid.
  virtual IPlavexError* TileExists(long column, long row, bool* exists) const = 0;
  virtual IPlavexError* GetTile(long column, long row, IPlavexTile** tile) const = 0;
  // The cell's tile rectangle (clipped to the image).
  virtual IPlavexError* GetTileRect(long column, long row, PlavexRect* rect) const = 0;
  // The cell's part of the mapped rectangle.
  virtual IPlavexError* GetClipRect(long column, long row, PlavexRect* rect) const = 0;
  virtual long GetColumns() const = 0;
  virtual long GetRows() const = 0;
  virtual long GetLeftMargin() const = 0;
  virtual long GetRightMargin() const = 0;
  virtual long GetTopMargin() const = 0;
  virtual long GetBottomMargin() const = 0;
  virtual long GetFirstRowOffset() const = 0;
  virtual long GetFirstColumnOffset() const = 0;
  // Tile column and row, in the source's tile grid, of cell (0, 0).
  virtual long GetFirstColumn() const = 0;
  virtual long GetFirstRow() const = 0;
  // The mapped rectangle clipped to the image.
  virtual IPlavexError* GetRect(PlavexRect* rect) const = 0;
  // The source whose tiles the grid covers.
  virtual const IPlavexDataSource* GetSource() const = 0;

 protected:
  virtual ~IPlavexTileGrid() {}
};
