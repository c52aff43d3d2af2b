#include "CPlavexManager.h"

#include <new>

#include "CPlavexFilterContainer.h"
#include "CPlavexImage.h"

#define MGR_ERR(code) IPlavexError::Add(nullptr, PLAVEX_SOURCE_FRAMEWORK, __LINE__, 0, (code))

CPlavexManager::CPlavexManager(const PlavexFile& cacheFile, unsigned long memoryBudget,
                               long blockSize, long flags, long tileSize)
    : m_cacheFile(cacheFile),
      m_memoryBudget(memoryBudget),
      m_blockSize(blockSize),
      m_flags(flags),
      m_tileSize(tileSize),
      m_store(memoryBudget, cacheFile) {}

static IPlavexError* MakeManager(IPlavexManager** manager, const PlavexFile& cacheFile,
                                 unsigned long memoryBudget, long blockSize, long flags,
                                 long tileSize) {
  if (!manager) return MGR_ERR(kPlavexErrParameter);
  *manager = nullptr;
  if (tileSize < 2 || tileSize > IPlavexManager::kMaxTileSize || tileSize % 2 != 0)
    return MGR_ERR(kPlavexErrParameter);
  CPlavexManager* m =
      new (std::nothrow) CPlavexManager(cacheFile, memoryBudget, blockSize, flags, tileSize);
  if (!m) return MGR_ERR(kPlavexErrNoMemory);
  *manager = m;
  return nullptr;
}

IPlavexError* IPlavexManager::CreateManager(IPlavexManager** manager, const PlavexFile& cacheFile,
                                            unsigned long memoryBudget, long blockSize,
                                            long flags) {
  return MakeManager(manager, cacheFile, memoryBudget, blockSize, flags, kDefaultTileSize);
}

IPlavexError* IPlavexManager::CreateManagerWithTileSize(IPlavexManager** manager,
                                                        const PlavexFile& cacheFile,
                                                        unsigned long memoryBudget,
                                                        long tileSize) {
  return MakeManager(manager, cacheFile, memoryBudget, 65520, 0, tileSize);
}

void CPlavexManager::Release() {
  bool gone = false;
  {
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_released) return;
    m_released = true;
    gone = m_children == 0;
  }
  if (gone) delete this;
}

void CPlavexManager::AddChild() {
  std::lock_guard<std::mutex> g(m_mutex);
  ++m_children;
}

void CPlavexManager::RemoveChild() {
  bool gone = false;
  {
    std::lock_guard<std::mutex> g(m_mutex);
    --m_children;
    gone = m_released && m_children == 0;
  }
  if (gone) delete this;
}

IPlavexManager::TileStatistics IPlavexManager::GetTileStatisticsForTest(IPlavexManager* manager, bool resetPeak) {
  TileStatistics s = {0, 0, 0, 0, 0};
  CPlavexManager* m = dynamic_cast<CPlavexManager*>(manager);
  if (!m) return s;
  CPlavexTileStore* store = m->Store();
  s.tiles = store->GetTiles();
  s.bufferBytes = store->GetBytes();
  s.peakBufferBytes = store->GetPeakBytes();
  s.spilledBytes = store->GetSpilledBytes();
  s.keptBytes = store->GetKeptBytes();
  if (resetPeak) store->ResetPeak();
  return s;
}

long CPlavexManager::NextId() {
  std::lock_guard<std::mutex> g(m_mutex);
  return m_nextId++;
}

IPlavexError* CPlavexManager::CreateImage(IPlavexImage** image, long usage) {
  if (!image) return MGR_ERR(kPlavexErrParameter);
  *image = nullptr;
  if (usage < IPlavexImage::kUsagePlain || usage > IPlavexImage::kUsageHead)
    return MGR_ERR(kPlavexErrParameter);
  CPlavexImage* img = new (std::nothrow) CPlavexImage(this, NextId(), usage, m_tileSize);
  if (!img) return MGR_ERR(kPlavexErrNoMemory);
  *image = img;
  return nullptr;
}

IPlavexError* CPlavexManager::CreateContainer(IPlavexFilterContainer** container) {
  if (!container) return MGR_ERR(kPlavexErrParameter);
  *container = nullptr;
  CPlavexFilterContainer* c = new (std::nothrow) CPlavexFilterContainer(this, NextId());
  if (!c) return MGR_ERR(kPlavexErrNoMemory);
  *container = c;
  return nullptr;
}
