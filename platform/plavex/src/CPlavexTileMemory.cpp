#include "CPlavexTileMemory.h"

#include <new>

#include "zrwin/windows.h"

namespace {

// One region: two large pages.
constexpr size_t kRegionBytes = 4u << 20;
// Buffers from 64 KiB (a grey tile of 256) to 1 MiB take slots.
constexpr size_t kSmallest = 64u << 10;
constexpr size_t kLargest = 1u << 20;
}  // namespace

CPlavexTileMemory::~CPlavexTileMemory() {
  for (auto& r : m_regions) VirtualFree(reinterpret_cast<void*>(r.first), 0, MEM_RELEASE);
}

bool CPlavexTileMemory::Slotted(size_t bytes) { return bytes >= kSmallest && bytes <= kLargest; }

size_t CPlavexTileMemory::SlotBytes(size_t bytes) { return (bytes + 63) & ~static_cast<size_t>(63); }

uint8_t* CPlavexTileMemory::TakeSlot(uintptr_t base, Region* region, bool* zeroed) {
  if (region->freeSlots.size() == region->slots) m_emptyBytes -= kRegionBytes;
  const uint32_t slot = region->freeSlots.back();
  region->freeSlots.pop_back();
  // Slots go out from the region's start and come back on top of the free
  // list, so one at or past the first never handed out still holds the
  // region's zeros.
  *zeroed = slot >= region->untouched;
  if (*zeroed) region->untouched = slot + 1;
  return reinterpret_cast<uint8_t*>(base + static_cast<size_t>(slot) * region->slotBytes);
}

uint8_t* CPlavexTileMemory::Allocate(size_t bytes, bool* zeroed) {
  *zeroed = false;
  if (!Slotted(bytes)) return new (std::nothrow) uint8_t[bytes];
  const size_t slotBytes = SlotBytes(bytes);
  std::lock_guard<std::mutex> g(m_lock);
  // A region in use first, so that empty ones can go back to the system.
  std::map<uintptr_t, Region>::iterator empty = m_regions.end();
  for (auto it = m_regions.begin(); it != m_regions.end(); ++it) {
    Region& r = it->second;
    if (r.slotBytes != slotBytes || r.freeSlots.empty()) continue;
    if (r.freeSlots.size() < r.slots) return TakeSlot(it->first, &r, zeroed);
    if (empty == m_regions.end()) empty = it;
  }
  if (empty != m_regions.end()) return TakeSlot(empty->first, &empty->second, zeroed);
  void* p = VirtualAlloc(nullptr, kRegionBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!p) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(p);
  try {
    Region& r = m_regions[base];
    r.slotBytes = slotBytes;
    r.slots = static_cast<uint32_t>(kRegionBytes / slotBytes);
    // Slots are handed out from the region's start.
    r.freeSlots.reserve(r.slots);
    for (uint32_t s = r.slots; s-- > 0;) r.freeSlots.push_back(s);
    m_emptyBytes += kRegionBytes;
    return TakeSlot(base, &r, zeroed);
  } catch (...) {
    m_regions.erase(base);
    VirtualFree(p, 0, MEM_RELEASE);
    return nullptr;
  }
}

void CPlavexTileMemory::Release(uintptr_t base) {
  m_regions.erase(base);
  VirtualFree(reinterpret_cast<void*>(base), 0, MEM_RELEASE);
}

void CPlavexTileMemory::Free(uint8_t* data, size_t bytes) {
  if (!data) return;
  if (!Slotted(bytes)) {
    delete[] data;
    return;
  }
  const uintptr_t p = reinterpret_cast<uintptr_t>(data);
  std::lock_guard<std::mutex> g(m_lock);
  auto it = m_regions.upper_bound(p);
  if (it == m_regions.begin()) return;
  --it;
  Region& r = it->second;
  if (p - it->first >= kRegionBytes) return;
  // The free list has room for every slot, so this cannot throw.
  r.freeSlots.push_back(static_cast<uint32_t>((p - it->first) / r.slotBytes));
  if (r.freeSlots.size() < r.slots) return;
  if (m_emptyBytes + kRegionBytes <= m_keptEmpty) {
    m_emptyBytes += kRegionBytes;
  } else {
    Release(it->first);
  }
}

size_t CPlavexTileMemory::EmptyBytes() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_emptyBytes;
}

void CPlavexTileMemory::ReleaseEmpty() {
  std::lock_guard<std::mutex> g(m_lock);
  for (auto it = m_regions.begin(); it != m_regions.end();) {
    const Region& r = it->second;
    if (r.freeSlots.size() < r.slots) {
      ++it;
      continue;
    }
    VirtualFree(reinterpret_cast<void*>(it->first), 0, MEM_RELEASE);
    it = m_regions.erase(it);
  }
  m_emptyBytes = 0;
}
