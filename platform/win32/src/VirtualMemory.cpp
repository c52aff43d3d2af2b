// Virtual memory over anonymous mmap: regions reserved and committed at once
// (resident at once, or in large pages as they are first touched),
// decommitted page by page with madvise, released whole by their base.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "KernelObjects.h"
#include "zrwin/windows.h"

namespace {

// A region: the mapping made for it (which may start before the base
// handed out, to align it for large pages) and its length.
struct Region {
  uintptr_t mapping;
  size_t length;
  size_t size;  // bytes usable from the base
};

struct RegionTable {
  std::mutex lock;
  std::map<uintptr_t, Region> regions;  // by base
};

RegionTable& Regions() {
  static RegionTable* table = new RegionTable;  // outlives static destructors
  return *table;
}

size_t PageSize() {
  static const size_t page = [] {
    const long p = ::sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<size_t>(p) : size_t(4096);
  }();
  return page;
}

// Regions of at least this size are aligned to the large-page size and
// offered to the kernel for large pages, which are filled 2 MiB at a time
// instead of 4 KiB.
constexpr size_t kLargePage = 2u << 20;
constexpr size_t kLargeRegion = 2 * kLargePage;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Whether the kernel gives regions offered for large pages large pages when
// they fault (its setting "always" or "madvise").
bool LargePagesOnFault() {
  static const bool on = [] {
    char setting[128] = {0};
    FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f) return false;
    const bool read = std::fgets(setting, sizeof setting, f) != nullptr;
    std::fclose(f);
    return read && (std::strstr(setting, "[always]") || std::strstr(setting, "[madvise]"));
  }();
  return on;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect) {
  // Only new read-write regions, reserved and committed in one call.
  if (lpAddress != nullptr || dwSize == 0 || (flAllocationType & MEM_COMMIT) == 0 ||
      (flAllocationType & ~(MEM_COMMIT | MEM_RESERVE)) != 0 || flProtect != PAGE_READWRITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t page = PageSize();
  if (dwSize > SIZE_MAX - 2 * kLargePage) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const size_t size = (static_cast<size_t>(dwSize) + page - 1) / page * page;
  const bool large = size >= kLargeRegion;
  const size_t length = large ? size + kLargePage : size;
  void* m = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const uintptr_t mapping = reinterpret_cast<uintptr_t>(m);
  uintptr_t base = mapping;
  size_t onFault = 0;  // bytes from the base left to fault in large pages
  if (large) {
    base = (mapping + kLargePage - 1) & ~static_cast<uintptr_t>(kLargePage - 1);
    // Without large pages in the kernel this fails and the region keeps
    // small ones.
    if (::madvise(reinterpret_cast<void*>(base), size, MADV_HUGEPAGE) == 0 && LargePagesOnFault())
      onFault = size & ~(kLargePage - 1);
  }
  // Committed memory is made resident at once where it would fault a small
  // page at a time: one call into the kernel instead of a fault per page
  // (kernels without it fault page by page). Whole large pages fault when
  // first touched, 2 MiB at a time, so the kernel zeroes each just before
  // its writer fills it, while it is in the cache.
  if (size > onFault) ::madvise(reinterpret_cast<void*>(base + onFault), size - onFault, MADV_POPULATE_WRITE);
  try {
    RegionTable& t = Regions();
    std::lock_guard<std::mutex> g(t.lock);
    t.regions[base] = Region{mapping, length, size};
  } catch (...) {
    ::munmap(m, length);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<LPVOID>(base);
}

SIZE_T GetLargePageMinimum() { return kLargePage; }

BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(lpAddress);
  RegionTable& t = Regions();
  std::unique_lock<std::mutex> g(t.lock);
  if (dwFreeType == MEM_RELEASE) {
    auto it = t.regions.find(address);
    if (dwSize != 0 || it == t.regions.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const Region r = it->second;
    t.regions.erase(it);
    g.unlock();
    ::munmap(reinterpret_cast<void*>(r.mapping), r.length);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (dwFreeType != MEM_DECOMMIT || dwSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The pages holding any byte of [address, address + size), all inside one
  // region.
  auto it = t.regions.upper_bound(address);
  if (it == t.regions.begin()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  --it;
  const size_t page = PageSize();
  const uintptr_t base = it->first;
  const uintptr_t first = address & ~static_cast<uintptr_t>(page - 1);
  if (address - base >= it->second.size || dwSize > it->second.size - (address - base)) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  const uintptr_t last = (address + dwSize + page - 1) & ~static_cast<uintptr_t>(page - 1);
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
