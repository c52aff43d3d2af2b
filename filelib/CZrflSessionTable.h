// The table of open files: handle to session, and the counter from which
// handles are numbered (never reset).
#pragma once
#include <cstdint>

class CZrflSession;

class CZrflSessionTable {
 public:
  // The session of handle, or null when no such file is open.
  CZrflSession* Find(int32_t handle) const;
  // Destroys every open session and empties the table.
  void DestroyAll();
  int32_t GetLastHandle() const { return m_lastHandle; }

 private:
  int32_t m_lastHandle = 0;
};
