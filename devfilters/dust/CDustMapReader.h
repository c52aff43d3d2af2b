// Reader of the dust-map blob "DstR" that the host hands in: little-endian
// 32-bit fields signature, (unread), header length L (at least 28: the
// bytes from offset 12 to the stream), reference camera model code, map
// width and height (100 to 65535), a reference value (kept, unused), the
// reference shot's exit-pupil code (1 to 255) and aperture code, the
// compressed length Z (at least 12), then at 12 + L a zlib stream of the
// 8-bit map, rows top to bottom. Loading checks the header, inflates the
// map into a framework image at once and keeps the compressed bytes.
#pragma once
#include "devfilters/dust/CDustBlockList.h"
#include "devfilters/dust/CFltDust.h"

class CFltDust::CDustMapReader {
 public:
  enum : long { kStateEmpty = 0, kStateLoaded = 11 };
  enum : uint32_t { kSignature = 0x52747344u };  // bytes "DstR"

  explicit CDustMapReader(IPlavexManager* manager);
  ~CDustMapReader();
  CDustMapReader(const CDustMapReader&) = delete;
  CDustMapReader& operator=(const CDustMapReader&) = delete;

  // 1003 for a malformed blob or a stream that ends early, 1005 for memory,
  // 'zlib' errors of the inflater. A failed load keeps what was loaded
  // before.
  IPlavexError* Load(uint32_t size, const void* blob);

  IPlavexManager* GetManager() const { return m_pManager; }
  long GetState() const { return m_nState; }
  IPlavexImage* GetMapImage() const { return m_pMap; }
  long GetReferenceModel() const { return m_nRefModel; }
  long GetMapWidth() const { return m_nMapWidth; }
  long GetMapHeight() const { return m_nMapHeight; }
  long GetReferenceValue() const { return m_nRefValue; }
  long GetReferenceExitPupil() const { return m_nRefExitPupil; }
  long GetReferenceAperture() const { return m_nRefAperture; }
  const CDustBlockList& GetBlocks() const { return m_blocks; }
  long GetCompressedLength() const { return m_nCompressed; }

 private:
  IPlavexManager* m_pManager;
  long m_nState = kStateEmpty;
  IPlavexImage* m_pMap = nullptr;
  long m_nRefModel = 0;
  long m_nMapWidth = 0;
  long m_nMapHeight = 0;
  long m_nRefValue = 0;
  long m_nRefExitPupil = 0;
  long m_nRefAperture = 0;
  CDustBlockList m_blocks;
  long m_nCompressed = 0;
};
