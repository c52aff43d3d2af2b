/*
 * Implements the common part of a filter that sits between data sources and data destinations.
 * Queries and tile locks pass through GetTarget, which picks either the filter's cache or its
 * first source; locks on cache tiles continue into LockAndGenerate, and unlocks consult
 * m_mapCacheLocks to find the way back. Notifications from a source enter at PlavexNotify, mark
 * the cache dirty or invalidate an area, and are then sent on to the destinations. Errors are
 * returned as pointers, with null for success, and a caller that drops one must release it.
 */
#include "framework/CPlavexFilterBase.h"
#include "framework/base/ZrErrorCodes.h"

#include <new>

namespace {

const long kSrc = CPlavexFilterBase::kErrorSource;

// True for success; a failure is released.
bool Found(IPlavexError* err) {
  // Only for lookups whose failure just selects another route, since the error's details are lost
  // here.
  if (!err) return true;
  err->Release();
  return false;
}

// Process-wide filter id counter; ids are never reused. Callers serialise
// filter construction.
long s_nNextFilterID = 1;

}  // namespace

// The filter starts enabled, dirty and without a cache. Both capacities start at 0, so the first
// source or destination reported forces an array to be allocated.
CPlavexFilterBase::CPlavexFilterBase(IPlavexManager* manager, long cacheUsage)
    : m_nFilterID(s_nNextFilterID++),
      m_pManager(manager),
      m_pCache(nullptr),
      m_bDirty(true),
      m_nCacheUsage(cacheUsage),
      m_bPassThrough(false),
      m_ppSources(nullptr),
      m_nSources(0),
      m_ppDestinations(nullptr),
      m_nDestinations(0),
      m_bEnabled(true),
      m_nNextProcessID(1),
      m_chrono(nullptr),
      m_nSourceCapacity(0),
      m_nDestinationCapacity(0) {}

CPlavexFilterBase::~CPlavexFilterBase() {
  // Records of processes still open are freed; no process is ended through
  // EndProcess and no watcher is told.
  for (auto& entry : m_mapProcesses) entry.second->Destroy();
  m_mapProcesses.clear();
  m_mapWatchers.clear();
  if (m_pCache) {
    m_pCache->Destroy();
    m_pCache = nullptr;
  }
  // Only the pointer arrays belong to the filter; the sources and destinations they list are not
  // deleted.
  delete[] m_ppSources;
  delete[] m_ppDestinations;
}

// ---------------------------------------------------------------------------
// Sources and destinations

void CPlavexFilterBase::GetSources(const IPlavexDataSource*** sources, long* count) const {
  // Hands out the filter's own array, not a copy. A later PlavexAddedDataSource may delete it, so
  // callers must not keep the pointer across changes to the connections.
  if (sources) *sources = m_ppSources;
  if (count) *count = m_nSources;
}

// Closes work on a locked tile. The tile is unlocked whether or not the work failed, and Validate
// runs only when both the work and the unlock succeeded, so a half-written tile is not marked
// valid here. If both failed, the work's error is returned and the unlock's error is released.
IPlavexError* CPlavexFilterBase::EndTilePass(IPlavexTile* tile, IPlavexError* err, long errSource) {
  IPlavexError* unlock = tile->Unlock();
  if (err) {
    if (unlock) unlock->Release();
    return IPlavexError::Add(nullptr, errSource, __LINE__, err);
  }
  if (unlock) return IPlavexError::Add(nullptr, errSource, __LINE__, unlock);
  return IPlavexError::Add(nullptr, errSource, __LINE__, tile->Validate());
}

IPlavexError* CPlavexFilterBase::GetFirstSource(const IPlavexDataSource** source) const {
  return GetFirstSource(m_ppSources, m_nSources, source);
}

IPlavexError* CPlavexFilterBase::GetFirstSource(const IPlavexDataSource** sources, long count,
                                                const IPlavexDataSource** source) {
  *source = nullptr;
  // A null first entry counts as no source, even when count is above 0.
  if (!sources || count <= 0 || !sources[0]) return PLAVEX_NEW(kSrc, 0, zrerr::kNoSource);
  *source = sources[0];
  return nullptr;
}

// Reads the whole list again instead of appending the new source, so the array takes its order
// from PlavexGetDataSources. The argument isn't needed for that.
IPlavexError* CPlavexFilterBase::PlavexAddedDataSource(const IPlavexDataSource* /*source*/) {
  const IPlavexDataDestination* self = this;
  long count = PlavexGetDataSourceCount(self);
  if (count > m_nSourceCapacity) {
    // The new array is allocated before the old one is deleted, so running out of memory leaves
    // the old array and count usable. Nothing is copied over because the fetch below fills the
    // array afresh.
    const IPlavexDataSource** array = new (std::nothrow) const IPlavexDataSource*[count];
    if (!array) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    delete[] m_ppSources;
    m_ppSources = array;
    m_nSourceCapacity = count;
  }
  m_nSources = count;
  IPlavexError* err = nullptr;
  if (count > 0) err = PlavexGetDataSources(self, m_ppSources, count);
  // Set even when the fetch failed, because the set of inputs has changed either way.
  m_bDirty = true;
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CPlavexFilterBase::PlavexRemovedDataSource(const IPlavexDataSource* /*source*/) {
  const IPlavexDataDestination* self = this;
  long count = PlavexGetDataSourceCount(self);
  // The array is never grown here, so the fetch must not exceed it: with room for 2 and 3
  // reported, only 2 are read.
  if (count > m_nSourceCapacity) count = m_nSourceCapacity;  // a removal never adds sources
  m_nSources = count;
  IPlavexError* err = nullptr;
  if (count > 0) err = PlavexGetDataSources(self, m_ppSources, count);
  m_bDirty = true;
  return PLAVEX_ADD(kSrc, err);
}

// Works like PlavexAddedDataSource, growing the array only when needed, but leaves m_bDirty alone:
// who receives the output has no effect on its content.
IPlavexError* CPlavexFilterBase::PlavexAddedDataDestination(IPlavexDataDestination* /*destination*/) {
  long count = PlavexGetDataDestinationCount(AsSource());
  if (count > m_nDestinationCapacity) {
    IPlavexDataDestination** array = new (std::nothrow) IPlavexDataDestination*[count];
    if (!array) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
    delete[] m_ppDestinations;
    m_ppDestinations = array;
    m_nDestinationCapacity = count;
  }
  m_nDestinations = count;
  IPlavexError* err = nullptr;
  if (count > 0) err = PlavexGetDataDestinations(AsSource(), m_ppDestinations, count);
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CPlavexFilterBase::PlavexRemovedDataDestination(IPlavexDataDestination* /*destination*/) {
  long count = PlavexGetDataDestinationCount(AsSource());
  // The same limit as for sources; it keeps the fetch inside the allocated array.
  if (count > m_nDestinationCapacity) count = m_nDestinationCapacity;
  m_nDestinations = count;
  IPlavexError* err = nullptr;
  if (count > 0) err = PlavexGetDataDestinations(AsSource(), m_ppDestinations, count);
  return PLAVEX_ADD(kSrc, err);
}

// ---------------------------------------------------------------------------
// Data-source operations: the cache while enabled and not pass-through, else
// the first source.

IPlavexError* CPlavexFilterBase::GetTarget(const IPlavexDataSource** target) const {
  *target = nullptr;
  // Without the cache, a filter that has no source reports kNoSource from here, so on success the
  // target is never null.
  if (!UsesCache()) return PLAVEX_ADD(kSrc, GetFirstSource(target));
  // The cache follows the settings lazily; the object itself is never const.
  IPlavexError* err = const_cast<CPlavexFilterBase*>(this)->CheckCache();
  // A failed check leaves the target null, and callers must return before using it.
  if (err) return PLAVEX_ADD(kSrc, err);
  // CheckCache can succeed and still leave no cache; this turns that case into an error before a
  // caller dereferences the target.
  if (!m_pCache) return PLAVEX_NEW(kSrc, 0, zrerr::kNotAvailable);
  *target = m_pCache;
  return nullptr;
}

// Expands to a complete method body that returns on both paths. The macro declares target and err
// itself, so a method using it must not have parameters with those names.
#define ZR_FORWARD(call)                                   \
  do {                                                     \
    const IPlavexDataSource* target;                       \
    IPlavexError* err = GetTarget(&target);                \
    if (err) return PLAVEX_ADD(kSrc, err);                 \
    return PLAVEX_ADD(kSrc, target->call);                 \
  } while (0)

// The target is chosen anew on each call, so two queries in a row can be answered by different
// objects if the filter is disabled or switched to pass-through between them.
IPlavexError* CPlavexFilterBase::GetWidth(long* width) const { ZR_FORWARD(GetWidth(width)); }
IPlavexError* CPlavexFilterBase::GetHeight(long* height) const { ZR_FORWARD(GetHeight(height)); }
IPlavexError* CPlavexFilterBase::GetColorSpace(long* colorSpace) const { ZR_FORWARD(GetColorSpace(colorSpace)); }
IPlavexError* CPlavexFilterBase::GetResolution(double* resolution) const { ZR_FORWARD(GetResolution(resolution)); }
IPlavexError* CPlavexFilterBase::GetFlip(bool* flip) const { ZR_FORWARD(GetFlip(flip)); }
IPlavexError* CPlavexFilterBase::GetRotation(double* rotation) const { ZR_FORWARD(GetRotation(rotation)); }
IPlavexError* CPlavexFilterBase::GetTileSize(long* tileSize) const { ZR_FORWARD(GetTileSize(tileSize)); }
IPlavexError* CPlavexFilterBase::GetPalette(PlavexPalette* palette) const { ZR_FORWARD(GetPalette(palette)); }
IPlavexError* CPlavexFilterBase::TileExists(const IPlavexTileID& id, bool* exists) const {
  ZR_FORWARD(TileExists(id, exists));
}
IPlavexError* CPlavexFilterBase::TileExists(long column, long row, bool* exists) const {
  ZR_FORWARD(TileExists(column, row, exists));
}
IPlavexError* CPlavexFilterBase::GetTile(const IPlavexTileID& id, IPlavexTile** tile) const {
  ZR_FORWARD(GetTile(id, tile));
}
IPlavexError* CPlavexFilterBase::GetTile(long column, long row, IPlavexTile** tile) const {
  ZR_FORWARD(GetTile(column, row, tile));
}
// An unlock goes where its lock went: a cache tile locked through the filter
// is unlocked in the cache even when the filter was switched off or to
// pass-through in between (a filter may disable itself while it generates).
bool CPlavexFilterBase::ReleaseCacheLock(const IPlavexTile* tile, IPlavexTileID* id) const {
  // Returns true only after taking one counted lock off a tile of the cache. Every other outcome,
  // a failed query included, returns false and leaves the counts unchanged, so UnlockTile can
  // forward the call instead. The id may have been filled in even then.
  if (!tile || !m_pCache || m_mapCacheLocks.empty()) return false;
  IPlavexImage* image = nullptr;
  IPlavexError* err = tile->GetImage(&image);
  if (!err) err = tile->GetID(id);
  if (err) {
    err->Release();
    return false;
  }
  // Tiles of another image can have the same index as a cache tile, so the owner is compared
  // before the index is looked up.
  if (image != m_pCache) return false;
  auto it = m_mapCacheLocks.find(id->index);
  if (it == m_mapCacheLocks.end()) return false;
  // Locks are counted per tile index: after two locks the first unlock leaves 1 and the second
  // removes the entry. Removing it lets the callers' empty() test skip the lookup when no cache
  // tile is locked.
  if (--it->second == 0) m_mapCacheLocks.erase(it);
  return true;
}

IPlavexError* CPlavexFilterBase::UnlockTile(const IPlavexTileGrid* grid, long column, long row) const {
  IPlavexTile* tile = nullptr;
  IPlavexTileID id;
  // ReleaseCacheLock changes the count, so it stands last in the condition and runs only once the
  // tile has been found. When it returns true, the unlock in the cache must follow.
  if (grid && !m_mapCacheLocks.empty() && Found(grid->GetTile(column, row, &tile)) && ReleaseCacheLock(tile, &id))
    return PLAVEX_ADD(kSrc, m_pCache->UnlockTile(id));
  ZR_FORWARD(UnlockTile(grid, column, row));
}
IPlavexError* CPlavexFilterBase::UnlockTile(const IPlavexTileID& id) const {
  IPlavexTile* tile = nullptr;
  IPlavexTileID cacheId;
  // Asks m_pCache directly instead of going through GetTarget, so no CheckCache runs while a lock
  // is being given back. A failed lookup is not reported; the call is forwarded instead.
  if (m_pCache && !m_mapCacheLocks.empty() && Found(m_pCache->GetTile(id, &tile)) && ReleaseCacheLock(tile, &cacheId))
    return PLAVEX_ADD(kSrc, m_pCache->UnlockTile(cacheId));
  ZR_FORWARD(UnlockTile(id));
}
IPlavexError* CPlavexFilterBase::UnlockTile(long column, long row) const {
  IPlavexTile* tile = nullptr;
  IPlavexTileID id;
  // Column and row serve only to find the tile; the unlock itself uses the id that
  // ReleaseCacheLock read from it.
  if (m_pCache && !m_mapCacheLocks.empty() && Found(m_pCache->GetTile(column, row, &tile)) &&
      ReleaseCacheLock(tile, &id))
    return PLAVEX_ADD(kSrc, m_pCache->UnlockTile(id));
  ZR_FORWARD(UnlockTile(column, row));
}
IPlavexError* CPlavexFilterBase::MapRect(IPlavexTileGrid** grid, const PlavexRect& rect) const {
  ZR_FORWARD(MapRect(grid, rect));
}

#undef ZR_FORWARD

IPlavexError* CPlavexFilterBase::LockTile(void** data, PlavexRect* tileRect, PlavexRect* clipRect,
                                          long* rowBytes, const IPlavexTileGrid* grid, long column,
                                          long row, BITMAPINFOHEADER** header) const {
  const IPlavexDataSource* target;
  IPlavexError* err = GetTarget(&target);
  if (err) return PLAVEX_ADD(kSrc, err);
  // Comparing with m_pCache works without a cache too: m_pCache is then null, while a target
  // returned with success is not. A source fills in all the outputs itself.
  if (target != m_pCache)
    return PLAVEX_ADD(kSrc, target->LockTile(data, tileRect, clipRect, rowBytes, grid, column, row, header));
  IPlavexTile* tile = nullptr;
  // The rectangles and row size are fetched before the lock is taken, so a failure here leaves no
  // lock to undo.
  if ((err = GetGridCell(grid, column, row, &tile, tileRect, clipRect, rowBytes)) != nullptr) return err;
  return PLAVEX_ADD(kSrc, const_cast<CPlavexFilterBase*>(this)->LockAndGenerate(data, tile, header));
}

// Looks up a grid cell's tile and geometry without locking anything. tile must not be null, while
// tileRect, clipRect and rowBytes may be. After an error, outputs fetched before the failing step
// are already written.
IPlavexError* CPlavexFilterBase::GetGridCell(const IPlavexTileGrid* grid, long column, long row, IPlavexTile** tile,
                                             PlavexRect* tileRect, PlavexRect* clipRect, long* rowBytes) {
  if (!grid) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  IPlavexError* err = grid->GetTile(column, row, tile);
  if (err) return PLAVEX_ADD(kSrc, err);
  PlavexRect rect;
  if ((err = grid->GetTileRect(column, row, &rect)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if (tileRect) *tileRect = rect;
  if ((err = grid->GetClipRect(column, row, &rect)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if (clipRect) *clipRect = rect;
  if (rowBytes && (err = (*tile)->GetRowBytes(rowBytes)) != nullptr) return PLAVEX_ADD(kSrc, err);
  return nullptr;
}

IPlavexError* CPlavexFilterBase::LockTile(void** data, const IPlavexTileID& id, BITMAPINFOHEADER** header) const {
  const IPlavexDataSource* target;
  IPlavexError* err = GetTarget(&target);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (target != m_pCache) return PLAVEX_ADD(kSrc, target->LockTile(data, id, header));
  IPlavexTile* tile = nullptr;
  // m_pCache is read only after GetTarget, whose CheckCache call runs first and may change it.
  err = m_pCache->GetTile(id, &tile);
  if (err) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, const_cast<CPlavexFilterBase*>(this)->LockAndGenerate(data, tile, header));
}

IPlavexError* CPlavexFilterBase::LockTile(void** data, long column, long row, BITMAPINFOHEADER** header) const {
  const IPlavexDataSource* target;
  IPlavexError* err = GetTarget(&target);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (target != m_pCache) return PLAVEX_ADD(kSrc, target->LockTile(data, column, row, header));
  IPlavexTile* tile = nullptr;
  err = m_pCache->GetTile(column, row, &tile);
  if (err) return PLAVEX_ADD(kSrc, err);
  // LockAndGenerate isn't const while the lock methods are, hence the cast.
  return PLAVEX_ADD(kSrc, const_cast<CPlavexFilterBase*>(this)->LockAndGenerate(data, tile, header));
}

// ---------------------------------------------------------------------------
// Filter operations

IPlavexError* CPlavexFilterBase::Enable(bool enable, bool notify) {
  if (m_bEnabled == enable) return nullptr;
  m_bEnabled = enable;
  // Switching changes which object answers the queries, so destinations are told that everything
  // may differ. Without notify, the caller has to see to that. An unchanged state returns earlier
  // and sends nothing.
  if (notify) return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyAll, nullptr));
  return nullptr;
}

bool CPlavexFilterBase::IsEnabled() const { return m_bEnabled; }
IPlavexManager* CPlavexFilterBase::GetManager() const { return m_pManager; }
long CPlavexFilterBase::GetFilterID() const { return m_nFilterID; }
long CPlavexFilterBase::GetCacheUsage() const { return m_nCacheUsage; }

// Without a cache the value is just stored and the filter marked dirty; an existing cache is also
// given it at once. Setting the same value again doesn't mark anything dirty.
IPlavexError* CPlavexFilterBase::SetCacheUsage(long usage) {
  if (usage == m_nCacheUsage) return nullptr;
  m_bDirty = true;
  m_nCacheUsage = usage;
  if (m_pCache) return PLAVEX_ADD(kSrc, m_pCache->SetUsage(usage));
  return nullptr;
}

// The default mappings leave their arguments untouched, so a point at (10, 20) stays there.
// FilterData relies on FilterRect to find the changed output area, so a filter that moves or
// spreads pixels needs a mapping of its own.
IPlavexError* CPlavexFilterBase::FilterPoint(double*, double*, const IPlavexDataSource**, long) const {
  return nullptr;
}
IPlavexError* CPlavexFilterBase::FilterPoint(long*, long*, const IPlavexDataSource**, long) const { return nullptr; }
IPlavexError* CPlavexFilterBase::FilterRect(PlavexDblRect*, const IPlavexDataSource**, long) const { return nullptr; }
IPlavexError* CPlavexFilterBase::FilterRect(PlavexRect*, const IPlavexDataSource**, long) const { return nullptr; }
// Also the identity, so mapping there and back returns the same coordinates.
IPlavexError* CPlavexFilterBase::DefilterPoint(double*, double*, const IPlavexDataSource**, long) const {
  return nullptr;
}
IPlavexError* CPlavexFilterBase::DefilterPoint(long*, long*, const IPlavexDataSource**, long) const {
  return nullptr;
}
IPlavexError* CPlavexFilterBase::DefilterRect(PlavexDblRect*, const IPlavexDataSource**, long) const {
  return nullptr;
}
IPlavexError* CPlavexFilterBase::DefilterRect(PlavexRect*, const IPlavexDataSource**, long) const { return nullptr; }

// ---------------------------------------------------------------------------
// Default output geometry: the first source's.

IPlavexError* CPlavexFilterBase::GetFilteredSize(const IPlavexDataSource** sources, long count, long* width,
                                                 long* height) const {
  // Works on the list passed in, not on m_ppSources, so the size can be asked for sources other
  // than those connected. Entries after the first are ignored, and an empty list gives kNoSource.
  // The other GetFiltered methods follow the same pattern.
  const IPlavexDataSource* first;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (err) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, first->GetSize(width, height));
}

IPlavexError* CPlavexFilterBase::GetFilteredColorSpace(const IPlavexDataSource** sources, long count,
                                                       long* colorSpace) const {
  const IPlavexDataSource* first;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (err) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, first->GetColorSpace(colorSpace));
}

IPlavexError* CPlavexFilterBase::GetFilteredResolution(const IPlavexDataSource** sources, long count,
                                                       double* resolution) const {
  const IPlavexDataSource* first;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (err) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, first->GetResolution(resolution));
}

IPlavexError* CPlavexFilterBase::GetFilteredTransform(const IPlavexDataSource** sources, long count, bool* flip,
                                                      double* rotation) const {
  const IPlavexDataSource* first;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (err) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, first->GetTransform(flip, rotation));
}

IPlavexError* CPlavexFilterBase::GetFilteredPalette(const IPlavexDataSource** sources, long count,
                                                    PlavexPalette* palette) const {
  const IPlavexDataSource* first;
  IPlavexError* err = GetFirstSource(sources, count, &first);
  if (err) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, first->GetPalette(palette));
}

// ---------------------------------------------------------------------------
// Change notifications

IPlavexError* CPlavexFilterBase::SendNotification(long code, void* data) const {
  return PLAVEX_ADD(kSrc, PlavexSendDataNotification(AsSource(), code, data));
}

IPlavexError* CPlavexFilterBase::NotifyWholeOutput(bool notify) {
  // Having nothing to announce is success. The source tests also keep GetFilteredSize from
  // returning kNoSource for a filter that isn't connected yet.
  if (!notify || !m_bEnabled || m_nSources <= 0 || !m_ppSources || !m_ppSources[0]) return nullptr;
  long width = 0, height = 0;
  IPlavexError* err = GetFilteredSize(m_ppSources, m_nSources, &width, &height);
  if (err) return PLAVEX_ADD(kSrc, err);
  PlavexRect all = {0, 0, width, height};
  // The rectangle is a local variable, so receivers may use the pointer only during the call.
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyData, &all));
}

// Sends each code to its handler, and the code alone decides what type data is cast to. A sender
// must therefore pass exactly the structure that belongs to the code.
IPlavexError* CPlavexFilterBase::PlavexNotify(const IPlavexDataSource* source, long code, void* data) {
  IPlavexError* err = nullptr;
  // Negative codes are user-defined and go to FilterUser whatever their value.
  if (code < 0) {
    err = FilterUser(source, code, data);
  } else {
    switch (code) {
      case IPlavexDataDestination::kNotifyData:
        err = FilterData(source, static_cast<PlavexRect*>(data));
        break;
      case IPlavexDataDestination::kNotifySize:
        err = FilterSize(source, static_cast<IPlavexDataDestination::ChangeSize*>(data));
        break;
      case IPlavexDataDestination::kNotifyColorSpace:
        err = FilterColorSpace(source, static_cast<IPlavexDataDestination::ChangeColorSpace*>(data));
        break;
      case IPlavexDataDestination::kNotifyResolution:
        err = FilterResolution(source, static_cast<IPlavexDataDestination::ChangeResolution*>(data));
        break;
      case IPlavexDataDestination::kNotifyTransform:
        err = FilterTransform(source, static_cast<IPlavexDataDestination::ChangeTransform*>(data));
        break;
      case IPlavexDataDestination::kNotifyPalette:
        err = FilterPalette(source, static_cast<IPlavexDataDestination::ChangePalette*>(data));
        break;
      case IPlavexDataDestination::kNotifyDestroy:
        err = FilterDestroy(source);
        break;
      case IPlavexDataDestination::kNotifyAll:
        err = FilterUpdateAll(source);
        break;
      // Unknown codes of 0 and above are dropped and count as success; they are not passed on to
      // the destinations.
      default:
        break;
    }
  }
  return PLAVEX_ADD(kSrc, err);
}

IPlavexError* CPlavexFilterBase::FilterUser(const IPlavexDataSource* /*source*/, long code, void* data) {
  // Passed on unchanged, and the cache is left as it is.
  return PLAVEX_ADD(kSrc, SendNotification(code, data));
}

IPlavexError* CPlavexFilterBase::FilterData(const IPlavexDataSource* source, PlavexRect* rect) {
  if (!rect) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  // Mapping works on a copy, so the sender's rectangle keeps its values.
  PlavexRect mapped = *rect;
  // Only the source that changed is given to the mapping, not the whole list of connected sources.
  const IPlavexDataSource* list[1] = {source};
  IPlavexError* err = FilterRect(&mapped, list, 1);
  if (err) return PLAVEX_ADD(kSrc, err);
  // Invalidation comes before the notification, because a destination may ask for tiles while it
  // is being notified and would otherwise get old content. Only the mapped area is affected;
  // m_bDirty stays as it is.
  err = InvalidateCache(mapped);
  if (err) return PLAVEX_ADD(kSrc, err);
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyData, &mapped));
}

IPlavexError* CPlavexFilterBase::FilterSize(const IPlavexDataSource*, IPlavexDataDestination::ChangeSize* change) {
  // Set before sending, so that a destination querying the filter from within the notification
  // already reaches CheckCache with the flag set. The handlers for colour space, resolution,
  // transform and palette keep the same order.
  m_bDirty = true;
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifySize, change));
}

IPlavexError* CPlavexFilterBase::FilterColorSpace(const IPlavexDataSource*,
                                                  IPlavexDataDestination::ChangeColorSpace* change) {
  m_bDirty = true;
  // The source's change structure is passed on as received. A filter whose output colour space
  // differs from its source's would have to send its own values.
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyColorSpace, change));
}

IPlavexError* CPlavexFilterBase::FilterResolution(const IPlavexDataSource*,
                                                  IPlavexDataDestination::ChangeResolution* change) {
  m_bDirty = true;
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyResolution, change));
}

IPlavexError* CPlavexFilterBase::FilterTransform(const IPlavexDataSource*,
                                                 IPlavexDataDestination::ChangeTransform* change) {
  m_bDirty = true;
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyTransform, change));
}

IPlavexError* CPlavexFilterBase::FilterPalette(const IPlavexDataSource*,
                                               IPlavexDataDestination::ChangePalette* change) {
  m_bDirty = true;
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyPalette, change));
}

// Destinations are not told, since the filter itself goes on existing. The source array isn't
// touched here either; it is refreshed in PlavexRemovedDataSource.
IPlavexError* CPlavexFilterBase::FilterDestroy(const IPlavexDataSource*) {
  m_bDirty = true;
  return nullptr;
}

IPlavexError* CPlavexFilterBase::FilterUpdateAll(const IPlavexDataSource*) {
  m_bDirty = true;
  // Sent with null data, so receivers of kNotifyAll must not expect a structure or a rectangle.
  return PLAVEX_ADD(kSrc, SendNotification(IPlavexDataDestination::kNotifyAll, nullptr));
}
