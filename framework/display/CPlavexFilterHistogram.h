// Counts the sample values of the image flowing through it without changing
// the image: every data-source operation goes to its single source. Each
// tile inside the counted area is counted once, whenever anybody locks it
// through the filter; the host completes the counts in idle time
// (SpendTime) or at once (ForceCompletion). Watchers hear 'hsto' after a
// counted tile while the counts are incomplete and 'hstp' once they are
// complete; destinations get -2100 and -2099 with the filter as data.
#pragma once
#include <vector>

#include "framework/CPlavexFilterBase.h"

class ZR_EXPORT CPlavexFilterHistogram : public CPlavexFilterBase {
 public:
  enum : long {
    kNotifyIncomplete = -2100,
    kNotifyComplete = -2099,
    kWatchIncomplete = PLAVEX_FOURCC('h', 's', 't', 'o'),
    kWatchComplete = PLAVEX_FOURCC('h', 's', 't', 'p'),
  };

  explicit CPlavexFilterHistogram(IPlavexManager* manager);
  ~CPlavexFilterHistogram() override;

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

  // Only stores the flag: no notification, nothing marked.
  IPlavexError* Enable(bool enable, bool notify) override;
  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;
  // The filter never produces tiles of its own (1007).
  IPlavexError* GenerateTile(IPlavexTile* tile, const IPlavexDataSource** sources, long count) override;
  IPlavexError* Process(const IPlavexDataSource** sources, long count, IPlavexImage* destination) override;
  IPlavexError* BeginProcess(long* id, const IPlavexDataSource** sources, long count,
                             IPlavexImage* destination) override;
  IPlavexError* ExecuteProcess(long id, long* done, long* total) override;
  IPlavexError* GetProcessInfo(long id, const IPlavexDataSource*** sources, long* count,
                               IPlavexImage** destination) override;
  IPlavexError* EndProcess(long id) override;

  // The region to count (all zero: the whole image); counting restarts.
  IPlavexError* SetCrop(const PlavexRect& crop);
  const PlavexRect& GetCrop() const { return m_crop; }
  // Bits delivered (0 before initialisation or for a channel not counted);
  // out receives 2^bits counters, neighbouring counters summed for fewer
  // bits than the data has.
  long GetHistogram(long channel, unsigned long* out, long bits) const;
  long GetNativeBits() const { return m_nNativeBits; }
  // Counts tiles until the budget in milliseconds is spent (the tile in
  // progress is finished); a disabled filter counts nothing and returns.
  IPlavexError* SpendTime(unsigned long milliseconds);
  IPlavexError* ForceCompletion();
  bool IsComplete() const;

  // Destination side.
  IPlavexError* PlavexNotify(const IPlavexDataSource* source, long code, void* data) override;
  IPlavexError* PlavexAddedDataSource(const IPlavexDataSource* source) override;
  IPlavexError* PlavexRemovedDataSource(const IPlavexDataSource* source) override;

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

  IPlavexError* GetSource() const;
  IPlavexError* Initialize() const;
  IPlavexError* DoHistogram(void* data, const PlavexRect& tileRect, long rowBytes) const;
  IPlavexError* CalculateTile(unsigned long tileIndex) const;
  virtual IPlavexError* AllocateHistogram(unsigned long count) const;
  virtual IPlavexError* FreeHistogram() const;

 private:
  IPlavexError* SourceChanged(const IPlavexDataSource* source, bool added);
  void Forget() const { m_pSource = nullptr; }
  void CountRows(const BYTE* data, const PlavexRect& rect, long rowBytes) const;

  // Counting is bookkeeping behind const data-source operations.
  mutable const IPlavexDataSource* m_pSource;
  mutable unsigned long* m_pCounts;
  mutable unsigned long m_nCountEntries;
  PlavexRect m_crop;
  mutable PlavexRect m_area;
  mutable std::vector<unsigned char> m_vecTileFlags;
  mutable long m_nTileColumns;
  mutable long m_nTileSize;
  mutable long m_nColorSpace;
  mutable long m_nNativeBits;
  mutable long m_nChannels;
  mutable long m_nFirstChannel;
  mutable long m_nWidth;
  mutable long m_nHeight;
  mutable long m_nFirstTileColumn;
  mutable long m_nFirstTileRow;
  mutable bool m_bInitialized;  // the flags describe the counted area (it may have no tiles)
  IPlavexImage* m_pProcessDestination;
  IPlavexTileGrid* m_pProcessGrid;
  long m_nProcessColumn;
  long m_nProcessRow;
};
