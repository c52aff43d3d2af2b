// The framework manager: tile size, memory budget, cache-file name; makes
// images and filter containers and lives until it is released and the last
// of them is gone.
#pragma once
#include <atomic>
#include <mutex>
#include "plavex/IPlavexManager.h"

// The tile objects and tile-buffer bytes of a manager's images.
struct CPlavexTileCounters {
  std::atomic<long> tiles{0};
  std::atomic<long long> bytes{0};
  std::atomic<long long> peakBytes{0};
  void AddBytes(long long n) {
    const long long now = bytes += n;
    long long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
  }
};

class CPlavexManager final : public IPlavexManager {
 public:
  CPlavexManager(const PlavexFile& cacheFile, unsigned long memoryBudget, long blockSize,
                 long flags, long tileSize);

  void Release() override;
  IPlavexError* CreateImage(IPlavexImage** image, long usage) override;
  IPlavexError* CreateContainer(IPlavexFilterContainer** container) override;
  long GetTileSize() const override { return m_tileSize; }
  unsigned long GetMemoryBudget() const override { return m_memoryBudget; }
  const PlavexFile& GetCacheFile() const override { return m_cacheFile; }

  // Images and containers register while they live.
  void AddChild();
  void RemoveChild();
  long NextId();
  CPlavexTileCounters* Counters() { return &m_counters; }

 private:
  ~CPlavexManager() override {}

  PlavexFile m_cacheFile;
  unsigned long m_memoryBudget;
  long m_blockSize;
  long m_flags;
  long m_tileSize;
  std::mutex m_mutex;
  long m_children = 0;
  long m_nextId = 1;
  bool m_released = false;
  CPlavexTileCounters m_counters;
};
