// Base class of every image filter: a node of the framework graph that, as a
// data source, hands out tiles generated on demand into its own cache image
// and, as a data destination, receives change notifications from its
// sources. Derived filters supply GetFilterCode, GetFilterDescription and
// ProcessTile and override the geometry, mapping and notification
// operations they need. The order of the virtual operations is part of the
// exported interface.
//
// While disabled or pass-through, every data-source operation goes to the
// first source unchanged; with no source connected those operations answer
// code 1003.
#pragma once
#include <map>

#include "framework/CPlavexFilterWatcher.h"
#include "framework/CQuiroChrono.h"
#include "framework/base/ZrSourceIds.h"
#include "plavex/Plavex.h"

class ZR_EXPORT CPlavexFilterBase : public IPlavexFilter {
 public:
  class CProcessInfo;
  class CIntermediateCache;
  class CPixelPtr;
  class CPixelBitPtr;

  // Source identifier of the base's and its cache's errors.
  enum { kErrorSource = zrsrc::kFilterBase };

  CPlavexFilterBase(IPlavexManager* manager, long cacheUsage);
  // Destroys the cache image and frees the records of processes still open.
  // Ends no process and tells no watcher: callers end their processes and
  // remove their watchers first.
  ~CPlavexFilterBase() override;

  // Source side.
  IPlavexError* PlavexAddedDataDestination(IPlavexDataDestination* destination) override;
  IPlavexError* PlavexRemovedDataDestination(IPlavexDataDestination* destination) override;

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

  IPlavexError* Enable(bool enable, bool notify) override;
  bool IsEnabled() const override;
  IPlavexManager* GetManager() const override;
  long GetFilterID() const override;
  long GetFilterCode() const override = 0;
  const char* GetFilterDescription() const override = 0;

  // Identity mappings by default.
  IPlavexError* FilterPoint(double* x, double* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterPoint(long* x, long* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterPoint(double* x, double* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterPoint(long* x, long* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const override;

  // Computes tile through ProcessTile, with a temporary process record
  // holding sources when they are given, and marks it valid on success.
  virtual IPlavexError* GenerateTile(IPlavexTile* tile, const IPlavexDataSource** sources, long count);
  // Eager processing: the destination is filled one tile per ExecuteProcess.
  virtual IPlavexError* Process(const IPlavexDataSource** sources, long count, IPlavexImage* destination);
  virtual IPlavexError* BeginProcess(long* id, const IPlavexDataSource** sources, long count,
                                     IPlavexImage* destination);
  // done and total may be null; after the last tile one more call reports
  // 0 of 0.
  virtual IPlavexError* ExecuteProcess(long id, long* done, long* total);
  virtual IPlavexError* GetProcessInfo(long id, const IPlavexDataSource*** sources, long* count,
                                       IPlavexImage** destination);
  virtual IPlavexError* EndProcess(long id);
  virtual long GetCacheUsage() const;
  virtual IPlavexError* SetCacheUsage(long usage);
  virtual IPlavexError* AddWatcher(CPlavexFilterWatcher* watcher);
  virtual IPlavexError* RemoveWatcher(CPlavexFilterWatcher* watcher);

 protected:
  // Calls every watcher in map order; stops at the first failure.
  virtual IPlavexError* NotifyWatchers(long code, void* data);

  // Locks the cache tile that corresponds to tile and makes sure its content
  // is valid.
  virtual IPlavexError* LockAndGenerate(void** data, IPlavexTile* tile, BITMAPINFOHEADER** header);
  // Brings the cache image up to date with the settings (while dirty).
  virtual IPlavexError* CheckCache();
  // Marks the cache tiles under rect invalid (rect clamped to the cache).
  virtual IPlavexError* InvalidateCache(const PlavexRect& rect);
  // Output geometry for a source list; by default the first source's.
  virtual IPlavexError* GetFilteredSize(const IPlavexDataSource** sources, long count, long* width,
                                        long* height) const;
  virtual IPlavexError* GetFilteredColorSpace(const IPlavexDataSource** sources, long count,
                                              long* colorSpace) const;
  virtual IPlavexError* GetFilteredResolution(const IPlavexDataSource** sources, long count,
                                              double* resolution) const;
  virtual IPlavexError* GetFilteredTransform(const IPlavexDataSource** sources, long count, bool* flip,
                                             double* rotation) const;
  virtual IPlavexError* GetFilteredPalette(const IPlavexDataSource** sources, long count,
                                           PlavexPalette* palette) const;

  // Notification handlers (PlavexNotify dispatches by code). They run
  // whether or not the filter is enabled.
  virtual IPlavexError* FilterUser(const IPlavexDataSource* source, long code, void* data);
  virtual IPlavexError* FilterData(const IPlavexDataSource* source, PlavexRect* rect);
  virtual IPlavexError* FilterSize(const IPlavexDataSource* source, IPlavexDataDestination::ChangeSize* change);
  virtual IPlavexError* FilterColorSpace(const IPlavexDataSource* source,
                                         IPlavexDataDestination::ChangeColorSpace* change);
  virtual IPlavexError* FilterResolution(const IPlavexDataSource* source,
                                         IPlavexDataDestination::ChangeResolution* change);
  virtual IPlavexError* FilterTransform(const IPlavexDataSource* source,
                                        IPlavexDataDestination::ChangeTransform* change);
  virtual IPlavexError* FilterPalette(const IPlavexDataSource* source,
                                      IPlavexDataDestination::ChangePalette* change);
  virtual IPlavexError* FilterDestroy(const IPlavexDataSource* source);
  virtual IPlavexError* FilterUpdateAll(const IPlavexDataSource* source);

  // The filter's pixel work: fill the tile's invalid part. Sources come from
  // info when it is given, else from the filter. Marking the tile valid is
  // the caller's task.
  virtual IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) = 0;
  // Runs ProcessTile with a temporary process record holding sources when
  // they are given (none otherwise); the tile's validity is left alone.
  IPlavexError* ProcessTileWithSources(IPlavexTile* tile, const IPlavexDataSource** sources, long count);
  // Makes the record of a new eager process; null when out of memory.
  virtual CProcessInfo* AllocateProcessInfo(long id, const IPlavexDataSource** sources, long count,
                                            IPlavexImage* destination);

 public:
  // Destination side.
  IPlavexError* PlavexNotify(const IPlavexDataSource* source, long code, void* data) override;
  IPlavexError* PlavexAddedDataSource(const IPlavexDataSource* source) override;
  IPlavexError* PlavexRemovedDataSource(const IPlavexDataSource* source) override;

  // The current source array and count.
  void GetSources(const IPlavexDataSource*** sources, long* count) const;
  // Ends a tile pass that locked tile: unlocks it and, when err is null and
  // the unlock worked, validates it. Returns err (an unlock error released)
  // or the unlock's or the validation's error, each wrapped with errSource.
  static IPlavexError* EndTilePass(IPlavexTile* tile, IPlavexError* err, long errSource);

 protected:
  // The object as its destinations see it (the source-side pointer).
  const IPlavexDataSource* AsSource() const { return static_cast<const IPlavexDataSource*>(this); }
  // Sends a change notification to every destination.
  IPlavexError* SendNotification(long code, void* data) const;
  // After a parameter change: the data-changed notification for the whole
  // filtered output, when notify is set, the filter is enabled and a first
  // source is connected.
  IPlavexError* NotifyWholeOutput(bool notify);
  // The first source of the filter, or code 1003 when none is connected.
  IPlavexError* GetFirstSource(const IPlavexDataSource** source) const;
  // The first source of a list, or code 1003 for an empty list.
  static IPlavexError* GetFirstSource(const IPlavexDataSource** sources, long count,
                                      const IPlavexDataSource** source);
  // Invalidates the existing tiles of image under rect: a tile wholly
  // covered is invalidated whole, else only its clipped part.
  static IPlavexError* InvalidateTiles(IPlavexImage* image, const PlavexRect& rect);
  // The tile of a grid cell, with its rectangle, clipped rectangle and row
  // bytes where asked for (the first part of a grid-cell lock).
  static IPlavexError* GetGridCell(const IPlavexTileGrid* grid, long column, long row, IPlavexTile** tile,
                                   PlavexRect* tileRect, PlavexRect* clipRect, long* rowBytes);
  // Copies the source's pixels under the tile's rectangle into the tile
  // (what a disabled filter shows); the tile's validity is left alone.
  static IPlavexError* CopySourceTile(const IPlavexDataSource* source, IPlavexTile* tile);

  long m_nFilterID;
  IPlavexManager* m_pManager;
  IPlavexImage* m_pCache;
  bool m_bDirty;
  long m_nCacheUsage;
  bool m_bPassThrough;
  const IPlavexDataSource** m_ppSources;
  long m_nSources;
  IPlavexDataDestination** m_ppDestinations;
  long m_nDestinations;
  bool m_bEnabled;
  std::map<long, CProcessInfo*> m_mapProcesses;
  long m_nNextProcessID;
  std::map<CPlavexFilterWatcher*, long> m_mapWatchers;
  CQuiroChrono m_chrono;

 private:
  // Where a data-source operation goes: the cache image (brought up to
  // date) while enabled and not pass-through, else the first source.
  IPlavexError* GetTarget(const IPlavexDataSource** target) const;
  bool UsesCache() const { return m_bEnabled && !m_bPassThrough; }
  // Takes one of the locks held through the filter on a cache tile; false
  // when tile is not a cache tile locked that way.
  bool ReleaseCacheLock(const IPlavexTile* tile, IPlavexTileID* id) const;

  long m_nSourceCapacity;
  long m_nDestinationCapacity;
  // Locks held through the filter on cache tiles, by tile index.
  mutable std::map<long, long> m_mapCacheLocks;

  CPlavexFilterBase(const CPlavexFilterBase&) = delete;
  CPlavexFilterBase& operator=(const CPlavexFilterBase&) = delete;
};

#include "framework/CPixelBitPtr.h"
#include "framework/CPixelPtr.h"
#include "framework/CProcessInfo.h"
#include "framework/CIntermediateCache.h"
