// Regions of virtual memory: zero-filled, writable, decommitted page by page
// (the pages read as zeros, their neighbours keep their bytes) and released
// by their base; other uses are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "zrwin/windows.h"

namespace {

TEST(VirtualMemory, RegionsComeZeroedAndDecommitWholePagesOnly) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  // A small region and one large enough for large pages.
  for (size_t size : {3 * page + 100, size_t(9) << 20}) {
    SCOPED_TRACE(size);
    uint8_t* p = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % page, 0u);
    for (size_t i = 0; i < size; i += 997) ASSERT_EQ(p[i], 0) << i;
    std::memset(p, 0x5A, size);
    // The second page and the first byte of the third: both pages go.
    ASSERT_TRUE(VirtualFree(p + page, page + 1, MEM_DECOMMIT));
    EXPECT_EQ(p[page - 1], 0x5A);
    EXPECT_EQ(p[page], 0);
    EXPECT_EQ(p[3 * page - 1], 0);
    EXPECT_EQ(p[3 * page], 0x5A);
    EXPECT_EQ(p[size - 1], 0x5A);
    // Decommitted pages can be written again.
    p[page] = 1;
    EXPECT_EQ(p[page], 1);
    // Past the region's end, and release by an address inside it.
    EXPECT_FALSE(VirtualFree(p + page, size, MEM_DECOMMIT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_FALSE(VirtualFree(p + page, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(p, size, MEM_RELEASE));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE)) << "released twice";
  }
}

TEST(VirtualMemory, OnlyNewReadWriteRegionsAreMade) {
  uint8_t here[16];
  EXPECT_EQ(VirtualAlloc(here, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_READWRITE), nullptr);
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY), nullptr);
  EXPECT_EQ(VirtualAlloc(nullptr, 0xFFFFF000u, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_FALSE(VirtualFree(here, 16, MEM_DECOMMIT));
}

}  // namespace
