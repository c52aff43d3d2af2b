/*
 * Hands out tile buffers, counts their bytes against the budget and moves unlocked tiles to a
 * cache file when the count is too high. Freed buffers wait as spares by size and share the budget
 * with those in use. Tiles call in with the store's mutex held; RemoveImage and GetKeptBytes take
 * it themselves.
 */
#include "CPlavexTileStore.h"

#include <unistd.h>

#include <cstring>
#include <new>

#include "CPlavexTile.h"
#include "zrwin/zrcrt.h"

namespace {

// 64 MiB, enough for 256 spares of 262144 bytes.
const long long kSparesWithoutBudget = 64ll << 20;
// Empty tile-memory regions kept for the next image when there is no budget.
const size_t kKeptEmptyRegions = 8u << 20;

}  // namespace

CPlavexTileStore::CPlavexTileStore(unsigned long budget, const PlavexFile& cacheFile)
    : m_memory(budget ? 0 : kKeptEmptyRegions), m_budget(budget), m_cacheFile(cacheFile) {}

CPlavexTileStore::~CPlavexTileStore() {
  if (m_file) std::fclose(m_file);
  // The spares go back one by one, as those outside the slot sizes come from the heap and are not
  // covered by the regions that m_memory frees.
  for (auto& sized : m_spares)
    for (uint8_t* data : sized.second) m_memory.Free(data, sized.first);
}

uint8_t* CPlavexTileStore::NewBuffer(size_t bytes, bool* zeroed) {
  uint8_t* data = nullptr;
  *zeroed = false;
  auto it = m_spares.find(bytes);
  if (it != m_spares.end() && !it->second.empty()) {
    // A spare still holds old pixels, so zeroed stays false for it.
    data = it->second.back();
    it->second.pop_back();
    m_spareBytes -= static_cast<long long>(bytes);
  } else {
    data = m_memory.Allocate(bytes, zeroed);
    if (!data) {
      // The spares make room for a buffer of another size.
      FreeSpares(0);
      data = m_memory.Allocate(bytes, zeroed);
    }
  }
  if (!data) return nullptr;
  AddBytes(static_cast<long long>(bytes));
  // More bytes in use leave less of the budget for spares.
  TrimSpares();
  return data;
}

void CPlavexTileStore::FreeBuffer(uint8_t* data, size_t bytes) {
  if (!data) return;
  // Subtracted first so that the limit counts the freed room. With a budget of 1000000 and 900000
  // in use, freeing 262144 leaves a limit of 362144, and the buffer is kept if the spares hold at
  // most 100000.
  AddBytes(-static_cast<long long>(bytes));
  const long long limit = m_budget ? static_cast<long long>(m_budget) - m_bytes.load() : kSparesWithoutBudget;
  if (m_spareBytes + static_cast<long long>(bytes) <= limit) {
    try {
      m_spares[bytes].push_back(data);
      m_spareBytes += static_cast<long long>(bytes);
      return;
    } catch (...) {
    }
  }
  m_memory.Free(data, bytes);
}

void CPlavexTileStore::TrimSpares() {
  FreeSpares(m_budget ? static_cast<long long>(m_budget) - m_bytes.load() : kSparesWithoutBudget);
}

void CPlavexTileStore::FreeSpares(long long limit) {
  // The limit is negative when the buffers in use exceed the budget; the loops then end once no
  // spares are left.
  for (auto it = m_spares.rbegin(); it != m_spares.rend() && m_spareBytes > limit; ++it) {
    while (!it->second.empty() && m_spareBytes > limit) {
      m_memory.Free(it->second.back(), it->first);
      it->second.pop_back();
      m_spareBytes -= static_cast<long long>(it->first);
    }
  }
}

void CPlavexTileStore::RemoveImage() {
  if (--m_images != 0) return;
  std::lock_guard<std::mutex> g(m_mutex);
  // Spares first: a region can only be released when all its slots have come back.
  FreeSpares(0);
  m_memory.ReleaseEmpty();
}

long long CPlavexTileStore::GetKeptBytes() {
  std::lock_guard<std::mutex> g(m_mutex);
  return m_spareBytes + static_cast<long long>(m_memory.EmptyBytes());
}

void CPlavexTileStore::AddBytes(long long n) {
  const long long now = m_bytes += n;
  long long peak = m_peakBytes.load();
  // A failed exchange reloads peak, so the loop ends when the value is stored or another thread
  // has set a higher one.
  while (now > peak && !m_peakBytes.compare_exchange_weak(peak, now)) {
  }
}

void CPlavexTileStore::Enlist(CPlavexTile* tile, Position* position) {
  // The newest goes to the front; Enforce takes from the back, the tile unlocked longest ago.
  m_unlocked.push_front(tile);
  *position = m_unlocked.begin();
}

void CPlavexTileStore::Delist(Position* position, bool* listed) {
  if (!*listed) return;
  m_unlocked.erase(*position);
  *listed = false;
}

void CPlavexTileStore::Enforce() {
  if (m_budget == 0) return;
  while (m_bytes.load() > static_cast<long long>(m_budget) && !m_unlocked.empty()) {
    CPlavexTile* tile = m_unlocked.back();
    // A tile that fails stays last in the list, so going on would try it forever.
    if (!tile->WriteOut()) return;
  }
}

bool CPlavexTileStore::OpenFile() {
  if (m_file) return true;
  // A failure is remembered, and later calls do not try to open the file again.
  if (m_fileFailed) return false;
  if (!m_cacheFile.IsEmpty()) m_file = zrwin::fopen(m_cacheFile.GetPath(), "w+b");
  if (!m_file) m_file = std::tmpfile();
  if (!m_file) m_fileFailed = true;
  return m_file != nullptr;
}

long long CPlavexTileStore::TakeSlot(size_t bytes) {
  if (!OpenFile()) return -1;
  // Slots are reused only for exactly the same size, so a reused one never reaches into its
  // neighbour.
  auto it = m_freeSlots.find(bytes);
  if (it != m_freeSlots.end() && !it->second.empty()) {
    const long long offset = it->second.back();
    it->second.pop_back();
    return offset;
  }
  const long long offset = m_fileEnd;
  m_fileEnd += static_cast<long long>(bytes);
  return offset;
}

void CPlavexTileStore::FreeSlot(long long offset, size_t bytes) {
  try {
    m_freeSlots[bytes].push_back(offset);
  } catch (...) {
    // The slot is lost to reuse; the file only grows.
  }
}

bool CPlavexTileStore::Write(long long offset, const uint8_t* data, size_t bytes) {
  const int fd = fileno(m_file);
  size_t done = 0;
  while (done < bytes) {
    // A call may write less than asked: after 100000 of 262144 bytes, the next one asks for 162144
    // at offset + 100000.
    const ssize_t n = pwrite64(fd, data + done, bytes - done, offset + static_cast<long long>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool CPlavexTileStore::Read(long long offset, uint8_t* data, size_t bytes) {
  const int fd = fileno(m_file);
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = pread64(fd, data + done, bytes - done, offset + static_cast<long long>(done));
    // Zero means the end of the file, so a slot that is too short counts as a failure.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}
