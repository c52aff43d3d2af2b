/*
 * Checks the system queries, timers, string helpers and module loading that the library offers in
 * the style of Win32. Figures that depend on the machine are tested by range, the others by exact
 * value. One timer test swaps the counter's source and puts the real one back before it checks
 * anything, so a failed check cannot leave the fake in place.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "zrwin/windows.h"

namespace {

TEST(System, VersionIsOfTheNtFamily) {
  OSVERSIONINFOA v = {};
  // v is zeroed, so its size field is 0 and the call is refused.
  EXPECT_FALSE(GetVersionExA(&v));  // the size must be set
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_GE(v.dwMajorVersion, 4u);
}

TEST(System, InfoAndMemoryStatus) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  EXPECT_GE(si.dwNumberOfProcessors, 1u);
  EXPECT_EQ(si.dwAllocationGranularity, 65536u);
  EXPECT_GT(si.dwPageSize, 0u);

  MEMORYSTATUS ms;
  std::memset(&ms, 0, sizeof ms);
  GlobalMemoryStatus(&ms);
  // ms was cleared to zero, so the length here was filled in by the call.
  EXPECT_EQ(ms.dwLength, sizeof ms);
  EXPECT_GT(ms.dwAvailPhys, 0u);
  EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
  EXPECT_LE(ms.dwMemoryLoad, 100u);
}

TEST(System, CpuFeaturesOfThisTarget) {
  // The build needs SSE2, and every processor with SSE2 has MMX and SSE.
  EXPECT_TRUE(zrwin::CpuHasMMX());
  EXPECT_TRUE(zrwin::CpuHasSSE());
  EXPECT_TRUE(zrwin::CpuHasSSE2());
}

TEST(Timing, CountersAreMonotonic) {
  LARGE_INTEGER f;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_GT(f.QuadPart, 0);
  LARGE_INTEGER a, b;
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  const DWORD t0 = GetTickCount();
  Sleep(20);
  ASSERT_TRUE(QueryPerformanceCounter(&b));
  const DWORD t1 = GetTickCount();
  // 20 ms is 1/50 of a second, so at 10,000,000 ticks per second the difference must reach
  // 200,000.
  EXPECT_GE(b.QuadPart - a.QuadPart, f.QuadPart / 50);  // at least the 20 ms slept
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives
  // 32.
  EXPECT_GE(static_cast<DWORD>(t1 - t0), 20u);
  EXPECT_EQ(a.LowPart, static_cast<DWORD>(a.QuadPart));
}

TEST(Timing, TestSourceReplacesTheCounter) {
  zrwin::SetPerformanceCounterSourceForTest([]() -> uint64_t { return 12345; });
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  zrwin::SetPerformanceCounterSourceForTest(nullptr);
  EXPECT_EQ(c.QuadPart, 12345);
  QueryPerformanceCounter(&c);
  EXPECT_NE(c.QuadPart, 12345);
}

TEST(Strings, ComparisonsAndCopies) {
  EXPECT_EQ(lstrcmpiA("ZRsRGB.icm", "zrsrgb.ICM"), 0);
  // In plain byte order 'a' (0x61) comes after 'A' (0x41), so a negative result needs the case
  // folding.
  EXPECT_LT(lstrcmpiA("abc", "ABD"), 0);
  EXPECT_NE(lstrcmpA("ZRsRGB.icm", "zrsrgb.ICM"), 0);
  EXPECT_EQ(lstrcmpA(nullptr, ""), 0);
  EXPECT_EQ(lstrlenA("Zerin"), 5);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  // 6 characters, 8 more and the NUL take 15 of the 16 bytes.
  char buf[16] = "Zerin\\";
  EXPECT_STREQ(lstrcatA(buf, "Profiles"), "Zerin\\Profiles");
  char small[4];
  // The size of 4 includes the NUL, which leaves three characters.
  EXPECT_STREQ(lstrcpynA(small, "Profiles", sizeof small), "Pro");
}

TEST(Modules, LoadingLooksOnlyBesideTheStandIn) {
  EXPECT_EQ(LoadLibraryA("sig_proc_missing.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // Never a search path nor a folder given with the name.
  EXPECT_EQ(LoadLibraryA("libc.so.6"), nullptr);
  EXPECT_EQ(LoadLibraryA("/lib/i386-linux-gnu/libc.so.6"), nullptr);
  EXPECT_EQ(LoadLibraryA("..\\bin\\plavex3.dll"), nullptr);

  // The image framework's shared object lies in the same folder as this
  // program; "plavex3.dll" finds "libplavex3.so" there.
  HMODULE m = LoadLibraryA("PLAVEX3.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetProcAddress(m, "no_such_entry"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_FALSE(FreeLibrary(m));  // its one load is gone
}

TEST(Modules, SystemModuleGivesTryEnterCriticalSection) {
  HMODULE k = LoadLibraryA("KERNEL32.dll");
  ASSERT_NE(k, nullptr);
  typedef BOOL (*TryEnter)(LPCRITICAL_SECTION);
  TryEnter fn = reinterpret_cast<TryEnter>(GetProcAddress(k, "TryEnterCriticalSection"));
  ASSERT_NE(fn, nullptr);
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  // The call goes through the looked-up address and enters the section, so it needs the leave
  // below.
  EXPECT_TRUE(fn(&cs));
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  EXPECT_EQ(GetProcAddress(k, "CreateRemoteThread"), nullptr);
  EXPECT_TRUE(FreeLibrary(k));
}

}  // namespace
