/*
 * Holds what the library's commands share between the first start and the last stop. Start and
 * Stop keep a count: the first Start takes the command lock, empties the session table, clears
 * leftover profiles and then either adopts the manager the host passed or has CreateOwnManager
 * make one with its cache file. Later starts just raise the count. The last Stop undoes this in
 * turn: the lock, the sessions, then the manager and cache file if the manager is the library's
 * own.
 */
#include "filelib/CZrflLibrary.h"

#include <cstring>

#include "filelib/core/CZrClaimedFile.h"
#include "filelib/core/MapPlavexError.h"
#include "filelib/core/ZrflProfileDirectory.h"
#include "plavex/IPlavexManager.h"
#include "zrwin/zrabi.h"
#include "zrwin/zrcrt.h"

namespace {

const char kLockName[] = "FileLibCmdLock";
const char kLeftoverProfiles[] = "Zrblp_U*.icm";
const char kCachePrefix[] = "Zrv";
// Passed to the framework unchanged.
const long kManagerBlockSize = 65520;
// Word 4 on of the start block holds the cache-file path.
const int kPathWord = 4;

}  // namespace

CZrflLibrary& CZrflLibrary::Instance() {
  static CZrflLibrary library;
  return library;
}

uint32_t CZrflLibrary::DefaultMemoryBudget() {
  MEMORYSTATUS status;
  std::memset(&status, 0, sizeof status);
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  // With 512 MiB free the budget is 256 MiB; with 3 GiB free half would be 1.5 GiB, so the 1 GiB
  // clamp applies.
  uint32_t half = status.dwAvailPhys / 2;
  return half < kMaxDefaultBudget ? half : kMaxDefaultBudget;
}

void CZrflLibrary::DeleteLeftoverProfiles(const char* folder) {
  CZrClaimedFile::DeleteUnheldFiles(folder, kLeftoverProfiles);
}

ZrflResult CZrflLibrary::Start(uint32_t* block) {
  // A nested start does not read the block, so its version, budget and path words have no effect.
  if (m_startCount != 0) {
    ++m_startCount;
    return kZrflOk;
  }
  if (!block) return kZrflBadParameter;
  m_lock = CreateMutexA(nullptr, FALSE, kLockName);
  if (!m_lock) return kZrflNoLock;
  m_sessions.DestroyAll();

  char folder[kPathBytes];
  if (ZrflGetProfileDirectory(folder, sizeof folder)) DeleteLeftoverProfiles(folder);

  if (block[1] != kZrflInterfaceVersion) return kZrflWrongVersion;

  IPlavexManager** location = ZrWordToPtr<IPlavexManager*>(block[3]);
  if (location && *location) {
    // A host's manager is borrowed: m_ownsManager stays false, so Stop forgets it without
    // releasing it.
    m_manager = *location;
    m_ownsManager = false;
    ++m_startCount;
    return kZrflOk;
  }
  ZrflResult result = CreateOwnManager(block);
  if (result != kZrflOk) return result;
  if (location) *location = m_manager;
  m_ownsManager = true;
  ++m_startCount;
  return kZrflOk;
}

ZrflResult CZrflLibrary::CreateOwnManager(uint32_t* block) {
  if (block[2] == 0) block[2] = DefaultMemoryBudget();

  // The path is stored in the block itself; it must end within 260 bytes.
  const char* given = reinterpret_cast<const char*>(block + kPathWord);
  size_t length = 0;
  while (length < kPathBytes && given[length] != 0) ++length;
  // No terminator within 260 bytes means refusal, so the longest accepted path has 259 characters
  // and the copy below fits m_cachePath with its null.
  if (length == kPathBytes) return kZrflBadParameter;
  bool madeTempFile = false;
  if (length == 0) {
    char folder[MAX_PATH];
    DWORD folderLength = GetTempPathA(256, folder);
    // GetTempPathA returns 0 on failure and the size it needs when the buffer is too short; either
    // way folder holds no usable path.
    if (folderLength == 0 || folderLength >= 256) return kZrflFailed;
    // Unique number 0: a name unique to this process and call, the file
    // created, so that two hosts never share a cache file.
    char name[MAX_PATH];
    if (GetTempFileNameA(folder, kCachePrefix, 0, name) == 0) return kZrflFailed;
    if (strnlen(name, sizeof name) >= sizeof m_cachePath) return kZrflFailed;
    std::strcpy(m_cachePath, name);
    madeTempFile = true;
  } else {
    std::memcpy(m_cachePath, given, length + 1);
  }

  m_largeMemory = block[2] >= kLargeMemoryBudget;

  PlavexFile cacheFile;
  cacheFile.Set(m_cachePath);
  IPlavexError* err =
      IPlavexManager::CreateManager(&m_manager, cacheFile, block[2], kManagerBlockSize, 0);
  if (err) {
    m_manager = nullptr;
    // GetTempFileNameA has already created this file on disk, so a failed manager creation has to
    // remove it.
    if (madeTempFile) zrwin::remove(m_cachePath);
    m_cachePath[0] = 0;
    return TakeMappedError(&err);
  }
  if (!m_manager) {
    if (madeTempFile) zrwin::remove(m_cachePath);
    m_cachePath[0] = 0;
    return kZrflOutOfMemory;
  }
  return kZrflOk;
}

void CZrflLibrary::CloseLock() {
  if (m_lock) CloseHandle(m_lock);
  m_lock = nullptr;
}

ZrflResult CZrflLibrary::Stop() {
  if (m_startCount == 0) return kZrflOk;
  // The last stop destroys the sessions, the lock and the manager: never
  // under a command that still uses them.
  if (m_startCount == 1 && IsRunningCommand()) return kZrflFailed;
  if (--m_startCount > 0) return kZrflOk;
  CloseLock();
  m_sessions.DestroyAll();
  if (m_ownsManager && m_manager) {
    m_manager->Release();
    if (m_cachePath[0]) zrwin::remove(m_cachePath);
    m_cachePath[0] = 0;
  }
  m_ownsManager = false;
  m_manager = nullptr;
  return kZrflOk;
}
