// An image whose tiles are generated on demand by a virtual operation of its
// own: it wraps a framework image, forwards every image operation to it and,
// when a tile is locked that is wholly or partly invalid, fills it through
// GenerateCacheTile before handing out its data.
#pragma once
#include "framework/CPlavexFilterBase.h"

class ZR_EXPORT CPlavexFilterBase::CIntermediateCache : public IPlavexImage {
 public:
  CIntermediateCache(CPlavexFilterBase* owner, CProcessInfo* info);
  // Destroys the wrapped image.
  ~CIntermediateCache() override;

  // Makes the wrapped image through the owner's manager (usage 1) when there
  // is none yet.
  IPlavexError* CreateImage();
  // Marks every tile, or the tiles under rect, invalid.
  IPlavexError* Invalidate();
  IPlavexError* InvalidateRect(const PlavexRect& rect);
  // Locks the wrapped image's tile with tile's id and generates it when it is
  // wholly or partly invalid.
  IPlavexError* LockAndGenerate(void** data, IPlavexTile* tile, BITMAPINFOHEADER** header) const;

  CPlavexFilterBase* GetOwner() const { return m_pOwner; }
  CProcessInfo* GetProcessInfo() const { return m_pInfo; }
  IPlavexImage* GetImage() const { return m_pImage; }

  // IPlavexDataSource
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
  IPlavexError* LockTile(void** data, const IPlavexTileID& id, BITMAPINFOHEADER** header) const override;
  IPlavexError* LockTile(void** data, long column, long row, BITMAPINFOHEADER** header) const override;
  IPlavexError* UnlockTile(const IPlavexTileGrid* grid, long column, long row) const override;
  IPlavexError* UnlockTile(const IPlavexTileID& id) const override;
  IPlavexError* UnlockTile(long column, long row) const override;
  IPlavexError* MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const override;
  IPlavexError* ForEachTile(const PlavexRect* rect, TileVisitor visit, void* context) const override;

  // IPlavexImage
  void Destroy() override;
  IPlavexManager* GetManager() const override;
  long GetID() const override;
  long GetUsage() const override;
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

  // Fills one tile of the wrapped image (its invalid part).
  virtual IPlavexError* GenerateCacheTile(IPlavexTile* tile) = 0;

 protected:
  CPlavexFilterBase* m_pOwner;
  CProcessInfo* m_pInfo;
  IPlavexImage* m_pImage;

 private:
  // The wrapped image, or code 1003 before CreateImage.
  IPlavexError* Wrapped(IPlavexImage** image) const;

  CIntermediateCache(const CIntermediateCache&) = delete;
  CIntermediateCache& operator=(const CIntermediateCache&) = delete;
};
