// One square tile of a CPlavexImage: its rectangle, its invalid part and its
// buffer (tile size rows of row bytes each, allocated on first use).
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
  // The buffer, allocated zero-filled when missing; null when memory runs
  // out or the tile has no colour space.
  uint8_t* Buffer(IPlavexError** err);
  // The buffer if there is one (reads of a tile without one give zeros).
  const uint8_t* Data() const { return m_data; }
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

  void Subtract(const PlavexRect& rect);
  void DropBuffer();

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
  BITMAPINFOHEADER m_header;
};
