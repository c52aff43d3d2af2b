// Read cursor over the tiles of a source. It stands on one source pixel,
// exposes an iterator to it, keeps a few source tiles locked (the least
// recently used one is unlocked first) and maps coordinates outside the
// image back inside by an edge mode per axis:
//   n > 0  the nearest inside position a multiple of n away (1 clamps, 2
//          keeps the parity of colour-filter mosaics);
//   -1     mirror without repeating the edge pixel (-1 reads 1, s reads
//          s - 2; an axis of one pixel reads 0);
//   0 or any other negative value: no mapping; outside has no pixel.
// The geometry of the source is read once, on the first Locate, so a cursor
// lives no longer than one tile pass. The fields are the owning filter's to
// read; it sets the edge modes before the first Locate.
#pragma once
#include "framework/CPlavexFilterBase.h"

class ZR_EXPORT CSourcePixelCursor {
 public:
  enum { kEdgeNone = 0, kEdgeClamp = 1, kEdgeMirror = -1 };

  // One locked tile. The empty entry (a position outside the image) has no
  // tile, no data and the rectangle (width, height, 0, 0), which holds no
  // point.
  struct CTileEntry {
    IPlavexTile* pTile;
    BYTE* pData;
    long left, top, right, bottom;
  };

  CSourcePixelCursor(long reserved, const IPlavexDataSource* source, long slotCount);
  CSourcePixelCursor(const IPlavexDataSource* source, long slotCount);
  // Unlocks every tile still locked; errors are discarded.
  ~CSourcePixelCursor();

  // Unlocks every tile still held, the last first (errors discarded), and
  // frees the slots; the cursor then stands nowhere.
  void Release();

  IPlavexError* Locate(long x, long y);
  IPlavexError* MoveTo(long x, long y);
  IPlavexError* IncX();
  IPlavexError* DecX();
  IPlavexError* IncY();
  IPlavexError* DecY();
  IPlavexError* MoveX(long dx);
  IPlavexError* MoveY(long dy);

  // The current pixel, null when the position has none.
  BYTE* GetPixelPtr() const { return m_pixel.GetPtr(); }

  // Maps one coordinate of an axis of the given size by an edge mode;
  // returns whether the coordinate was outside and got mapped.
  static bool MapCoordinate(long* v, long size, long mode);

  long m_nReserved;
  const IPlavexDataSource* m_pSource;
  CTileEntry* m_pEntries;  // front entry is the most recently used
  CPlavexFilterBase::CPixelPtr m_pixel;
  // Pixels of the current tile left of, rows above, pixels right of and rows
  // below the current pixel; 0 on an axis whose coordinate was remapped.
  long m_nLeft;
  long m_nTop;
  long m_nRight;
  long m_nBottom;
  long m_nSlotCount;
  long m_nColorSpace;
  long m_nRowBytes;
  long m_nTileSize;
  bool m_bInitialized;
  long m_nUsed;
  long m_nX;  // position asked for, before edge mapping
  long m_nY;
  long m_nWidth;
  long m_nHeight;
  long m_nEdgeModeX;
  long m_nEdgeModeY;
  bool m_bRemappedX;
  bool m_bRemappedY;

 protected:
  // Set by a writing cursor: a tile that leaves the cursor is marked valid
  // before it is unlocked.
  bool m_bValidateOnLeave;

 private:
  // Lets go of one locked tile (validating it first for a writing cursor).
  IPlavexError* LeaveTile(const CTileEntry& entry);
  // Points the pixel and the distances at (mx, my) inside entry.
  void Place(const CTileEntry& entry, long mx, long my);

  CSourcePixelCursor(const CSourcePixelCursor&) = delete;
  CSourcePixelCursor& operator=(const CSourcePixelCursor&) = delete;
};
