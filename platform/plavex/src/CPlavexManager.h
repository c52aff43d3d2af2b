// The framework manager: tile size, memory budget, cache-file name; makes
// images and filter containers and lives until it is released and the last
// of them is gone.
#pragma once
#include <atomic>
#include <mutex>
#include "plavex/IPlavexManager.h"
#include "CPlavexTileStore.h"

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
  CPlavexTileStore* Store() { return &m_store; }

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
  CPlavexTileStore m_store;
};
