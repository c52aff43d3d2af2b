// The walk of a tiled pass over the tile grid of the image it writes: tile
// index i is column i mod across and row i div across, the row counted from
// the bottom when the walk is reversed, so that a pass can start on the row
// of tiles where the previous one ended.
#pragma once
#include <cstdint>
#include <functional>

#include "plavex/Plavex.h"

class CDustTileWalk {
 public:
  // Reads the tile size of image and counts the grid of a width x height
  // image; the index returns to 0. Keeps the direction.
  IPlavexError* Setup(const IPlavexDataSource* image, long width, long height);
  // Tile column and row of the current index.
  void Current(long* column, long* row) const;
  // Rows of tiles.
  long Rows() const { return m_across > 0 ? m_total / m_across : 0; }
  // Fetches and locks the current tile of image, lets fill write its
  // rectangle (rows rowBytes apart), validates it, marks it valid and
  // unlocks it; then the walk moves on by one tile.
  typedef std::function<IPlavexError*(const PlavexRect& rect, uint8_t* data, long rowBytes)> TileFill;
  IPlavexError* WriteTile(IPlavexImage* image, const TileFill& fill);

  long m_tileSize = -1;
  long m_index = -1;
  long m_across = -1;
  long m_total = -1;
  bool m_reverse = false;
};
