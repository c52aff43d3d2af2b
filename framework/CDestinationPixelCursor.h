// Write cursor over the tiles of an image: the twin of CSourcePixelCursor
// (same positioning, edge modes and most-recently-used list of locked
// tiles), for filling an image's pixels in place. A tile that leaves the
// cursor, by eviction or at Release, is first marked valid and then
// unlocked: whoever writes through the cursor writes whole tiles, or
// invalidates what it left unfinished.
#pragma once
#include "framework/CSourcePixelCursor.h"

class ZR_EXPORT CDestinationPixelCursor : public CSourcePixelCursor {
 public:
  CDestinationPixelCursor(IPlavexImage* image, long slotCount);
  // Releases the cursor (tiles marked valid and unlocked).
  ~CDestinationPixelCursor();

  IPlavexImage* GetImage() const { return m_pImage; }

 private:
  IPlavexImage* m_pImage;
};
