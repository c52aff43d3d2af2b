// Where a manager keeps its tile buffers: in memory up to the manager's
// memory budget, beyond it in the manager's cache file. Tiles that are not
// locked stand in a list, most recently used first; when the buffers in
// memory exceed the budget, the least recently used of them are written to
// the cache file and freed, and a tile that is locked again is read back.
// Nothing is ever dropped: a tile's pixels, valid or not, survive the trip.
// Buffers that tiles give up are kept for new tiles of the same size while
// they fit the budget, so that an image made while others live (a filter's
// cache made anew, a head image decoded again) reuses the memory of the
// last. When the manager's last image goes, the kept memory goes back to
// the system: a host holds none of it while no file is open.
//
// Every change of a tile's buffer goes through the store under its lock.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include "CPlavexTileMemory.h"
#include "plavex/PlavexTypes.h"

class CPlavexTile;

class CPlavexTileStore {
 public:
  typedef std::list<CPlavexTile*>::iterator Position;

  // budget 0: no limit. cacheFile: where tiles go beyond it (a temporary
  // file of the process when empty or when it cannot be opened).
  CPlavexTileStore(unsigned long budget, const PlavexFile& cacheFile);
  ~CPlavexTileStore();
  CPlavexTileStore(const CPlavexTileStore&) = delete;
  CPlavexTileStore& operator=(const CPlavexTileStore&) = delete;

  std::mutex& Mutex() { return m_mutex; }
  // Counting.
  void AddTile() { ++m_tiles; }
  void RemoveTile() { --m_tiles; }
  // Images register while they live; after the last one, the spare buffers
  // and empty regions are freed (takes Mutex()).
  void AddImage() { ++m_images; }
  void RemoveImage();
  // Bytes of spare buffers and empty regions kept for reuse (takes Mutex()).
  long long GetKeptBytes();
  void AddBytes(long long n);
  long GetTiles() const { return m_tiles.load(); }
  long long GetBytes() const { return m_bytes.load(); }
  long long GetPeakBytes() const { return m_peakBytes.load(); }
  void ResetPeak() { m_peakBytes = m_bytes.load(); }
  long long GetSpilledBytes() const { return m_spilledBytes.load(); }
  void AddSpilledBytes(long long n) { m_spilledBytes += n; }
  unsigned long GetBudget() const { return m_budget; }

  // The following run with Mutex() held.
  // An unlocked tile with its buffer in memory joins the list (most recent).
  void Enlist(CPlavexTile* tile, Position* position);
  void Delist(Position* position, bool* listed);
  // Writes unlocked tiles out, least recently used first, until the
  // buffers in memory fit the budget (or no tile can go).
  void Enforce();
  // A buffer of bytes bytes: a spare one of that size when there is one, else
  // a new one; its content undefined either way (the tile defines it),
  // except that *zeroed tells when it is fresh memory, all zeros. Null
  // without memory.
  uint8_t* NewBuffer(size_t bytes, bool* zeroed);
  // A buffer no tile holds any more: kept as a spare while the buffers in
  // memory and the spares fit the budget (64 MiB of spares without one),
  // else freed.
  void FreeBuffer(uint8_t* data, size_t bytes);
  // A place in the cache file for bytes bytes; -1 when the file cannot be
  // had. Write and Read move a buffer to and from it.
  long long TakeSlot(size_t bytes);
  void FreeSlot(long long offset, size_t bytes);
  bool Write(long long offset, const uint8_t* data, size_t bytes);
  bool Read(long long offset, uint8_t* data, size_t bytes);

 private:
  bool OpenFile();
  // Frees spares, largest sizes first, until the spares and the buffers in
  // use fit the budget.
  void TrimSpares();
  // Frees spares, largest sizes first, until at most limit bytes are left.
  void FreeSpares(long long limit);

  std::mutex m_mutex;
  CPlavexTileMemory m_memory;  // where buffers come from and go back to
  std::atomic<long> m_tiles{0};
  std::atomic<long> m_images{0};
  std::atomic<long long> m_bytes{0};
  std::atomic<long long> m_peakBytes{0};
  std::atomic<long long> m_spilledBytes{0};
  unsigned long m_budget;
  PlavexFile m_cacheFile;
  std::list<CPlavexTile*> m_unlocked;  // front: most recently used
  FILE* m_file = nullptr;
  bool m_fileFailed = false;
  long long m_fileEnd = 0;
  std::map<size_t, std::vector<long long>> m_freeSlots;
  std::map<size_t, std::vector<uint8_t*>> m_spares;
  long long m_spareBytes = 0;
};
