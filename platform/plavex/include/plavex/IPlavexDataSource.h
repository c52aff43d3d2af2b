// The delivering side of the framework graph: geometry, tiles and pixels.
//
// Tiles are square (GetTileSize), numbered by column and row from the image's
// top-left corner, and hold full-size buffers whose rows are GetRowBytes
// apart (4-byte aligned). A tile's rectangle is clipped to the image.
#pragma once
#include "plavex/PlavexDefs.h"
#include "plavex/PlavexError.h"
#include "plavex/PlavexTypes.h"

class IPlavexDataDestination;
class IPlavexTile;
class IPlavexTileGrid;

class PLAVEX_API IPlavexDataSource {
 public:
  // Destroying a source drops it from the graph: each of its destinations
  // gets notification code 6 and then PlavexRemovedDataSource.
  virtual ~IPlavexDataSource();

  // Asked before a destination is connected or disconnected; an error
  // refuses. The defaults accept.
  virtual IPlavexError* PlavexAddDataDestinationCheck(IPlavexDataDestination* destination);
  virtual IPlavexError* PlavexRemoveDataDestinationCheck(IPlavexDataDestination* destination);
  // Told after the connection was made or removed. The defaults do nothing.
  virtual IPlavexError* PlavexAddedDataDestination(IPlavexDataDestination* destination);
  virtual IPlavexError* PlavexRemovedDataDestination(IPlavexDataDestination* destination);

  virtual IPlavexError* GetWidth(long* width) const = 0;
  virtual IPlavexError* GetHeight(long* height) const = 0;
  // Colour-space code (top byte bits per component, next byte twice the
  // number of channels); 0 while not set.
  virtual IPlavexError* GetColorSpace(long* colorSpace) const = 0;
  virtual IPlavexError* GetResolution(double* resolution) const = 0;
  virtual IPlavexError* GetFlip(bool* flip) const = 0;
  virtual IPlavexError* GetRotation(double* rotation) const = 0;
  // Edge length of the square tiles.
  virtual IPlavexError* GetTileSize(long* tileSize) const = 0;
  virtual IPlavexError* GetPalette(PlavexPalette* palette) const = 0;
  // Whether the tile lies inside the image's tile grid.
  virtual IPlavexError* TileExists(const IPlavexTileID& id, bool* exists) const = 0;
  virtual IPlavexError* TileExists(long column, long row, bool* exists) const = 0;
  // The tile object (owned by the source; valid while the source lives).
  virtual IPlavexError* GetTile(const IPlavexTileID& id, IPlavexTile** tile) const = 0;
  virtual IPlavexError* GetTile(long column, long row, IPlavexTile** tile) const = 0;
  // Lock by grid cell: the cell (column, row) of grid, counted from the
  // grid's first cell. Gives the tile's data (its top-left pixel), the tile's
  // rectangle, the cell's clipped rectangle and the row bytes; every out
  // pointer but data may be null.
  virtual IPlavexError* LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect,
                                 long* rowBytes, const IPlavexTileGrid* grid, long column,
                                 long row, BITMAPINFOHEADER** header) const = 0;
  virtual IPlavexError* LockTile(void** data, const IPlavexTileID& id,
                                 BITMAPINFOHEADER** header) const = 0;
  virtual IPlavexError* LockTile(void** data, long column, long row,
                                 BITMAPINFOHEADER** header) const = 0;
  virtual IPlavexError* UnlockTile(const IPlavexTileGrid* grid, long column, long row) const = 0;
  virtual IPlavexError* UnlockTile(const IPlavexTileID& id) const = 0;
  virtual IPlavexError* UnlockTile(long column, long row) const = 0;
  // One pixel. The default locks the tile holding (x, y), copies the pixel
  // and unlocks the tile.
  virtual IPlavexError* GetPixel(long x, long y, PlavexPixel* pixel) const;
  // The grid of tiles under rect, clipped to the image (an empty
  // intersection gives an empty grid). The caller releases the grid.
  virtual IPlavexError* MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const = 0;

  // GetWidth and GetHeight in one call.
  IPlavexError* GetSize(long* width, long* height) const;
  // Row bytes of the tile buffers: tile size times bits per pixel, rounded
  // up to whole 32-bit words.
  IPlavexError* GetRowBytes(long* rowBytes) const;
  // GetFlip and GetRotation in one call.
  IPlavexError* GetTransform(bool* flip, double* rotation) const;
  // Bits per pixel of a colour-space code: bits per component times the
  // number of channels; 0 for an invalid code.
  static long GetBitsPerPixel(long colorSpace);
  // Row bytes of a buffer holding width pixels of colorSpace, rounded up to
  // whole 32-bit words; 0 for an invalid code or a negative width.
  static long GetAlignedRowBytes(long width, long colorSpace);
};
