// The table of open files: handle to session, and the counter from which
// handles are numbered (never reset).
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "filelib/core/ZrflResult.h"

class CZrflSession;

class CZrflSessionTable {
 public:
  CZrflSessionTable();
  ~CZrflSessionTable();
  CZrflSessionTable(const CZrflSessionTable&) = delete;
  CZrflSessionTable& operator=(const CZrflSessionTable&) = delete;

  // The session of handle, or null when no such file is open.
  CZrflSession* Find(int32_t handle) const;
  // The next handle number; it is never issued again.
  int32_t ReserveHandle() { return ++m_lastHandle; }
  // Registers a session under a reserved handle; 1 when the table cannot
  // take it (the session is then destroyed).
  ZrflResult Register(std::unique_ptr<CZrflSession> session, int32_t handle);
  // Destroys the session of handle; false when there is none.
  bool Remove(int32_t handle);
  // Destroys every open session and empties the table.
  void DestroyAll();
  int32_t GetLastHandle() const { return m_lastHandle; }
  size_t GetCount() const { return m_sessions.size(); }

 private:
  std::map<int32_t, std::unique_ptr<CZrflSession>> m_sessions;
  int32_t m_lastHandle = 0;
};
