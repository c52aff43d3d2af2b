// The state that the development pipeline objects of a process share: the
// count of live pipeline objects, the shared object (engine cache and tone
// tables), the named mutex and whether the profile paths are set up. The
// first pipeline object sets it up, the last one tears it down; both happen
// under the command lock of the file layer.
#pragma once

class CZrFileSavingUtilities;

class CZrPipelineState {
 public:
  // One more live pipeline object: the first makes the shared object and
  // creates the mutex. False when the shared object cannot be made (the
  // count is raised all the same, so Leave stays paired).
  static bool Enter();
  // One live pipeline object fewer: at 0 the shared object goes, the
  // profile paths count as not set up and the mutex is closed.
  static void Leave();
  static long GetLiveCount();
  // Null while no pipeline object lives.
  static CZrFileSavingUtilities* GetShared();
  static bool ProfilePathsSetUp();
  static void SetProfilePathsSetUp(bool on);

  // Holds one count for its lifetime (tests and tools that use the
  // pipeline's parts without a pipeline object).
  class CScope {
   public:
    CScope() { Enter(); }
    ~CScope() { Leave(); }
    CScope(const CScope&) = delete;
    CScope& operator=(const CScope&) = delete;
  };
};
