// The tile grid of a mapped rectangle over a tiled source.
#pragma once
#include "plavex/IPlavexDataSource.h"
#include "plavex/IPlavexTileGrid.h"

// Holds geometry that is fixed after construction, so the getters just return stored values. The
// source is needed only by GetTile, which fails when it is null; the rectangles and counts work
// without it.
class CPlavexTileGrid final : public IPlavexTileGrid {
 public:
  // clip: the mapped rectangle already clipped to the image (may be empty).
  CPlavexTileGrid(const IPlavexDataSource* source, const PlavexRect& clip, long tileSize,
                  long width, long height);

  // The grid deletes itself, so it must be created with new and not used after this call. The
  // private destructor keeps other code from deleting it directly.
  void Release() override { delete this; }
  IPlavexError* TileExists(long column, long row, bool* exists) const override;
  IPlavexError* GetTile(long column, long row, IPlavexTile** tile) const override;
  IPlavexError* GetTileRect(long column, long row, PlavexRect* rect) const override;
  IPlavexError* GetClipRect(long column, long row, PlavexRect* rect) const override;
  long GetColumns() const override { return m_columns; }
  long GetRows() const override { return m_rows; }
  // Margins are the pixels of the outer tiles that lie outside the clip rectangle.
  long GetLeftMargin() const override { return m_margin.left; }
  long GetRightMargin() const override { return m_margin.right; }
  long GetTopMargin() const override { return m_margin.top; }
  long GetBottomMargin() const override { return m_margin.bottom; }
  long GetFirstRowOffset() const override { return m_margin.top; }
  long GetFirstColumnOffset() const override { return m_margin.left; }
  // Add this to a cell's column to get the column in the source.
  long GetFirstColumn() const override { return m_firstColumn; }
  long GetFirstRow() const override { return m_firstRow; }
  IPlavexError* GetRect(PlavexRect* rect) const override;
  const IPlavexDataSource* GetSource() const override { return m_source; }

 private:
  ~CPlavexTileGrid() override {}
  bool InGrid(long column, long row) const {
    return column >= 0 && row >= 0 && column < m_columns && row < m_rows;
  }
  CPlavexRect CellTileRect(long column, long row) const;

  // Not owned: the grid never releases it, so it must outlive the last GetTile call.
  const IPlavexDataSource* m_source;
  CPlavexRect m_clip;
  long m_tileSize;
  long m_width;
  long m_height;
  long m_firstColumn = 0;
  long m_firstRow = 0;
  long m_columns = 0;
  long m_rows = 0;
  PlavexRect m_margin = {0, 0, 0, 0};
};
