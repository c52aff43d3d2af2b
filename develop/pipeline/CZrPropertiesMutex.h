// The named mutex "QrwLibPlavexMutex" that serialises every read of image
// metadata by the development code and every build or reconfiguration of a
// development chain. The first pipeline object creates it, the last one
// closes it; its handle lives in one process-wide place. The mutex is
// recursive for the thread that holds it, so each guard releases one level.
#pragma once

class CZrPropertiesMutex {
 public:
  static constexpr const char* kName = "QrwLibPlavexMutex";

  // Creates the named mutex (not owned, default security) and keeps its
  // handle; false when it cannot be created.
  static bool Create(const char* name);
  // Closes the kept handle.
  static void Close();
  // Waits on it (milliseconds, -1 for no time-out); true only when the
  // wait acquired it. Without a handle nothing is waited for (false).
  static bool Wait(long milliseconds);
  static void Release();
  static bool Exists();

  // Takes the mutex without a time-out for its lifetime.
  class CGuard {
   public:
    CGuard() : m_held(Wait(-1)) {}
    ~CGuard() {
      if (m_held) Release();
    }
    CGuard(const CGuard&) = delete;
    CGuard& operator=(const CGuard&) = delete;

   private:
    bool m_held;
  };
};
