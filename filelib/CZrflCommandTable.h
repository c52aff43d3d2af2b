// The command set of the C entry and its dispatch: commands 1 and 2 run
// without the lock; every other command of the set runs under
// "FileLibCmdLock"; session commands find their file by the handle in word 1
// before their worker runs.
#pragma once
#include <cstdint>

#include "filelib/core/ZrflResult.h"

class CZrflLibrary;
class CZrflSession;

typedef ZrflResult (*ZrflLibraryWorker)(CZrflLibrary& library, uint32_t* block);
typedef ZrflResult (*ZrflSessionWorker)(CZrflLibrary& library, CZrflSession& session,
                                        uint32_t* block);

struct ZrflCommandEntry {
  int code;
  // Word 0 must equal this size; 0 when it is not checked.
  uint32_t blockSize;
  // Workers: a command on an open file has a session worker; the others a
  // library worker. A command without a worker yet answers 3.
  ZrflLibraryWorker libraryWorker;
  ZrflSessionWorker sessionWorker;
  bool namesFile;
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
