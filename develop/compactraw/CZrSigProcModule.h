// The signal-processing module, loaded on the first conversion and kept
// for the process until the last compact-camera raw source goes: its handle,
// its entry point and the count of living raw sources are process-wide.
// Raw sources are made and destroyed on the host's calling thread only.
#pragma once
#include "plavex/PlavexError.h"
#include "sigproc/SigProc.h"

class CZrSigProcModule {
 public:
  // A raw source comes or goes; the last one to go unloads the module.
  static void AddUser();
  static void RemoveUser();
  // The module's entry, loading the module first when needed: 1007 when it
  // cannot be loaded or has no entry "sig_proc".
  static IPlavexError* GetEntry(SigProcEntry* entry, long source);
  static bool IsLoaded();
  static long GetUserCount();
};
