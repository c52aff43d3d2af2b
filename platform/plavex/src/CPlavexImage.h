// A tiled framework image. Tile objects are made when first asked for (a
// lock, a write or a request for the object) and kept for the image's life,
// in a sparse map; tile buffers are allocated on first use.
#pragma once
#include <map>
#include <utility>
#include "plavex/IPlavexImage.h"

class CPlavexManager;
class CPlavexTile;

class CPlavexImage final : public IPlavexImage {
 public:
  CPlavexImage(CPlavexManager* manager, long id, long usage, long tileSize);

  IPlavexError* GetWidth(long* width) const override;
  IPlavexError* GetHeight(long* height) const override;
  IPlavexError* GetColorSpace(long* colorSpace) const override;
  IPlavexError* GetResolution(double* resolution) const override;
  IPlavexError* GetFlip(bool* flip) const override;
  IPlavexError* GetRotation(double* rotation) const override;
  IPlavexError* GetTileSize(long* tileSize) const override;
  IPlavexError* GetPalette(PlavexPalette* palette) const override;
  IPlavexError* TileExists(const IPlavexTileID& id, bool* exists) const override;
  IPlavexError* TileExists(long column, long row, bool* exists) const override;
  IPlavexError* GetTile(const IPlavexTileID& id, IPlavexTile** tile) const override;
  IPlavexError* GetTile(long column, long row, IPlavexTile** tile) const override;
  IPlavexError* LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect, long* rowBytes,
                         const IPlavexTileGrid* grid, long column, long row,
                         BITMAPINFOHEADER** header) const override;
  IPlavexError* LockTile(void** data, const IPlavexTileID& id,
                         BITMAPINFOHEADER** header) const override;
  IPlavexError* LockTile(void** data, long column, long row,
                         BITMAPINFOHEADER** header) const override;
  IPlavexError* UnlockTile(const IPlavexTileGrid* grid, long column, long row) const override;
  IPlavexError* UnlockTile(const IPlavexTileID& id) const override;
  IPlavexError* UnlockTile(long column, long row) const override;
  IPlavexError* GetPixel(long x, long y, PlavexPixel* pixel) const override;
  IPlavexError* MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const override;
  IPlavexError* ForEachTile(const PlavexRect* rect, TileVisitor visit, void* context) const override;

  void Destroy() override;
  IPlavexManager* GetManager() const override;
  long GetID() const override { return m_id; }
  long GetUsage() const override { return m_usage; }
  IPlavexError* SetUsage(long usage) override;
  IPlavexError* SetSize(long width, long height) override;
  IPlavexError* SetColorSpace(long colorSpace) override;
  IPlavexError* SetResolution(double resolution) override;
  IPlavexError* SetTransform(bool flip, double rotation, bool relative) override;
  IPlavexError* SetPalette(const PlavexPalette* palette) override;
  IPlavexError* GetDataSize(const PlavexRect& rect, long* rowBytes, long* size) const override;
  IPlavexError* GetData(void* buffer, long rowBytes, const PlavexRect& rect) const override;
  IPlavexError* SetPixel(long x, long y, const PlavexPixel& pixel) override;
  IPlavexError* SetData(const void* data, long rowBytes, const PlavexRect& rect) override;
  IPlavexError* SetData(const void* data, long rowBytes, bool flip, double rotation,
                        const PlavexRect& rect) override;

 private:
  ~CPlavexImage() override;

  long Columns() const { return m_width > 0 ? (m_width + m_tileSize - 1) / m_tileSize : 0; }
  long Rows() const { return m_height > 0 ? (m_height + m_tileSize - 1) / m_tileSize : 0; }
  bool InRange(long column, long row) const {
    return column >= 0 && row >= 0 && column < Columns() && row < Rows();
  }
  PlavexRect TileRect(long column, long row) const;
  // The tile at (column, row), made when missing; null with an error for a
  // cell outside the image.
  CPlavexTile* Tile(long column, long row, IPlavexError** err) const;
  CPlavexTile* FindTile(long column, long row) const;
  bool IdToCell(const IPlavexTileID& id, long* column, long* row) const;
  IPlavexError* GridToCell(const IPlavexTileGrid* grid, long column, long row, long* c,
                           long* r) const;
  // Rect well formed and inside the image.
  bool RectInside(const PlavexRect& rect) const;
  void ReshapeTiles();
  IPlavexError* CopyIn(const uint8_t* data, long rowBytes, const PlavexRect& rect);

  CPlavexManager* m_manager;
  long m_id;
  long m_usage;
  long m_tileSize;
  long m_width = 0;
  long m_height = 0;
  long m_colorSpace = 0;
  double m_resolution = 0.0;
  bool m_flip = false;
  double m_rotation = 0.0;
  PlavexPalette m_palette;
  // Keyed by (row, column), so that walks go row by row.
  mutable std::map<std::pair<long, long>, CPlavexTile*> m_tiles;
};
