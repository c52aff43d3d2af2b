// Lookup-table filter: a failed rebuild of the effective tables for a new
// data depth leaves the tables of the old depth whole, so a later pass at
// the old depth neither reads past a table nor maps through a wrong one.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <vector>

#include "framework/display/CPlavexFilterLut.h"
#include "support/display/DisplayFilterFixture.h"
#include "support/framework/PlavexTestImage.h"
#include "plavex/PlavexColorSpace.h"

namespace {

// Failure injection for nothrow array allocations of one size: after
// g_passBeforeFail matching allocations have succeeded, the next one fails.
std::size_t g_failSize = 0;
int g_passBeforeFail = 0;

}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (g_failSize != 0 && size == g_failSize) {
    if (g_passBeforeFail-- == 0) {
      g_failSize = 0;
      return nullptr;
    }
  }
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

IPlavexDataSource* Src(CPlavexFilterLut& f) { return static_cast<IPlavexDataSource*>(&f); }
IPlavexDataDestination* Dst(CPlavexFilterLut& f) { return static_cast<IPlavexDataDestination*>(&f); }

}  // namespace

TEST(LutAllocation, FailedRebuildKeepsTheOldDepthWhole) {
  // Tiles of 16 RGB pixels never have the size of an 8-bit effective table
  // (256 entries, 512 bytes), so only the table allocations are hit.
  IPlavexManager* manager = zrtest::MakeManager(16);
  ASSERT_NE(manager, nullptr);
  IPlavexImage* wide = zrtest::MakeImage(manager, 20, 7, plavex::kCsRgb16, [](long x, long y, uint8_t* px) {
    for (int c = 0; c < 3; ++c) zrtest::Put16(px, c, static_cast<uint16_t>(x * 3000 + y * 700 + c * 9000));
  });
  IPlavexImage* narrow = zrtest::MakeImage(manager, 20, 7, plavex::kCsRgb8, [](long x, long y, uint8_t* px) {
    for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(x * 11 + y * 5 + c * 40);
  });
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(narrow, nullptr);
  {
    // A curve that no depth conversion turns into itself: T[v] = v * v / 255.
    std::vector<unsigned short> curve(256);
    for (int v = 0; v < 256; ++v) curve[v] = static_cast<unsigned short>(v * v / 255);
    const unsigned short* t[3] = {curve.data(), curve.data(), curve.data()};
    CPlavexFilterLut lut(manager);
    ASSERT_FALSE(zrtest::Failed(lut.SetLUT(t, 8, 8, 3, false)));

    ASSERT_FALSE(zrtest::Failed(PlavexDataConnect(wide, Dst(lut))));
    long rb = 0;
    const std::vector<uint8_t> wideOut = zrtest::ReadImage(Src(lut), &rb);
    ASSERT_FALSE(wideOut.empty());
    ASSERT_FALSE(zrtest::Failed(PlavexDataDisconnect(wide, Dst(lut))));

    // The second 8-bit table cannot be allocated: the pass fails.
    ASSERT_FALSE(zrtest::Failed(PlavexDataConnect(narrow, Dst(lut))));
    g_failSize = 256 * sizeof(unsigned short);
    g_passBeforeFail = 1;
    void* data = nullptr;
    EXPECT_EQ(zrtest::ErrorCode(Src(lut)->LockTile(&data, 0, 0, nullptr)), kPlavexErrNoMemory);
    g_failSize = 0;
    ASSERT_FALSE(zrtest::Failed(PlavexDataDisconnect(narrow, Dst(lut))));

    // Back on 16-bit data the output is what it was.
    ASSERT_FALSE(zrtest::Failed(PlavexDataConnect(wide, Dst(lut))));
    EXPECT_EQ(zrtest::ReadImage(Src(lut), &rb), wideOut);
    ASSERT_FALSE(zrtest::Failed(PlavexDataDisconnect(wide, Dst(lut))));

    // And 8-bit data, once memory is there, maps through the curve.
    ASSERT_FALSE(zrtest::Failed(PlavexDataConnect(narrow, Dst(lut))));
    const std::vector<uint8_t> narrowOut = zrtest::ReadImage(Src(lut), &rb);
    ASSERT_FALSE(narrowOut.empty());
    for (long y = 0; y < 7; ++y)
      for (long x = 0; x < 20; ++x)
        for (int c = 0; c < 3; ++c) {
          const int v = static_cast<uint8_t>(x * 11 + y * 5 + c * 40);
          ASSERT_EQ(narrowOut[y * rb + 3 * x + c], v * v / 255) << x << "," << y << "," << c;
        }
    ASSERT_FALSE(zrtest::Failed(PlavexDataDisconnect(narrow, Dst(lut))));
  }
  wide->Destroy();
  narrow->Destroy();
  manager->Release();
}
