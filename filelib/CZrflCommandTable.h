// The command set of the C entry and its dispatch: commands 1 and 2 run
// without the lock; every other command of the set runs under
// "FileLibCmdLock"; session commands find their file by the handle in word 1
// before their worker runs. The lock is recursive for the host's thread, so
// a progress callback may call the entry again while a command runs: a
// command that would destroy or rebuild what a command under way on the same
// file uses is then refused with 8 and changes nothing.
#pragma once
#include <cstdint>

#include "filelib/core/ZrflResult.h"

class CZrflLibrary;
class CZrflSession;

typedef ZrflResult (*ZrflLibraryWorker)(CZrflLibrary& library, uint32_t* block);
typedef ZrflResult (*ZrflSessionWorker)(CZrflLibrary& library, CZrflSession& session,
                                        uint32_t* block);
// Whether a command with this block would destroy or rebuild the file's
// decoded image, output chain or development pipeline.
typedef bool (*ZrflRebuildTest)(const uint32_t* block);

struct ZrflCommandEntry {
  int code;
  // Word 0 must equal this size; 0 when it is not checked.
  uint32_t blockSize;
  // Workers: a command on an open file has a session worker; the others a
  // library worker. A command without a worker yet answers 3.
  ZrflLibraryWorker libraryWorker;
  ZrflSessionWorker sessionWorker;
  bool namesFile;
  // Null for the commands that leave the decode of the file alone.
  ZrflRebuildTest rebuilds = nullptr;
};

class CZrflCommandTable {
 public:
  // The entry of a command code, or null when the code is not in the set.
  static const ZrflCommandEntry* Find(int code);
  // Runs a command for the C entry.
  static int Dispatch(CZrflLibrary& library, int command, uint32_t* block);

 private:
  static int RunLocked(CZrflLibrary& library, const ZrflCommandEntry& entry, uint32_t* block);
};
