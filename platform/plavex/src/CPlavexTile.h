// One square tile of a CPlavexImage: its rectangle, its invalid part and its
// buffer (tile size rows of row bytes each, allocated on first use). A
// buffer that is written before it is read is not zero-filled first: the
// parts not written yet are kept, and filled with zeros when the buffer is
// first read or locked, so every tile reads as zeros where it was never
// written.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>
#include "plavex/IPlavexImage.h"
#include "plavex/IPlavexTile.h"

struct CPlavexTileCounters;

class CPlavexTile final : public IPlavexTile {
 public:
  CPlavexTile(IPlavexImage* image, CPlavexTileCounters* counters, long column, long row, long tileSize);
  ~CPlavexTile() override;

  // New geometry (rect clipped to the image, empty when the tile lies
  // outside) and colour space; the tile becomes wholly invalid. A buffer of
  // another size is dropped, or kept until the last unlock while locked.
  void Reshape(const PlavexRect& rect, long colorSpace);
  // Marks rect (image coordinates) valid.
  void ValidateRect(const PlavexRect& rect);
  // The buffer, allocated when missing, with every byte defined (zeros
  // where nothing was written); null when memory runs out or the tile has no
  // colour space.
  uint8_t* Buffer(IPlavexError** err);
  // The buffer for a write of part (image coordinates, inside the tile's
  // rectangle) that the caller then makes whole; other bytes not yet written
  // stay pending.
  uint8_t* WriteBuffer(const PlavexRect& part, IPlavexError** err);
  // The buffer if there is one, every byte defined (reads of a tile without
  // one give zeros).
  const uint8_t* ReadData();
  long RowBytes() const { return m_rowBytes; }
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
  bool HasData() const override { return m_data != nullptr; }
  bool IsValid() const override { return m_invalid.empty(); }

 private:
  // Up to this many disjoint invalid rectangles are kept exactly; beyond it
  // they merge into their bounding rectangle.
  enum { kMaxInvalidParts = 32 };

  void DropBuffer();
  uint8_t* Allocate(IPlavexError** err);
  // Zero-fills what was never written: the pending parts of the rectangle
  // and the bytes around it (rows below it, columns right of it, padding).
  void FillPending();

  void FreeBuffer(uint8_t* data, size_t bytes);

  IPlavexImage* m_image;
  CPlavexTileCounters* m_counters;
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
  // Disjoint rectangles (image coordinates) that are invalid.
  std::vector<CPlavexRect> m_invalid;
  // Of a buffer allocated without zero-filling: the disjoint parts of the
  // rectangle not written yet, and whether the bytes around the rectangle
  // are still to be zeroed.
  std::vector<CPlavexRect> m_unwritten;
  bool m_marginPending = false;
  BITMAPINFOHEADER m_header;
};
