// One tile of an image. Tiles belong to their image; users never delete
// them.
//
// Validity: a tile keeps the part of it that is invalid. A new tile, and every
// tile after its image's size or colour space changes, is wholly invalid.
// Invalidate and InvalidateRect add to the invalid part; Validate and
// SetValid(true) make the tile valid; SetValid(false) makes it wholly
// invalid. Writing pixels through the image (SetData, SetPixel) makes the
// written pixels valid.
//
// Locks: Lock hands out the tile's buffer (allocated, zero-filled, on the
// first lock) and pins it; locks nest, and the buffer stays at its address
// until the last Unlock.
#pragma once
#include "plavex/PlavexDefs.h"
#include "plavex/PlavexError.h"
#include "plavex/PlavexTypes.h"

class IPlavexImage;

class PLAVEX_API IPlavexTile {
 public:
  // Makes the whole tile invalid.
  virtual IPlavexError* Invalidate() = 0;
  virtual IPlavexError* GetID(IPlavexTileID* id) const = 0;
  // The tile's rectangle in image coordinates, clipped to the image.
  virtual IPlavexError* GetRect(PlavexRect* rect) const = 0;
  virtual IPlavexError* GetRowBytes(long* rowBytes) const = 0;
  virtual IPlavexError* GetImage(IPlavexImage** image) const = 0;
  // True when part of the tile is invalid; rect (may be null) receives the
  // bounding rectangle of the invalid part in image coordinates, or
  // (0, 0, 0, 0) when the tile is valid.
  virtual bool GetInvalidRect(PlavexRect* rect) const = 0;
  // Marks the part of rect (image coordinates) that lies in the tile invalid.
  virtual IPlavexError* InvalidateRect(const PlavexRect& rect) = 0;
  // Called after the tile's invalid part has been written: the tile is valid.
  virtual IPlavexError* Validate() = 0;
  // True when the whole tile is invalid.
  virtual bool IsInvalid() const = 0;
  // The tile's buffer (its top-left pixel) and a bitmap header describing
  // it; header may be null.
  virtual IPlavexError* Lock(void** data, BITMAPINFOHEADER** header) = 0;
  virtual IPlavexError* Unlock() = 0;
  virtual IPlavexError* SetValid(bool valid) = 0;
  // The tile's column and row in its image's tile grid.
  virtual long GetColumn() const = 0;
  virtual long GetRow() const = 0;
  virtual IPlavexError* GetColorSpace(long* colorSpace) const = 0;
  virtual long GetTileSize() const = 0;
  // Number of locks held (nested locks counted).
  virtual long GetLockCount() const = 0;
  // True once the tile has a buffer.
  virtual bool HasData() const = 0;
  // True when no part of the tile is invalid.
  virtual bool IsValid() const = 0;

 protected:
  virtual ~IPlavexTile() {}
};
