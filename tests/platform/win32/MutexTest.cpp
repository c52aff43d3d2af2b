/*
 * Checks mutexes, handles and critical sections by taking a lock on the test's own thread and
 * probing it from a second one. Ownership belongs to a thread and the owner may lock again, so a
 * probe on the same thread would succeed and show nothing. OtherThreadCanTake gives that probe for
 * mutexes and releases what it took. Named mutexes are found by name, so the tests use different
 * names to keep apart from one another.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "zrwin/windows.h"

namespace {

// Whether another thread can take the mutex without waiting (it releases it
// again when it could).
bool OtherThreadCanTake(HANDLE mutex) {
  // std::launch::async forces a new thread. A deferred call would run inside get() on the caller's
  // thread, and the owner would simply take its own mutex again.
  return std::async(std::launch::async, [mutex] {
           if (WaitForSingleObject(mutex, 0) != WAIT_OBJECT_0) return false;
           ReleaseMutex(mutex);
           return true;
         }).get();
}

TEST(NamedMutex, RecursiveForItsOwnerAndExcludingAnotherThread) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "zrwin-test-recursive");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(OtherThreadCanTake(m));

  ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);  // owner again: no deadlock
  EXPECT_FALSE(OtherThreadCanTake(m));
  // The two waits made a count of 2, so this release leaves 1 and the next one leaves 0.
  ASSERT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(OtherThreadCanTake(m));  // still held once
  ASSERT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(OtherThreadCanTake(m));
  EXPECT_TRUE(CloseHandle(m));
}

TEST(NamedMutex, InfiniteWaitBlocksUntilTheOwnerReleases) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "zrwin-test-block");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  std::atomic<bool> released{false};
  std::atomic<bool> acquiredBeforeRelease{false};
  std::thread waiter([&] {
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    // released is set before the owner lets go, so a waiter that was properly blocked reads true
    // here. Reading false means that the wait returned while the owner still held the mutex.
    if (!released) acquiredBeforeRelease = true;
    ReleaseMutex(m);
  });
  // Gives the waiter time to reach its wait. If it starts later the test still passes, it only
  // checks less.
  Sleep(50);
  released = true;
  ASSERT_TRUE(ReleaseMutex(m));
  waiter.join();
  EXPECT_FALSE(acquiredBeforeRelease);
  CloseHandle(m);
}

TEST(NamedMutex, SameNameGivesTheSameMutex) {
  HANDLE a = CreateMutexA(nullptr, FALSE, "zrwin-test-shared");
  ASSERT_NE(a, nullptr);
  // A valid handle does not tell a new mutex from an existing one; the last error does, so it is
  // read before another system call can change it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE b = CreateMutexA(nullptr, FALSE, "zrwin-test-shared");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_NE(a, b);

  ASSERT_EQ(WaitForSingleObject(a, INFINITE), WAIT_OBJECT_0);
  EXPECT_FALSE(OtherThreadCanTake(b));  // held through the other handle
  ReleaseMutex(b);                      // the owner releases through either handle
  EXPECT_TRUE(OtherThreadCanTake(b));

  // Names are case-sensitive, as the system's are.
  HANDLE c = CreateMutexA(nullptr, FALSE, "ZRWIN-TEST-SHARED");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(c);

  // The name lives while a handle does.
  CloseHandle(a);
  HANDLE d = CreateMutexA(nullptr, FALSE, "zrwin-test-shared");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(d);
  CloseHandle(b);
  // With a, b and d closed no handle is left, and the same name makes a new mutex.
  HANDLE e = CreateMutexA(nullptr, FALSE, "zrwin-test-shared");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(e);
}

TEST(NamedMutex, InitialOwnerHoldsIt) {
  HANDLE m = CreateMutexA(nullptr, TRUE, "zrwin-test-initial");
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(OtherThreadCanTake(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(OtherThreadCanTake(m));
  CloseHandle(m);
}

TEST(NamedMutex, OnlyTheOwnerReleases) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(ReleaseMutex(m));  // not held at all
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  const BOOL releasedByOther = std::async(std::launch::async, [m] { return ReleaseMutex(m); }).get();
  EXPECT_FALSE(releasedByOther);
  EXPECT_FALSE(OtherThreadCanTake(m));
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(NamedMutex, WaitTimesOutWhileAnotherThreadHoldsIt) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  const DWORD r = std::async(std::launch::async, [m] { return WaitForSingleObject(m, 20); }).get();
  EXPECT_EQ(r, WAIT_TIMEOUT);
  ReleaseMutex(m);
  CloseHandle(m);
}

// A thread that ends while it owns the mutex does not keep it for ever: the
// next owner is told that it was abandoned.
TEST(NamedMutex, MutexOfAnEndedThreadIsAbandoned) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "zrwin-test-abandoned");
  ASSERT_NE(m, nullptr);
  // join() returns only after the thread has ended without releasing, so the next wait cannot run
  // too early.
  std::thread([m] { EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0); }).join();
  // WAIT_ABANDONED also grants ownership, which is why a release must follow. The limit of 1000 ms
  // keeps a failure from hanging the test.
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // reported once
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(Handles, ClosedAndForeignHandlesAreRefused) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(m));
  EXPECT_FALSE(CloseHandle(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_FAILED);
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST(CriticalSection, RecursiveForItsOwnerAndExcludingAnotherThread) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  auto otherCanEnter = [&cs] {
    return std::async(std::launch::async, [&cs] {
             if (!TryEnterCriticalSection(&cs)) return false;
             LeaveCriticalSection(&cs);
             return true;
           }).get();
  };
  EXPECT_TRUE(otherCanEnter());
  EnterCriticalSection(&cs);
  // Entering again counts to 2, so the first leave below still shuts the other thread out and only
  // the second lets it in.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  EXPECT_FALSE(otherCanEnter());
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(otherCanEnter());
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(otherCanEnter());
  DeleteCriticalSection(&cs);
  DeleteCriticalSection(&cs);  // a second delete does nothing
}

}  // namespace
