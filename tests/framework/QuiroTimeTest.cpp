#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/CQuiroChrono.h"
#include "framework/CQuiroChronoTracker.h"
#include "framework/CQuiroTime.h"
#include "zrwin/windows.h"

namespace {

uint64_t g_fakeNow = 0;
uint64_t FakeCounter() { return g_fakeNow; }

// Runs each test on a counter that moves only when the test says so, with no
// trackers left over from other tests.
class QuiroTime : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fakeNow = 1000;
    zrwin::SetPerformanceCounterSourceForTest(&FakeCounter);
    ASSERT_TRUE(CQuiroChronoTracker::TrackerArray().empty());
    ASSERT_EQ(CQuiroChronoTracker::s_nTrackerToAddTo, -1);
  }
  void TearDown() override {
    zrwin::SetPerformanceCounterSourceForTest(nullptr);
    EXPECT_TRUE(CQuiroChronoTracker::TrackerArray().empty());
    EXPECT_EQ(CQuiroChronoTracker::s_nTrackerToAddTo, -1);
  }
  static void Wait(uint64_t ticks) { g_fakeNow += ticks; }
};

TEST_F(QuiroTime, TimeValuesCompareAndWrapAsUnsigned64Bits) {
  const CQuiroTime a(uint64_t{5});
  const CQuiroTime b(~uint64_t{0});
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b >= a);
  EXPECT_TRUE(a != b);
  EXPECT_EQ(static_cast<uint64_t>(a + b), 4u);  // wraps
  EXPECT_EQ(static_cast<uint64_t>(a - b), 6u);
  EXPECT_EQ(a.Since(b), 6);
  EXPECT_EQ(b.Since(a), -6);
  EXPECT_EQ(a.Until(b), -6);
  CQuiroTime c = a;
  c += a;
  c -= CQuiroTime(uint64_t{1});
  EXPECT_EQ(static_cast<uint64_t>(c), 9u);
  c = uint64_t{42};
  EXPECT_EQ(static_cast<uint64_t>(c), 42u);
}

TEST_F(QuiroTime, NowReadsThePerformanceCounter) {
  g_fakeNow = 777;
  EXPECT_EQ(static_cast<uint64_t>(CQuiroTime::Now()), 777u);
  EXPECT_EQ(static_cast<uint64_t>(CQuiroTime()), 777u);
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  EXPECT_EQ(CQuiroTime::PerSec(), static_cast<uint64_t>(f.QuadPart));
  EXPECT_GT(CQuiroTime::PerSec(), 0u);
}

TEST_F(QuiroTime, ChronometerCountsOnlyRunningTime) {
  CQuiroChrono c;
  EXPECT_EQ(c.Elapsed(), 0u);
  Wait(50);
  EXPECT_EQ(c.Elapsed(), 0u);  // stopped

  c.Start();
  Wait(10);
  EXPECT_EQ(c.Elapsed(), 10u);  // running
  c.Pause();
  Wait(100);
  c.Pause();  // a second pause keeps the first pause time
  EXPECT_EQ(c.Elapsed(), 10u);
  c.Resume();
  Wait(7);
  c.Resume();  // while running: nothing
  EXPECT_EQ(c.Elapsed(), 17u);
  c.Pause();
  Wait(1000);
  EXPECT_EQ(c.Elapsed(), 17u);

  c.Increment();
  c.Increment();
  c.Reset();
  EXPECT_EQ(c.Elapsed(), 0u);
  EXPECT_EQ(c.Counter(), 2);
  // Resuming from the stopped state starts from now.
  c.Resume();
  Wait(3);
  EXPECT_EQ(c.Elapsed(), 3u);
}

TEST_F(QuiroTime, NamedChronometersEnterTheCurrentTracker) {
  CQuiroChrono early("before any tracker");
  EXPECT_FALSE(early.IsRegistered());
  {
    CQuiroChronoTracker tracker;
    // Already named: renaming does not register it.
    early.SetName("renamed");
    EXPECT_FALSE(early.IsRegistered());
    EXPECT_STREQ(early.Name(), "renamed");

    CQuiroChrono unnamed;
    EXPECT_FALSE(unnamed.IsRegistered());
    CQuiroChrono named("filter");
    EXPECT_TRUE(named.IsRegistered());
    unnamed.SetName("later");
    EXPECT_TRUE(unnamed.IsRegistered());
    ASSERT_EQ(tracker.ChronoArray().size(), 2u);
    EXPECT_EQ(tracker.ChronoArray()[0], &named);

    named.SetName("filter 2");  // renaming keeps the place
    EXPECT_TRUE(named.IsRegistered());
    named.SetName(named.Name());  // its own text
    EXPECT_STREQ(named.Name(), "filter 2");
    EXPECT_EQ(tracker.ChronoArray().size(), 2u);

    named.SetName(nullptr);
    EXPECT_FALSE(named.IsRegistered());
    EXPECT_EQ(named.Name(), nullptr);
    ASSERT_EQ(tracker.ChronoArray().size(), 1u);
    EXPECT_EQ(tracker.ChronoArray()[0], &unnamed);
    {
      CQuiroChrono shortLived("short");
      EXPECT_EQ(tracker.ChronoArray().size(), 2u);
    }
    EXPECT_EQ(tracker.ChronoArray().size(), 1u);  // left on destruction
  }
}

TEST_F(QuiroTime, DestroyingATrackerReleasesItsChronometers) {
  auto* tracker = new CQuiroChronoTracker;
  CQuiroChrono c("held");
  EXPECT_TRUE(c.IsRegistered());
  delete tracker;
  EXPECT_FALSE(c.IsRegistered());
  c.SetName(nullptr);  // no tracker to leave
}

TEST_F(QuiroTime, CurrentTrackerSurvivesRemovals) {
  {
    // A made current: destroying B leaves A current.
    CQuiroChronoTracker a;
    auto* b = new CQuiroChronoTracker;
    EXPECT_EQ(CQuiroChronoTracker::s_nTrackerToAddTo, 1);
    a.AddToMe();
    EXPECT_EQ(CQuiroChronoTracker::s_nTrackerToAddTo, 0);
    delete b;
    EXPECT_EQ(CQuiroChronoTracker::s_nTrackerToAddTo, 0);
    CQuiroChrono c("x");
    EXPECT_EQ(a.ChronoArray().size(), 1u);
  }
  {
    // B current: destroying A keeps B current at its new index 0.
    auto* a = new CQuiroChronoTracker;
    CQuiroChronoTracker b;
    delete a;
    EXPECT_EQ(CQuiroChronoTracker::s_nTrackerToAddTo, 0);
    EXPECT_EQ(CQuiroChronoTracker::TrackerArray()[0], &b);
    CQuiroChrono c("y");
    EXPECT_EQ(b.ChronoArray().size(), 1u);
  }
  {
    // Destroying the current tracker B makes A current.
    CQuiroChronoTracker a;
    auto* b = new CQuiroChronoTracker;
    delete b;
    EXPECT_EQ(CQuiroChronoTracker::s_nTrackerToAddTo, 0);
    EXPECT_EQ(CQuiroChronoTracker::TrackerArray()[0], &a);
  }
}

TEST_F(QuiroTime, CopiesOwnTheirNameAndLeaveRegistrationAlone) {
  CQuiroChronoTracker tracker;
  CQuiroChrono original("original");
  original.Start();
  Wait(5);
  original.Increment();
  {
    CQuiroChrono copy(original);
    EXPECT_STREQ(copy.Name(), "original");
    EXPECT_NE(copy.Name(), original.Name());
    EXPECT_EQ(copy.Counter(), 1);
    EXPECT_EQ(copy.Elapsed(), 5u);
    EXPECT_FALSE(copy.IsRegistered());
  }
  // Assigning over a registered chronometer keeps it in its tracker, so that
  // its destruction still takes it out.
  {
    CQuiroChrono target("target");
    CQuiroChrono unnamed;
    target = unnamed;
    EXPECT_TRUE(target.IsRegistered());
    EXPECT_EQ(target.Name(), nullptr);
    EXPECT_EQ(tracker.ChronoArray().size(), 2u);
  }
  ASSERT_EQ(tracker.ChronoArray().size(), 1u);
  EXPECT_EQ(tracker.ChronoArray()[0], &original);
  EXPECT_STREQ(original.Name(), "original");
}

TEST_F(QuiroTime, ExportedChronometerIsUnnamed) {
  EXPECT_EQ(quiroChrono.Name(), nullptr);
  EXPECT_FALSE(quiroChrono.IsRegistered());
}

}  // namespace
