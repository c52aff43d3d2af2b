// Process-wide state of the library between start and stop: the command
// lock, the start count, the framework manager (the host's or our own), its
// cache file, the large-memory flag and the table of open files.
#pragma once
#include <atomic>
#include <cstdint>

#include "filelib/CZrflSessionTable.h"
#include "filelib/core/ZrflResult.h"
#include "zrwin/windows.h"

class IPlavexManager;

class CZrflLibrary {
 public:
  enum : uint32_t {
    kPathBytes = 260,
    // A budget of at least 90 MiB lets the decode process eagerly.
    kLargeMemoryBudget = 94371840u,
    // The default budget is clamped to what a 32-bit process can hold.
    kMaxDefaultBudget = 1u << 30,
  };

  // The instance the C entry uses.
  static CZrflLibrary& Instance();

  CZrflLibrary() = default;
  CZrflLibrary(const CZrflLibrary&) = delete;
  CZrflLibrary& operator=(const CZrflLibrary&) = delete;

  // Command 1. On a non-zero result the caller closes the lock (CloseLock).
  ZrflResult Start(uint32_t* block);
  // Command 2: 0, or 8 for the last stop while a command is under way (it
  // would destroy what that command uses; nothing changes).
  ZrflResult Stop();
  void CloseLock();

  HANDLE GetLock() const { return m_lock; }
  bool IsStarted() const { return m_startCount > 0; }
  int32_t GetStartCount() const { return m_startCount; }
  IPlavexManager* GetManager() const { return m_manager; }
  bool OwnsManager() const { return m_ownsManager; }
  bool IsLargeMemory() const { return m_largeMemory; }
  const char* GetCacheFilePath() const { return m_cachePath; }
  CZrflSessionTable& GetSessions() { return m_sessions; }
  // Commands under way: a host's progress callback may call the entry again
  // while one runs.
  void BeginCommand() { ++m_running; }
  void EndCommand() { --m_running; }
  bool IsRunningCommand() const { return m_running > 0; }

  // Half the available physical memory, clamped to kMaxDefaultBudget.
  static uint32_t DefaultMemoryBudget();
  // Deletes the leftover per-session profiles "Zrblp_U*.icm" of the folder
  // that no live session of any process holds.
  static void DeleteLeftoverProfiles(const char* folder);

 private:
  ZrflResult CreateOwnManager(uint32_t* block);

  int32_t m_startCount = 0;
  // Read by command 2, which the lock does not serialise.
  std::atomic<int32_t> m_running{0};
  HANDLE m_lock = nullptr;
  IPlavexManager* m_manager = nullptr;
  bool m_ownsManager = false;
  bool m_largeMemory = false;
  char m_cachePath[kPathBytes] = {0};
  CZrflSessionTable m_sessions;
};
