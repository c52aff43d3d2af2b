/*
 * Owns the open sessions by handle; entries leave the map before their sessions are destroyed, so
 * a lookup made during destruction finds nothing.
 */
#include "filelib/CZrflSessionTable.h"

#include <new>

#include "filelib/CZrflSession.h"

CZrflSessionTable::CZrflSessionTable() = default;

CZrflSessionTable::~CZrflSessionTable() { DestroyAll(); }

CZrflSession* CZrflSessionTable::Find(int32_t handle) const {
  auto it = m_sessions.find(handle);
  return it == m_sessions.end() ? nullptr : it->second.get();
}

ZrflResult CZrflSessionTable::Register(std::unique_ptr<CZrflSession> session, int32_t handle) {
  try {
    // A handle already in the table makes emplace fail; the session registered earlier stays.
    if (!m_sessions.emplace(handle, std::move(session)).second) return kZrflOutOfMemory;
  } catch (const std::bad_alloc&) {
    return kZrflOutOfMemory;
  }
  return kZrflOk;
}

bool CZrflSessionTable::Remove(int32_t handle) {
  auto it = m_sessions.find(handle);
  if (it == m_sessions.end()) return false;
  // The entry goes first: nothing the session releases finds it again.
  std::unique_ptr<CZrflSession> session = std::move(it->second);
  m_sessions.erase(it);
  session.reset();
  return true;
}

void CZrflSessionTable::DestroyAll() {
  std::map<int32_t, std::unique_ptr<CZrflSession>> sessions;
  // Swapping first leaves the member map empty while the sessions are destroyed.
  sessions.swap(m_sessions);
  sessions.clear();
}
