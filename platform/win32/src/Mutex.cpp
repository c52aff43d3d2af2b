// Mutexes: process-local, named or unnamed, recursive for the owning thread.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KernelObjects.h"
#include "zrwin/windows.h"

namespace {

using zrwin::detail::KernelObject;
using zrwin::detail::ObjectKind;

enum class AcquireResult { Acquired, Abandoned, TimedOut };

class MutexState : public std::enable_shared_from_this<MutexState> {
 public:
  explicit MutexState(std::string name) : m_name(std::move(name)) {}
  ~MutexState();

  // Takes ownership, waiting at most the given time; INFINITE waits for ever.
  AcquireResult Acquire(DWORD milliseconds);

  bool Release() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_count == 0 || m_owner != std::this_thread::get_id()) return false;
    if (--m_count == 0) {
      m_owner = std::thread::id();
      m_released.notify_one();
    }
    return true;
  }

  // Called when a thread ends: a mutex it still owns becomes free and
  // abandoned, and its next owner is told so.
  void Abandon(std::thread::id thread) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_count == 0 || m_owner != thread) return;
    m_count = 0;
    m_owner = std::thread::id();
    m_abandoned = true;
    m_released.notify_one();
  }

 private:
  std::string m_name;
  std::mutex m_lock;
  std::condition_variable m_released;
  std::thread::id m_owner;
  unsigned long m_count = 0;
  bool m_abandoned = false;
};

// The mutexes a thread has owned, so that those it still owns when it ends
// are abandoned rather than held for ever.
class OwnedByThread {
 public:
  ~OwnedByThread() {
    const std::thread::id me = std::this_thread::get_id();
    for (const std::weak_ptr<MutexState>& w : m_mutexes) {
      if (std::shared_ptr<MutexState> m = w.lock()) m->Abandon(me);
    }
  }
  void Note(const std::shared_ptr<MutexState>& mutex) {
    for (auto it = m_mutexes.begin(); it != m_mutexes.end();) {
      std::shared_ptr<MutexState> m = it->lock();
      if (m == mutex) return;
      it = m ? it + 1 : m_mutexes.erase(it);
    }
    m_mutexes.push_back(mutex);
  }

 private:
  std::vector<std::weak_ptr<MutexState>> m_mutexes;
};

thread_local OwnedByThread t_owned;

AcquireResult MutexState::Acquire(DWORD milliseconds) {
  const std::thread::id me = std::this_thread::get_id();
  bool abandoned;
  {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_count != 0 && m_owner == me) {
      ++m_count;
      return AcquireResult::Acquired;
    }
    auto free = [this] { return m_count == 0; };
    if (milliseconds == INFINITE) {
      m_released.wait(lock, free);
    } else if (!m_released.wait_for(lock, std::chrono::milliseconds(milliseconds), free)) {
      return AcquireResult::TimedOut;
    }
    m_owner = me;
    m_count = 1;
    abandoned = m_abandoned;
    m_abandoned = false;
  }
  try {
    t_owned.Note(shared_from_this());
  } catch (...) {
    // Out of memory: the mutex is owned, only its abandonment goes unnoticed.
  }
  return abandoned ? AcquireResult::Abandoned : AcquireResult::Acquired;
}

// One handle's reference to a mutex; several handles may share one mutex.
class MutexObject : public KernelObject {
 public:
  explicit MutexObject(std::shared_ptr<MutexState> state)
      : KernelObject(ObjectKind::Mutex), m_state(std::move(state)) {}
  MutexState& State() { return *m_state; }

 private:
  std::shared_ptr<MutexState> m_state;
};

// Named mutexes by name; an entry lives as long as a handle to its mutex.
struct NameTable {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<MutexState>> byName;
};

NameTable& Names() {
  static NameTable* table = new NameTable;  // outlives static destructors
  return *table;
}

MutexState::~MutexState() {
  if (m_name.empty()) return;
  NameTable& names = Names();
  std::lock_guard<std::mutex> guard(names.lock);
  auto it = names.byName.find(m_name);
  // The name may already belong to a newer mutex.
  if (it != names.byName.end() && it->second.expired()) names.byName.erase(it);
}

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName) {
  try {
    std::shared_ptr<MutexState> state;
    bool existed = false;
    if (lpName != nullptr && *lpName != '\0') {
      NameTable& names = Names();
      std::lock_guard<std::mutex> guard(names.lock);
      std::weak_ptr<MutexState>& entry = names.byName[lpName];
      state = entry.lock();
      existed = state != nullptr;
      if (!existed) {
        state = std::make_shared<MutexState>(lpName);
        entry = state;
      }
    } else {
      state = std::make_shared<MutexState>(std::string());
    }
    // Initial ownership is given only to the creator of the mutex.
    if (bInitialOwner && !existed) state->Acquire(INFINITE);
    HANDLE h = zrwin::detail::AddHandle(std::make_shared<MutexObject>(state));
    if (h == nullptr) return nullptr;
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  auto mutex = zrwin::detail::FindObject<MutexObject>(hHandle, ObjectKind::Mutex);
  if (!mutex) return WAIT_FAILED;
  switch (mutex->State().Acquire(dwMilliseconds)) {
    case AcquireResult::Acquired: return WAIT_OBJECT_0;
    case AcquireResult::Abandoned: return WAIT_ABANDONED;
    default: return WAIT_TIMEOUT;
  }
}

BOOL ReleaseMutex(HANDLE hMutex) {
  auto mutex = zrwin::detail::FindObject<MutexObject>(hMutex, ObjectKind::Mutex);
  if (!mutex) return FALSE;
  if (!mutex->State().Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

void Sleep(DWORD dwMilliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}
