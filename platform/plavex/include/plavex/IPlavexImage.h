// A tiled image held by the framework, made by IPlavexManager::CreateImage.
//
// A new image is empty: size 0 x 0, colour space 0, resolution 0, no flip,
// rotation 0, no palette. SetSize and SetColorSpace make every tile wholly
// invalid. The image does not notify its destinations by itself: whoever
// changes an image that has destinations sends the notification
// (PlavexSendDataNotification).
#pragma once
#include "plavex/IPlavexDataSource.h"

class IPlavexManager;

class PLAVEX_API IPlavexImage : public IPlavexDataSource {
 public:
  // Usage modes: plain image, filter cache, decoder head image.
  enum { kUsagePlain = 0, kUsageCache = 1, kUsageHead = 2 };

  // Frees the image, its tiles and its buffers. Tiles, grids and data
  // pointers of the image must no longer be in use.
  virtual void Destroy() = 0;
  virtual IPlavexManager* GetManager() const = 0;
  // Identifier unique among the images of the manager.
  virtual long GetID() const = 0;
  virtual long GetUsage() const = 0;
  // Usage 0, 1 or 2.
  virtual IPlavexError* SetUsage(long usage) = 0;
  // Both at least 1; absurd sizes (a side above 1 << 20 pixels, or a
  // whole-image buffer of 2 GiB or more) are refused.
  virtual IPlavexError* SetSize(long width, long height) = 0;
  // A colour-space code with 1 to 128 bits per pixel.
  virtual IPlavexError* SetColorSpace(long colorSpace) = 0;
  virtual IPlavexError* SetResolution(double resolution) = 0;
  // Orientation (mirror left to right, then rotate clockwise by rotation
  // degrees). Relative: combined with the current one (without flip the
  // rotations add; with flip the flip toggles and the rotation becomes
  // rotation minus the current one). The rotation is kept in [0, 360).
  virtual IPlavexError* SetTransform(bool flip, double rotation, bool relative) = 0;
  // Null removes the palette.
  virtual IPlavexError* SetPalette(const PlavexPalette* palette) = 0;
  // Row bytes (rect width in pixels rounded up to whole 32-bit words) and
  // size (row bytes times rect height) of a buffer for GetData over rect,
  // which must lie inside the image; size may be null.
  virtual IPlavexError* GetDataSize(const PlavexRect& rect, long* rowBytes, long* size) const = 0;
  // Copies the pixels of rect into buffer, rows rowBytes apart. Rect must
  // lie inside the image and rowBytes must hold a row of it.
  virtual IPlavexError* GetData(void* buffer, long rowBytes, const PlavexRect& rect) const = 0;
  // Writes one pixel (its bytes, or for packed pixels the low bits of
  // data[0]); the pixel becomes valid.
  virtual IPlavexError* SetPixel(long x, long y, const PlavexPixel& pixel) = 0;
  // Copies rows of pixels, rowBytes apart, into rect, which must lie inside
  // the image; the written pixels become valid.
  virtual IPlavexError* SetData(const void* data, long rowBytes, const PlavexRect& rect) = 0;
  // The same for data held in another orientation: the buffer shows rect's
  // content mirrored (flip) and then rotated clockwise by rotation, a
  // multiple of 90 degrees, so that for 90 and 270 its rows are rect's
  // columns. (false, 0.0) is the plain form.
  virtual IPlavexError* SetData(const void* data, long rowBytes, bool flip, double rotation,
                                const PlavexRect& rect) = 0;

  // Calls visit for every tile object the image holds whose rectangle meets
  // rect (null: the whole image), row by row. Cells whose tile was never
  // locked, written or asked for hold no object and are not visited, so the
  // walk costs what the image holds, not what it measures. The walk stops at
  // the first error visit returns, which is returned. visit may not make or
  // destroy tiles of the image.
  typedef IPlavexError* (*TileVisitor)(IPlavexTile* tile, void* context);
  virtual IPlavexError* ForEachTile(const PlavexRect* rect, TileVisitor visit, void* context) const = 0;

  // Largest side and largest whole-image buffer SetSize accepts.
  enum { kMaxSide = 1 << 20 };
  // True when an image of this size and colour space (0: any) can be held:
  // both sides 1 to kMaxSide and a whole-image buffer (4-byte-aligned rows
  // times height) below 2^31 bytes.
  static bool CanHold(long width, long height, long colorSpace);
};
