// One square tile of a CPlavexImage: its rectangle, its invalid part and its
// buffer (tile size rows of row bytes each, allocated on first use). The
// manager's tile store may move the buffer of an unlocked tile to the cache
// file; locking the tile brings it back. A buffer that is written before it
// is read is not zero-filled first: the parts not written yet are kept, and
// filled with zeros when the buffer is first read, locked or moved out, so
// every tile reads as zeros where it was never written.
#pragma once
#include <cstddef>
#include <list>
#include <utility>
#include <vector>
#include "plavex/IPlavexImage.h"
#include "plavex/IPlavexTile.h"

class CPlavexTileStore;

class CPlavexTile final : public IPlavexTile {
 public:
  CPlavexTile(IPlavexImage* image, CPlavexTileStore* store, long column, long row, long tileSize);
  ~CPlavexTile() override;

  // New geometry (rect clipped to the image, empty when the tile lies
  // outside) and colour space; the tile becomes wholly invalid. A buffer of
  // another size is dropped, or kept until the last unlock while locked.
  void Reshape(const PlavexRect& rect, long colorSpace);
  // Marks rect (image coordinates) valid.
  void ValidateRect(const PlavexRect& rect);
  // The buffer, locked until Unlock: allocated when missing, with every
  // byte defined (zeros where nothing was written); null when memory runs
  // out or the tile has no colour space.
  uint8_t* PinForWrite(IPlavexError** err);
  // The same for a write of part (image coordinates, inside the tile's
  // rectangle) that the caller then makes whole; other bytes not yet
  // written stay pending.
  uint8_t* PinForWrite(const PlavexRect& part, IPlavexError** err);
  // The buffer locked until Unlock when the tile has one; null without a
  // buffer (its pixels read as zeros, nothing to unlock) or on an error.
  const uint8_t* PinForRead(IPlavexError** err);
  long RowBytes() const { return m_rowBytes; }
  // Called by the store, which holds its lock: writes the buffer of this
  // unlocked tile to the cache file and frees it; false when that fails.
  bool WriteOut();
  const PlavexRect& Rect() const { return m_rect; }

  IPlavexError* Invalidate() override;
  IPlavexError* GetID(IPlavexTileID* id) const override;
  IPlavexError* GetRect(PlavexRect* rect) const override;
  IPlavexError* GetRowBytes(long* rowBytes) const override;
  IPlavexError* GetImage(IPlavexImage** image) const override;
  bool GetInvalidRect(PlavexRect* rect) const override;
  IPlavexError* InvalidateRect(const PlavexRect& rect) override;
  IPlavexError* Validate() override;
  bool IsInvalid() const override;
  IPlavexError* Lock(void** data, BITMAPINFOHEADER** header) override;
  IPlavexError* Unlock() override;
  IPlavexError* SetValid(bool valid) override;
  long GetColumn() const override { return m_column; }
  long GetRow() const override { return m_row; }
  IPlavexError* GetColorSpace(long* colorSpace) const override;
  long GetTileSize() const override { return m_tileSize; }
  long GetLockCount() const override { return m_locks; }
  bool HasData() const override { return m_data != nullptr || m_spillOffset >= 0; }
  bool IsValid() const override { return m_invalid.empty(); }

 private:
  // Up to this many disjoint invalid rectangles are kept exactly; beyond it
  // they merge into their bounding rectangle.
  enum { kMaxInvalidParts = 32 };

  // These run with the store's lock held.
  void DropBuffer();
  // Zero-fills what was never written: the pending parts of the rectangle
  // and the bytes around it (rows below it, columns right of it, padding).
  void FillPending();
  uint8_t* Pin(bool create, IPlavexError** err);
  bool ReadBack(IPlavexError** err);
  void ForgetSlot();
  void FreeBuffer(uint8_t* data, size_t bytes);

  IPlavexImage* m_image;
  CPlavexTileStore* m_store;
  long m_column;
  long m_row;
  long m_tileSize;
  CPlavexRect m_rect;
  long m_colorSpace = 0;
  long m_rowBytes = 0;
  uint8_t* m_data = nullptr;
  size_t m_dataBytes = 0;
  // Buffers replaced while locked (with their sizes), freed at the last unlock.
  std::vector<std::pair<uint8_t*, size_t>> m_pinned;
  long m_locks = 0;
  // The place in the store's list while unlocked with a buffer in memory.
  std::list<CPlavexTile*>::iterator m_position;
  bool m_listed = false;
  // Where the buffer stands in the cache file (-1: not there).
  long long m_spillOffset = -1;
  size_t m_spillBytes = 0;
  // Disjoint rectangles (image coordinates) that are invalid.
  std::vector<CPlavexRect> m_invalid;
  // Of a buffer allocated without zero-filling: the disjoint parts of the
  // rectangle not written yet, and whether the bytes around the rectangle
  // are still to be zeroed.
  std::vector<CPlavexRect> m_unwritten;
  bool m_marginPending = false;
  BITMAPINFOHEADER m_header;
};
