/*
 * Maps a clipped rectangle onto the tiles of a source and answers for each cell which tile it is
 * and which part of it counts. The constructor works out the first tile, the cell counts and the
 * margins once; the other methods only read them. Callers number cells from 0 within the grid, and
 * the first column and row are added to reach the source's own numbering.
 */
#include "CPlavexTileGrid.h"

#define GRID_ERR(code) IPlavexError::Add(nullptr, PLAVEX_SOURCE_FRAMEWORK, __LINE__, 0, (code))

CPlavexTileGrid::CPlavexTileGrid(const IPlavexDataSource* source, const PlavexRect& clip,
                                 long tileSize, long width, long height)
    : m_source(source), m_clip(clip), m_tileSize(tileSize), m_width(width), m_height(height) {
  // With no columns and rows, InGrid refuses every cell, and the margins stay 0.
  if (m_clip.IsEmpty() || tileSize <= 0) {
    m_clip = CPlavexRect();
    return;
  }
  m_firstColumn = m_clip.left / tileSize;
  m_firstRow = m_clip.top / tileSize;
  // The right edge is exclusive, hence the - 1. For clip (300,100,700,400), tile size 256 and an
  // image of 1000 by 800, the first column is 1 and the last 699 / 256 = 2, so there are 2
  // columns; the margins become 44, 100, 68 and 112.
  m_columns = (m_clip.right - 1) / tileSize - m_firstColumn + 1;
  m_rows = (m_clip.bottom - 1) / tileSize - m_firstRow + 1;
  CPlavexRect first = CellTileRect(0, 0);
  CPlavexRect last = CellTileRect(m_columns - 1, m_rows - 1);
  m_margin.left = m_clip.left - first.left;
  m_margin.top = m_clip.top - first.top;
  m_margin.right = last.right - m_clip.right;
  m_margin.bottom = last.bottom - m_clip.bottom;
}

CPlavexRect CPlavexTileGrid::CellTileRect(long column, long row) const {
  long left = (m_firstColumn + column) * m_tileSize;
  long top = (m_firstRow + row) * m_tileSize;
  // The last tiles end at the image's edge: column 3 of a 1000 wide image spans 768 to 1000, not
  // 1024.
  long right = left + m_tileSize < m_width ? left + m_tileSize : m_width;
  long bottom = top + m_tileSize < m_height ? top + m_tileSize : m_height;
  return CPlavexRect(left, top, right, bottom);
}

// A cell outside the grid is a plain false here, whereas the tile and rectangle getters report an
// error for it.
IPlavexError* CPlavexTileGrid::TileExists(long column, long row, bool* exists) const {
  if (!exists) return GRID_ERR(kPlavexErrParameter);
  *exists = InGrid(column, row);
  return nullptr;
}

IPlavexError* CPlavexTileGrid::GetTile(long column, long row, IPlavexTile** tile) const {
  if (!tile) return GRID_ERR(kPlavexErrParameter);
  if (!InGrid(column, row) || !m_source) return GRID_ERR(kPlavexErrParameter);
  if (IPlavexError* e = m_source->GetTile(m_firstColumn + column, m_firstRow + row, tile))
    return IPlavexError::Add(nullptr, PLAVEX_SOURCE_FRAMEWORK, __LINE__, e);
  return nullptr;
}

IPlavexError* CPlavexTileGrid::GetTileRect(long column, long row, PlavexRect* rect) const {
  if (!rect || !InGrid(column, row)) return GRID_ERR(kPlavexErrParameter);
  *rect = CellTileRect(column, row);
  return nullptr;
}

IPlavexError* CPlavexTileGrid::GetClipRect(long column, long row, PlavexRect* rect) const {
  if (!rect || !InGrid(column, row)) return GRID_ERR(kPlavexErrParameter);
  *rect = CellTileRect(column, row).Intersect(m_clip);
  return nullptr;
}

IPlavexError* CPlavexTileGrid::GetRect(PlavexRect* rect) const {
  if (!rect) return GRID_ERR(kPlavexErrParameter);
  *rect = m_clip;
  return nullptr;
}
