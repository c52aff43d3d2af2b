/*
 * Exercises the critical-section wrapper from two threads. The main thread sets the lock's state,
 * then a second thread tries or waits for it and reports back through a future or atomic flags.
 * The waiting tests share one order: the main thread holds the lock, starts the other thread, sets
 * a flag and only then unlocks. Two small subclasses change protected members to reach paths an
 * ordinary lock would not take.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "framework/ZrSyncCritical.h"

namespace {

// A critical section lets its owner enter again, so only a different thread can tell whether the
// lock is held. The async launch policy forces that thread, and get() waits for it. A successful
// try is undone at once, leaving the lock as it was.
bool OtherThreadTryLock(Zr::CSyncCritical& lock) {
  return std::async(std::launch::async, [&lock] {
           if (!lock.TryLock()) return false;
           lock.Unlock();
           return true;
         }).get();
}

TEST(SyncCritical, SpinCountFollowsTheProcessorCount) {
  struct Case {
    long given;
    long processors;
    long expected;
  } cases[] = {
      {-1, 4, 1000}, {2500, 4, 2500}, {0, 4, 0}, {-1, 1, 0}, {2500, 1, 0},
  };
  for (const Case& c : cases) {
    // A given -1 selects 1000 spins, but one processor always yields 0, even for a given 2500, as
    // spinning there only delays the owner.
    EXPECT_EQ(Zr::CSyncBase::EffectiveSpinCount(c.given, c.processors), c.expected)
        << c.given << " on " << c.processors;
  }
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  Zr::CSyncCritical lock("CZrLensInformation", -1);
  EXPECT_EQ(lock.GetSpinCount(), si.dwNumberOfProcessors == 1 ? 0 : 1000);
  EXPECT_EQ(lock.GetName(), "CZrLensInformation");
  EXPECT_EQ(lock.GetBypass(), 0);
  Zr::CSyncCritical unnamed(nullptr, 5);
  EXPECT_EQ(unnamed.GetName(), "");
}

TEST(SyncCritical, RecursiveForItsOwnerAndExcludingAnotherThread) {
  Zr::CSyncCritical lock("test", -1);
  EXPECT_TRUE(OtherThreadTryLock(lock));
  EXPECT_TRUE(lock.Lock());
  EXPECT_TRUE(lock.TryLock());  // the owner enters again
  lock.Acquire();
  EXPECT_FALSE(OtherThreadTryLock(lock));
  // Three entries are open here, by Lock, TryLock and Acquire. The next two calls close two of
  // them, whichever function opened them, so one last Unlock is still needed.
  lock.Release();
  lock.Unlock();
  EXPECT_FALSE(OtherThreadTryLock(lock));  // still held once
  lock.Unlock();
  EXPECT_TRUE(OtherThreadTryLock(lock));
}

TEST(SyncCritical, AcquireWaitsForTheOtherThread) {
  Zr::CSyncCritical lock("test", 3);
  lock.Lock();
  std::atomic<bool> released{false};
  std::atomic<bool> enteredEarly{false};
  std::thread other([&] {
    lock.Acquire();  // the tries fail, then it blocks
    if (!released) enteredEarly = true;
    lock.Release();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Set before Unlock: in the reverse order the other thread could enter, still read false and
  // report an early entry that never happened.
  released = true;
  lock.Unlock();
  other.join();
  EXPECT_FALSE(enteredEarly);
}

// A lock on a system without TryEnterCriticalSection.
class LockWithoutTryEnter : public Zr::CSyncCritical {
 public:
  // The pointer is cleared in the constructor body, after the base constructor has run, so nothing
  // set there can overwrite it.
  LockWithoutTryEnter() : Zr::CSyncCritical("no try", -1) { m_pfnTryEnter = nullptr; }
};

TEST(SyncCritical, WithoutTryEnterTryLockBlocksUntilItOwnsTheLock) {
  LockWithoutTryEnter lock;
  lock.Lock();
  std::atomic<bool> released{false};
  std::atomic<bool> result{false};
  std::atomic<bool> enteredEarly{false};
  std::thread other([&] {
    result = lock.TryLock();
    if (!released) enteredEarly = true;
    lock.Unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  released = true;
  lock.Unlock();
  other.join();
  EXPECT_TRUE(result);
  EXPECT_FALSE(enteredEarly);
}

// While bypassed, users neither lock nor unlock.
class BypassedLock : public Zr::CSyncCritical {
 public:
  BypassedLock() : Zr::CSyncCritical("bypassed", -1) { m_lBypass = 1; }
};

TEST(SyncCritical, BypassSkipsLockingAndUnlocking) {
  BypassedLock lock;
  lock.Acquire();
  // Had Acquire really entered the section, this try from a second thread would fail.
  const bool otherEntered = std::async(std::launch::async, [&lock] {
                              if (!lock.TryLock()) return false;
                              lock.Unlock();
                              return true;
                            }).get();
  EXPECT_TRUE(otherEntered);
  lock.Release();
}

TEST(SyncCritical, DestroyThenDestructDeletesTheSectionOnce) {
  auto* lock = new Zr::CSyncCritical("twice", 0);
  lock->Destroy();
  delete lock;  // must not delete the section a second time
}

}  // namespace
