// Eager processing (one destination tile per ExecuteProcess call) and the
// filter's watchers.
#include <new>
#include <vector>

#include "framework/CPlavexFilterBase.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

// Runs a filter over a whole destination image in steps and keeps the list of watchers.
// BeginProcess gives the destination its geometry, maps it to a tile grid and files a process
// record under a new id. ExecuteProcess looks the record up, fills the tile at its cursor and
// moves the cursor on, and EndProcess removes the record. Process chains the three for callers
// that want the result in one call. Watchers are counted per registration, and changes to their
// list are announced through NotifyWatchers.
const long kSrc = CPlavexFilterBase::kErrorSource;

}  // namespace

// Turns an allocation failure into null, which BeginProcess reports as out of memory after
// releasing its grid.
CPlavexFilterBase::CProcessInfo* CPlavexFilterBase::AllocateProcessInfo(long /*id*/, const IPlavexDataSource** sources,
                                                                         long count, IPlavexImage* destination) {
  try {
    return new CProcessInfo(sources, count, destination);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

IPlavexError* CPlavexFilterBase::BeginProcess(long* id, const IPlavexDataSource** sources, long count,
                                              IPlavexImage* destination) {
  if (!destination) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  long width = 0, height = 0, colorSpace = 0;
  double resolution = 0.0, rotation = 0.0;
  bool flip = false;
  PlavexPalette palette;
  palette.count = 0;
  IPlavexError* err;
  // The geometry is computed from the sources passed in, not from those connected to the filter,
  // so a process can run on a list of its own.
  if (UsesCache()) {
    if ((err = GetFilteredSize(sources, count, &width, &height)) != nullptr) return PLAVEX_ADD(kSrc, err);
    if ((err = GetFilteredColorSpace(sources, count, &colorSpace)) != nullptr) return PLAVEX_ADD(kSrc, err);
    if ((err = GetFilteredResolution(sources, count, &resolution)) != nullptr) return PLAVEX_ADD(kSrc, err);
    if ((err = GetFilteredTransform(sources, count, &flip, &rotation)) != nullptr) return PLAVEX_ADD(kSrc, err);
    if ((err = GetFilteredPalette(sources, count, &palette)) != nullptr) return PLAVEX_ADD(kSrc, err);
  } else {
    // A disabled or pass-through filter copies its first source, so the
    // destination takes the source's own geometry, not the filter's.
    if ((err = CPlavexFilterBase::GetFilteredSize(sources, count, &width, &height)) != nullptr)
      return PLAVEX_ADD(kSrc, err);
    // The class-qualified calls bypass virtual dispatch, so an override in a derived filter has no
    // effect on this branch.
    if ((err = CPlavexFilterBase::GetFilteredColorSpace(sources, count, &colorSpace)) != nullptr)
      return PLAVEX_ADD(kSrc, err);
    if ((err = CPlavexFilterBase::GetFilteredResolution(sources, count, &resolution)) != nullptr)
      return PLAVEX_ADD(kSrc, err);
    if ((err = CPlavexFilterBase::GetFilteredTransform(sources, count, &flip, &rotation)) != nullptr)
      return PLAVEX_ADD(kSrc, err);
    if ((err = CPlavexFilterBase::GetFilteredPalette(sources, count, &palette)) != nullptr)
      return PLAVEX_ADD(kSrc, err);
  }

  if ((err = destination->SetSize(width, height)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = destination->SetColorSpace(colorSpace)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = destination->SetResolution(resolution)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = destination->SetTransform(flip, rotation, false)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = destination->SetPalette(&palette)) != nullptr) return PLAVEX_ADD(kSrc, err);

  IPlavexTileGrid* grid = nullptr;
  PlavexRect whole = {0, 0, width, height};
  // The grid is mapped only after SetSize, because its cells must cover the destination at its new
  // size. Until it is stored in the record, each failure path has to release it here.
  if ((err = destination->MapRect(&grid, whole)) != nullptr) return PLAVEX_ADD(kSrc, err);

  CProcessInfo* info = AllocateProcessInfo(m_nNextProcessID, sources, count, destination);
  if (!info) {
    grid->Release();
    return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }
  try {
    m_mapProcesses[m_nNextProcessID] = info;
  } catch (const std::bad_alloc&) {
    grid->Release();
    info->Destroy();
    return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }
  // From here the record holds the grid. The id is handed out and the counter advanced only now,
  // so a failed start uses up no id.
  info->m_pGrid = grid;
  if (id) *id = m_nNextProcessID;
  ++m_nNextProcessID;
  return nullptr;
}

IPlavexError* CPlavexFilterBase::ExecuteProcess(long id, long* done, long* total) {
  auto it = m_mapProcesses.find(id);
  if (it == m_mapProcesses.end()) return PLAVEX_NEW(kSrc, 0, zrerr::kNotFound);
  CProcessInfo* info = it->second;
  IPlavexTileGrid* grid = info->m_pGrid;
  // The grid pointer doubles as the progress flag: null means that the last tile is done, and
  // further calls keep answering 0 of 0.
  if (!grid) {
    if (done) *done = 0;
    if (total) *total = 0;
    return nullptr;
  }
  long columns = grid->GetColumns();
  long rows = grid->GetRows();
  // The cursor is left one past the last column by the previous call and wraps here, at the start
  // of the next one. An empty grid with no rows goes straight to the end branch below.
  if (info->m_nColumn >= columns) {
    info->m_nColumn = 0;
    ++info->m_nRow;
  }
  if (info->m_nRow >= rows) {
    grid->Release();
    info->m_pGrid = nullptr;
    if (done) *done = 0;
    if (total) *total = 0;
    return nullptr;
  }

  IPlavexTile* tile = nullptr;
  IPlavexError* err = grid->GetTile(info->m_nColumn, info->m_nRow, &tile);
  if (err) return PLAVEX_ADD(kSrc, err);
  if (UsesCache()) {
    err = ProcessTile(tile, info);
  } else {
    // A disabled or pass-through filter shows its first source unchanged.
    const IPlavexDataSource* source = nullptr;
    err = GetFirstSource(info->GetSources(), info->GetSourceCount(), &source);
    if (!err) err = CopySourceTile(source, tile);
  }
  // An error leaves the cursor where it is, so another call with the same id tries the same tile
  // again.
  if (err) return PLAVEX_ADD(kSrc, err);
  if ((err = tile->SetValid(true)) != nullptr) return PLAVEX_ADD(kSrc, err);

  ++info->m_nColumn;
  // Uses the column already advanced, so it counts finished tiles. In a grid of 3 columns and 2
  // rows the last tile leaves column 3 in row 1: 3 * 1 + 3 = 6 of 6. The next call wraps to row 2
  // and releases the grid.
  if (done) *done = columns * info->m_nRow + info->m_nColumn;
  if (total) *total = rows * columns;
  return nullptr;
}

// Copies the source's pixels under the tile's rectangle into the tile.
IPlavexError* CPlavexFilterBase::CopySourceTile(const IPlavexDataSource* source, IPlavexTile* tile) {
  // Both pixel iterators below use the source's colour space, so the tile must have the same pixel
  // layout. BeginProcess sets the destination up that way when the filter is disabled or
  // pass-through.
  long colorSpace = 0;
  IPlavexError* err = source->GetColorSpace(&colorSpace);
  if (err) return PLAVEX_ADD(kSrc, err);
  PlavexRect tileRect;
  long tileRowBytes = 0;
  if ((err = tile->GetRect(&tileRect)) != nullptr) return PLAVEX_ADD(kSrc, err);
  if ((err = tile->GetRowBytes(&tileRowBytes)) != nullptr) return PLAVEX_ADD(kSrc, err);
  void* tileData = nullptr;
  if ((err = tile->Lock(&tileData, nullptr)) != nullptr) return PLAVEX_ADD(kSrc, err);

  IPlavexTileGrid* grid = nullptr;
  // The source's tiles need not line up with this one, so its grid is asked for the cells that
  // touch tileRect and each contributes its clipped part.
  err = source->MapRect(&grid, tileRect);
  if (!err) {
    for (long row = grid->GetRows() - 1; row >= 0 && !err; --row) {
      for (long column = grid->GetColumns() - 1; column >= 0 && !err; --column) {
        void* cellData = nullptr;
        PlavexRect cellRect, clip;
        long cellRowBytes = 0;
        err = source->LockTile(&cellData, &cellRect, &clip, &cellRowBytes, grid, column, row, nullptr);
        if (err) break;
        // Packed pixels copy bit-exactly through the bit iterator.
        CPixelBitPtr from(cellData, 0, colorSpace, cellRowBytes);
        // Both offsets are relative to their own buffer. For a tile starting at x = 100 and source
        // cells 64 wide, the cell at 64 is read from pixel 36 and written to pixel 0, 28 pixels
        // wide; the cell at 128 is read from 0 and written to 28.
        from.Move(clip.left - cellRect.left, clip.top - cellRect.top);
        CPixelBitPtr to(tileData, 0, colorSpace, tileRowBytes);
        to.Move(clip.left - tileRect.left, clip.top - tileRect.top);
        long width = clip.right - clip.left;
        for (long y = clip.top; y < clip.bottom; ++y) {
          from.CopyPixelsTo(to, width);
          from.IncY();
          to.IncY();
        }
        // An unlock error ends both loops through their !err conditions.
        err = source->UnlockTile(grid, column, row);
      }
    }
    grid->Release();
  }
  // The tile is unlocked on every path once its lock has worked; if the copy failed as well, both
  // errors are reported together.
  IPlavexError* unlockErr = tile->Unlock();
  if (err) {
    err = PLAVEX_ADD(kSrc, err);
    if (unlockErr) err = IPlavexError::AddWorker(err, kSrc, __LINE__, unlockErr);
    return err;
  }
  return PLAVEX_ADD(kSrc, unlockErr);
}

IPlavexError* CPlavexFilterBase::Process(const IPlavexDataSource** sources, long count, IPlavexImage* destination) {
  long id = 0;
  IPlavexError* err = BeginProcess(&id, sources, count, destination);
  if (err) return PLAVEX_ADD(kSrc, err);
  // The starting values only let the loop begin. It ends when done reaches total, without the
  // extra 0 of 0 call; an empty grid answers 0 of 0 at once and ends it too.
  long done = 0, total = 1;
  while (!err && done < total) err = ExecuteProcess(id, &done, &total);
  // Runs after a failed tile as well, so the record never stays in the map. The processing error
  // takes precedence over one from here.
  IPlavexError* endErr = EndProcess(id);
  if (err) {
    err = PLAVEX_ADD(kSrc, err);
    if (endErr) endErr->Release();
    return err;
  }
  return PLAVEX_ADD(kSrc, endErr);
}

IPlavexError* CPlavexFilterBase::GetProcessInfo(long id, const IPlavexDataSource*** sources, long* count,
                                                IPlavexImage** destination) {
  auto it = m_mapProcesses.find(id);
  if (it == m_mapProcesses.end()) return PLAVEX_NEW(kSrc, 0, zrerr::kNotFound);
  CProcessInfo* info = it->second;
  // The pointers are handed out as the record holds them, and no reference is taken here. Null
  // outputs are skipped.
  if (sources) *sources = info->GetSources();
  if (count) *count = info->GetSourceCount();
  if (destination) *destination = info->m_pDestination;
  return nullptr;
}

IPlavexError* CPlavexFilterBase::EndProcess(long id) {
  auto it = m_mapProcesses.find(id);
  if (it == m_mapProcesses.end()) return PLAVEX_NEW(kSrc, 0, zrerr::kNotFound);
  CProcessInfo* info = it->second;
  // The entry goes first, so the id can no longer be found while the record is being destroyed.
  m_mapProcesses.erase(it);
  info->Destroy();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Watchers

IPlavexError* CPlavexFilterBase::AddWatcher(CPlavexFilterWatcher* watcher) {
  if (!watcher) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  std::vector<CPlavexFilterWatcher*> all;
  try {
    // A repeated registration only raises the count, and just the first one is announced.
    // RemoveWatcher must therefore be called as often as AddWatcher before the watcher leaves the
    // list.
    if (++m_mapWatchers[watcher] > 1) return nullptr;
    all.reserve(m_mapWatchers.size());
  } catch (const std::bad_alloc&) {
    return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }
  for (const auto& entry : m_mapWatchers) all.push_back(entry.first);
  // The new watcher is already in the map, so it is in the list and receives this notification
  // itself. The array belongs to a local vector and is valid only during the call.
  CPlavexFilterWatcher::ListChange change = {true, watcher, static_cast<long>(all.size()), all.data()};
  return PLAVEX_ADD(kSrc, NotifyWatchers(CPlavexFilterWatcher::kCodeWatchersChanged, &change));
}

IPlavexError* CPlavexFilterBase::RemoveWatcher(CPlavexFilterWatcher* watcher) {
  auto it = m_mapWatchers.find(watcher);
  // Removing an unknown watcher, or null, counts as success.
  if (it == m_mapWatchers.end()) return nullptr;
  if (--it->second > 0) return nullptr;
  m_mapWatchers.erase(it);
  // With nobody left there is no one to tell. Otherwise the remaining watchers are notified; the
  // removed one appears in the change record but is not called.
  if (m_mapWatchers.empty()) return nullptr;
  std::vector<CPlavexFilterWatcher*> rest;
  try {
    rest.reserve(m_mapWatchers.size());
  } catch (const std::bad_alloc&) {
    return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }
  for (const auto& entry : m_mapWatchers) rest.push_back(entry.first);
  CPlavexFilterWatcher::ListChange change = {false, watcher, static_cast<long>(rest.size()), rest.data()};
  return PLAVEX_ADD(kSrc, NotifyWatchers(CPlavexFilterWatcher::kCodeWatchersChanged, &change));
}

IPlavexError* CPlavexFilterBase::NotifyWatchers(long code, void* data) {
  // A watcher may unregister itself from within the call: walk a snapshot.
  std::vector<CPlavexFilterWatcher*> watchers;
  try {
    // Reserving up front confines the possible allocation failure to this try block, as the
    // push_back calls below then need no more memory.
    watchers.reserve(m_mapWatchers.size());
  } catch (const std::bad_alloc&) {
    return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }
  for (const auto& entry : m_mapWatchers) watchers.push_back(entry.first);
  for (CPlavexFilterWatcher* watcher : watchers) {
    IPlavexError* err = watcher->PlavexFilterNotify(this, code, data);
    if (err) return PLAVEX_ADD(kSrc, err);
  }
  return nullptr;
}
