#include "filelib/CZrflCommandTable.h"

#include <new>

#include "filelib/CZrflLibrary.h"
#include "filelib/CZrflMainImageDecoder.h"
#include "filelib/CZrflSession.h"
#include "filelib/ZrflSessionCommands.h"

namespace {

// Close (4), the output geometry (273) and the settings (279) drop or
// rebuild the decoded image and its chains.
bool Always(const uint32_t*) { return true; }

// Command 18 decodes when it is given a buffer; without one it only sizes.
bool DecodesIntoBuffer(const uint32_t* block) { return block[CZrflMainImageDecoder::kWordBuffer] != 0; }

// Every command of the set with its worker.
const ZrflCommandEntry kCommands[] = {
    {kZrflStart, 0, nullptr, nullptr, false},
    {kZrflStop, 0, nullptr, nullptr, false},
    {kZrflOpen, 0, ZrflOpenFile, nullptr, false},
    {kZrflClose, 0, nullptr, ZrflCloseFile, true, Always},
    {kZrflFileKind, 0, nullptr, ZrflFileKind, true},
    {kZrflPrepareOutput, 0, nullptr, ZrflPrepareOutput, true},
    {kZrflDecode, 0, nullptr, ZrflDecode, true, DecodesIntoBuffer},
    {kZrflGetSettings, 0, nullptr, ZrflGetSettings, true},
    {kZrflEmbeddedInfo, 0, nullptr, ZrflEmbeddedInfo, true},
    {kZrflEmbeddedDecode, 0, nullptr, ZrflEmbeddedDecode, true},
    {kZrflEmbeddedCount, 0, nullptr, ZrflEmbeddedCount, true},
    {kZrflMainImageInfo, 0, nullptr, ZrflMainImageInfo, true},
    {kZrflHostTableSize, 16, nullptr, ZrflHostTableSize, true},
    {kZrflHostTableCell, 28, nullptr, ZrflHostTableCell, true},
    {kZrflPropertyIds, 0, nullptr, ZrflPropertyIds, true},
    {kZrflPropertyValue, 0, nullptr, ZrflPropertyValue, true},
    {kZrflOutputGeometry, 0, nullptr, ZrflOutputGeometry, true, Always},
    {kZrflSetSettings, 0, nullptr, ZrflSetSettings, true, Always},
    {kZrflEmbeddedGeometry, 0, nullptr, ZrflEmbeddedGeometry, true},
};

// Holds the command lock for the life of a command.
class CommandLockScope {
 public:
  explicit CommandLockScope(HANDLE lock) : m_lock(lock) {
    DWORD wait = WaitForSingleObject(lock, INFINITE);
    m_held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  }
  ~CommandLockScope() {
    if (m_held) ReleaseMutex(m_lock);
  }
  bool IsHeld() const { return m_held; }

 private:
  HANDLE m_lock;
  bool m_held = false;
};

// Counts a command as under way, and its file as in use, while its worker
// runs. A worker that closes its file leaves no session to release: the
// file is found again by its handle, which is never issued twice.
class RunningScope {
 public:
  RunningScope(CZrflLibrary& library, CZrflSession* session)
      : m_library(library), m_handle(session ? session->GetHandle() : 0), m_namesFile(session != nullptr) {
    m_library.BeginCommand();
    if (session) session->BeginUse();
  }
  ~RunningScope() {
    if (m_namesFile) {
      if (CZrflSession* session = m_library.GetSessions().Find(m_handle)) session->EndUse();
    }
    m_library.EndCommand();
  }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  CZrflLibrary& m_library;
  int32_t m_handle;
  bool m_namesFile;
};

}  // namespace

const ZrflCommandEntry* CZrflCommandTable::Find(int code) {
  for (const ZrflCommandEntry& e : kCommands) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

int CZrflCommandTable::RunLocked(CZrflLibrary& library, const ZrflCommandEntry& entry,
                                 uint32_t* block) {
  if (!block) return kZrflBadParameter;
  if (entry.blockSize && block[0] != entry.blockSize) return kZrflBadParameter;
  if (entry.namesFile) {
    CZrflSession* session = library.GetSessions().Find(static_cast<int32_t>(block[1]));
    if (!session) return kZrflBadParameter;
    if (!entry.sessionWorker) return kZrflUnsupported;
    // Called from a progress callback of a command on the same file, a
    // command that would destroy or rebuild what that command still uses
    // is refused before it changes anything.
    if (session->IsInUse() && entry.rebuilds && entry.rebuilds(block)) return kZrflFailed;
    RunningScope running(library, session);
    return entry.sessionWorker(library, *session, block);
  }
  if (!entry.libraryWorker) return kZrflUnsupported;
  RunningScope running(library, nullptr);
  return entry.libraryWorker(library, block);
}

int CZrflCommandTable::Dispatch(CZrflLibrary& library, int command, uint32_t* block) {
  try {
    if (command == kZrflStart) {
      ZrflResult result = library.Start(block);
      if (result != kZrflOk) library.CloseLock();
      return result;
    }
    if (command == kZrflStop) return library.Stop();
    const ZrflCommandEntry* entry = Find(command);
    if (!entry) return kZrflUnsupported;
    // Before the first start there is no lock and nothing to work on.
    if (!library.GetLock()) return kZrflFailed;
    CommandLockScope scope(library.GetLock());
    if (!scope.IsHeld()) return kZrflFailed;
    return RunLocked(library, *entry, block);
  } catch (const std::bad_alloc&) {
    return kZrflOutOfMemory;
  } catch (...) {
    return kZrflFailed;
  }
}
