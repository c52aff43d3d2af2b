// Converts between grey and RGB and between 8 and 16 bits per sample
// without colour management. Either setting can follow the source. While the
// source already has the wanted format the filter passes it through, and it
// re-checks that whenever its source changes.
#pragma once
#include "framework/CPlavexFilterBase.h"

// A null IPlavexError* means success; a returned error belongs to the caller, who passes it on or
// releases it.
class ZR_EXPORT CPlavexFilterColorSpace : public CPlavexFilterBase {
 public:
  // Channels and depth are chosen separately: kSpaceGrey with kDepthAsSource asks for grey at
  // whatever sample size the source has.
  enum eOutputColorSpace { kSpaceAsSource = 0, kSpaceGrey = 1, kSpaceRGB = 2 };
  // Bits per sample, not per pixel: kDepth8 with an RGB output makes 24 bits a pixel.
  enum eOutputBitDepth { kDepthAsSource = 0, kDepth8 = 1, kDepth16 = 2 };

  explicit CPlavexFilterColorSpace(IPlavexManager* manager);
  ~CPlavexFilterColorSpace() override;

  IPlavexError* SetOutputColorSpace(eOutputColorSpace space, eOutputBitDepth depth, bool notify);
  eOutputColorSpace GetOutputColorSpace() const;
  eOutputBitDepth GetOutputBitDepth() const;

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
  // Each overload undoes the LockTile() that takes the same kind of address, so a lock taken
  // through a grid is given back with that grid, column and row.
  IPlavexError* UnlockTile(const IPlavexTileGrid* grid, long column, long row) const override;
  IPlavexError* UnlockTile(const IPlavexTileID& id) const override;
  IPlavexError* UnlockTile(long column, long row) const override;
  // The grid comes back through the pointer and is the caller's to Release().
  IPlavexError* MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  IPlavexError* PlavexAddedDataSource(const IPlavexDataSource* source) override;
  IPlavexError* PlavexRemovedDataSource(const IPlavexDataSource* source) override;

  // Returns the flag as it stands and runs no check, so while a check is pending it can still
  // describe the former source or settings.
  bool IsPassThrough() const { return m_bPassThrough; }

 protected:
  IPlavexError* GetFilteredColorSpace(const IPlavexDataSource** sources, long count,
                                      long* colorSpace) const override;
  IPlavexError* FilterColorSpace(const IPlavexDataSource* source,
                                 IPlavexDataDestination::ChangeColorSpace* change) override;
  IPlavexError* FilterUpdateAll(const IPlavexDataSource* source) override;
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

  // The output colour space for an input colour space (0: no valid output).
  long DoColorSpaceFiltering(long colorSpace) const;
  // Settles the pass-through state against the source's colour space.
  IPlavexError* CheckSourceColorSpace() const;

 private:
  // Const, like CheckSourceColorSpace(), so that const reading methods can call it;
  // m_bCheckPending is mutable for the same reason.
  IPlavexError* CheckPending() const;
  // Asks about the settings only, not the source: kSpaceGrey with kDepthAsSource gives false even
  // over a grey source.
  bool BothAsSource() const { return m_eSpace == kSpaceAsSource && m_eDepth == kDepthAsSource; }

  mutable bool m_bCheckPending;
  // The output format follows from these two and the source together, so a change to either puts
  // an earlier pass-through decision out of date.
  eOutputColorSpace m_eSpace;
  eOutputBitDepth m_eDepth;
};
