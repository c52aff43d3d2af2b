// The framework manager: makes images and filter containers, holds the
// tile size, the memory budget and the cache-file name.
//
// Ownership: whoever creates the manager releases it. Images and containers
// keep it alive: after Release the manager goes away with the last of them.
#pragma once
#include "plavex/PlavexDefs.h"
#include "plavex/PlavexError.h"
#include "plavex/PlavexTypes.h"

class IPlavexImage;
class IPlavexFilterContainer;

class PLAVEX_API IPlavexManager {
 public:
  enum { kDefaultTileSize = 256, kMaxTileSize = 4096 };

  // A manager with tiles of 256. memoryBudget is the bytes of tile buffers
  // the manager keeps in memory (0: no limit); beyond it the least recently
  // used unlocked tiles are written to cacheFile (a temporary file when it
  // is empty or cannot be opened) and read back when locked. blockSize and
  // flags are passed as 65520 and 0 and recorded.
  static IPlavexError* CreateManager(IPlavexManager** manager, const PlavexFile& cacheFile,
                                     unsigned long memoryBudget, long blockSize, long flags);
  // Test form: a manager whose tiles have tileSize pixels a side (even, 2 to
  // kMaxTileSize).
  static IPlavexError* CreateManagerWithTileSize(IPlavexManager** manager,
                                                 const PlavexFile& cacheFile,
                                                 unsigned long memoryBudget, long tileSize);

  virtual void Release() = 0;
  // A new empty image with usage 0 (plain), 1 (cache) or 2 (head image).
  virtual IPlavexError* CreateImage(IPlavexImage** image, long usage) = 0;
  virtual IPlavexError* CreateContainer(IPlavexFilterContainer** container) = 0;
  virtual long GetTileSize() const = 0;
  virtual unsigned long GetMemoryBudget() const = 0;
  virtual const PlavexFile& GetCacheFile() const = 0;

  // Tests only: the tile objects and tile-buffer bytes that the manager's
  // images hold in memory now, the most buffer bytes held since the last
  // reset (resetPeak starts the next span at the current bytes), the bytes
  // of buffers written to the cache file, and the bytes of tile memory kept
  // for reuse that no tile holds.
  struct TileStatistics {
    long tiles;
    long long bufferBytes;
    long long peakBufferBytes;
    long long spilledBytes;  // tile buffers written to the cache file
    long long keptBytes;     // spare buffers and empty regions
  };
  static TileStatistics GetTileStatisticsForTest(IPlavexManager* manager, bool resetPeak);

 protected:
  virtual ~IPlavexManager() {}
};
