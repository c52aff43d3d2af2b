// The memory tile buffers come from: buffers of the usual tile sizes are
// slots of large regions (on the system's large pages where it has them, so
// that fresh memory costs few page faults), reused as tiles come and go; a
// few empty regions are kept for the next image (none under a memory budget,
// where every resident byte counts), the others go back to the system. Other
// sizes come from the heap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

class CPlavexTileMemory {
 public:
  // keptEmpty: bytes of empty regions kept for reuse, at most.
  explicit CPlavexTileMemory(size_t keptEmpty) : m_keptEmpty(keptEmpty) {}
  ~CPlavexTileMemory();
  CPlavexTileMemory(const CPlavexTileMemory&) = delete;
  CPlavexTileMemory& operator=(const CPlavexTileMemory&) = delete;

  // A buffer of bytes whose content is undefined, except that *zeroed tells
  // when it is memory fresh from the system, all zeros; null when memory
  // runs out.
  uint8_t* Allocate(size_t bytes, bool* zeroed);
  // Gives back a buffer of Allocate with the same size.
  void Free(uint8_t* data, size_t bytes);

  // Bytes of the empty regions kept for reuse.
  size_t EmptyBytes();
  // Gives the empty regions kept for reuse back to the system.
  void ReleaseEmpty();

 private:
  struct Region {
    size_t slotBytes = 0;
    uint32_t slots = 0;
    uint32_t untouched = 0;  // slots from this one on were never handed out
    std::vector<uint32_t> freeSlots;
  };

  static bool Slotted(size_t bytes);
  static size_t SlotBytes(size_t bytes);
  uint8_t* TakeSlot(uintptr_t base, Region* region, bool* zeroed);
  void Release(uintptr_t base);

  std::mutex m_lock;
  std::map<uintptr_t, Region> m_regions;  // by base address
  const size_t m_keptEmpty;
  size_t m_emptyBytes = 0;                // of regions with every slot free
};
