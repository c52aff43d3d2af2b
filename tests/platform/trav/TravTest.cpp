// The TRAV stand-in driven through its C entries with images and callbacks
// of the test's own: record checks, the two runs, memory, bounded steps and
// the band margin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "trav/TRAV.h"

namespace {

// An image of the test: three planes of 16-bit values. A record handed to
// TRAV is a pointer to one of these.
struct Planes {
  long w = 0, h = 0;
  std::vector<uint16_t> v;  // plane-major
  bool grey = false;        // one plane (statistics)
  Planes(long width, long height, bool g = false) : w(width), h(height), v((g ? 1 : 3) * width * height), grey(g) {}
  uint16_t& at(int c, long x, long y) { return v[(c * h + y) * w + x]; }
};

// What the callbacks record and how they fail.
struct Harness {
  std::map<void*, uint32_t> live;
  uint64_t held = 0, peak = 0;
  uint32_t granted = 0;
  long allocations = 0;
  long failAllocation = -1;  // fail the n-th allocation
  long reads = 0, writes = 0;
  long failRead = -1;        // fail the n-th read
  std::vector<std::array<long, 4>> sourceReads;  // rects read from the source (left, top, right, bottom)
  const Planes* source = nullptr;
};
Harness* g_h = nullptr;
int g_error;  // the address of this stands for a caller's error object

void* Allocate(void** out, uint32_t size) {
  if (g_h->allocations++ == g_h->failAllocation) return &g_error;
  *out = std::malloc(size);
  g_h->live[*out] = size;
  g_h->held += size;
  g_h->peak = std::max(g_h->peak, g_h->held);
  return nullptr;
}
void* Free(void* p) {
  auto it = g_h->live.find(p);
  EXPECT_NE(it, g_h->live.end());
  if (it != g_h->live.end()) {
    g_h->held -= it->second;
    g_h->live.erase(it);
  }
  std::free(p);
  return nullptr;
}
void* Limit(uint32_t minimum, uint32_t requested, uint32_t, uint32_t* granted) {
  *granted = std::max(minimum, std::min<uint32_t>(requested, 32u << 20));
  g_h->granted = *granted;
  return nullptr;
}
void* Read(const long r[4], uint16_t* planes, const void* record) {
  if (g_h->reads++ == g_h->failRead) return &g_error;
  const Planes* img = static_cast<const Planes*>(record);
  const long left = r[1], top = r[2], right = r[0], bottom = r[3];
  EXPECT_TRUE(left >= 0 && top >= 0 && right <= img->w && bottom <= img->h && left <= right && top <= bottom);
  if (img == g_h->source) g_h->sourceReads.push_back({left, top, right, bottom});
  const long w = right - left, n = w * (bottom - top);
  for (int c = 0; c < (img->grey ? 1 : 3); ++c)
    for (long y = top; y < bottom; ++y)
      for (long x = left; x < right; ++x)
        planes[c * n + (y - top) * w + (x - left)] = const_cast<Planes*>(img)->at(c, x, y);
  return nullptr;
}
void* Write(const long r[4], const uint16_t* planes, const void* record) {
  ++g_h->writes;
  Planes* img = static_cast<Planes*>(const_cast<void*>(record));
  const long left = r[1], top = r[2], right = r[0], bottom = r[3];
  EXPECT_TRUE(left >= 0 && top >= 0 && right <= img->w && bottom <= img->h && left <= right && top <= bottom);
  const long w = right - left, n = w * (bottom - top);
  for (int c = 0; c < (img->grey ? 1 : 3); ++c)
    for (long y = top; y < bottom; ++y)
      for (long x = left; x < right; ++x) img->at(c, x, y) = planes[c * n + (y - top) * w + (x - left)];
  return nullptr;
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
void PutBlock(uint8_t* p, const void* record, long w, long h, uint32_t mode, long l, long t, long r, long b) {
  Put32(p, ZrPtrToWord(record));
  Put32(p + 4, w);
  Put32(p + 8, h);
  Put32(p + 12, mode);
  Put32(p + 16, r);
  Put32(p + 20, l);
  Put32(p + 24, t);
  Put32(p + 28, b);
}

std::vector<uint8_t> CommonSetup(long sourceHeight) {
  std::vector<uint8_t> s(284, 0);
  s[0] = 284 & 0xFF;
  s[1] = 284 >> 8;
  Put32(&s[4], 1);
  Put32(&s[8], 1);
  Put32(&s[12], 16);
  Put32(&s[20], sourceHeight - 1);
  Put32(&s[32], ZrPtrToWord(reinterpret_cast<const void*>(&Read)));
  Put32(&s[36], ZrPtrToWord(reinterpret_cast<const void*>(&Write)));
  Put32(&s[40], ZrPtrToWord(reinterpret_cast<const void*>(&Allocate)));
  Put32(&s[44], ZrPtrToWord(reinterpret_cast<const void*>(&Free)));
  Put32(&s[48], ZrPtrToWord(reinterpret_cast<const void*>(&Limit)));
  return s;
}

std::vector<uint8_t> StatisticsSetup(const Planes& src) {
  std::vector<uint8_t> s = CommonSetup(src.h);
  PutBlock(&s[56], &src, src.w, src.h, 3, 0, 0, src.w, src.h);
  return s;
}

std::vector<uint8_t> RenderSetup(const Planes& src, long top, long bottom, const Planes& work, const Planes& stats,
                                 const Planes& dst, uint8_t a, uint8_t b, uint8_t c) {
  std::vector<uint8_t> s = CommonSetup(src.h);
  Put32(&s[52], 1);
  PutBlock(&s[124], &src, src.w, src.h, 3, 0, top, src.w, bottom);
  PutBlock(&s[156], &work, work.w, work.h, 3, 24, 24, work.w - 24, work.h - 24);
  PutBlock(&s[188], &stats, stats.w, stats.h, 1, 0, 0, stats.w, stats.h);
  PutBlock(&s[220], &dst, dst.w, dst.h, 3, 0, top, dst.w, bottom);
  Put32(&s[256], 0xFFFFFFFFu);
  Put32(&s[264], 0xFFFFFFFFu);
  Put32(&s[268], 1);
  s[272] = a, s[273] = b, s[274] = c;
  return s;
}

Planes Pattern(long w, long h) {
  Planes p(w, h);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      p.at(0, x, y) = static_cast<uint16_t>((x * 613 + y * 97) % 60000 + 200);
      p.at(1, x, y) = static_cast<uint16_t>((x * y * 31) % 50000 + 100);
      p.at(2, x, y) = static_cast<uint16_t>(((x ^ y) * 1777) % 65000);
    }
  return p;
}

struct Trav : testing::Test {
  void SetUp() override {
    g_h = &harness;
    ASSERT_EQ(TRAVLoad(), 0);
  }
  void TearDown() override {
    if (object) TRAVDelete(object);
    TRAVUnload();
    EXPECT_TRUE(harness.live.empty());
    g_h = nullptr;
  }
  // Runs to completion with the given step count; the progress reports.
  std::vector<long> RunToEnd(long steps) {
    std::vector<long> progress;
    void* e = nullptr;
    EXPECT_EQ(TRAVBegin(object, &e), 0);
    for (int guard = 0; guard < 1000000 && !TRAVComplete(object); ++guard) {
      long p = -1;
      const long readsBefore = harness.reads;
      EXPECT_EQ(TRAVProcess(object, steps, &p, &e), 0);
      // A step reads at most the rows of its window (render) or one row.
      EXPECT_LE(harness.reads - readsBefore, steps * 47 + 2);
      progress.push_back(p);
    }
    EXPECT_EQ(TRAVEnd(object, &e), 0);
    return progress;
  }
  // The statistics of src in stats, sized by TRAVInit.
  Planes Statistics(const Planes& src) {
    object = TRAVNew(7, 0, 0);
    std::vector<uint8_t> setup = StatisticsSetup(src);
    uint8_t result[12] = {12, 0};
    void* e = nullptr;
    EXPECT_EQ(TRAVInit(object, setup.data(), result, &e), 0);
    Planes stats(Get32(result + 4), Get32(result + 8), true);
    uint8_t block[32];
    PutBlock(block, &stats, stats.w, stats.h, 1, 0, 0, stats.w, stats.h);
    EXPECT_EQ(TRAVSetStatisticsImageInfo(object, block), 0);
    RunToEnd(100);
    return stats;
  }
  // Renders src in bands of bandHeight rows into a new image.
  Planes Render(const Planes& src, const Planes& stats, long bandHeight, uint8_t a = 127, uint8_t b = 190,
                uint8_t c = 127) {
    Planes dst(src.w, src.h);
    for (long top = 0; top < src.h; top += bandHeight) {
      const long bottom = std::min(src.h, top + bandHeight);
      Planes work(src.w + 48, bottom - top + 48);
      std::vector<uint8_t> setup = RenderSetup(src, top, bottom, work, stats, dst, a, b, c);
      void* e = nullptr;
      EXPECT_EQ(TRAVInit(object, setup.data(), nullptr, &e), 0);
      harness.sourceReads.clear();
      RunToEnd(100);
      // No source pixel farther than the margin from the band is read.
      for (const auto& r : harness.sourceReads) {
        EXPECT_GE(r[1], top - 24);
        EXPECT_LE(r[3], bottom + 24);
      }
    }
    return dst;
  }
  Harness harness;
  void* object = nullptr;
};

TEST_F(Trav, ObjectsNeedTheLibraryAndAType) {
  const long loads = TRAVGetLoadCount();
  EXPECT_EQ(TRAVNew(1, 0, 0), nullptr);
  EXPECT_EQ(TRAVNew(12, 0, 0), nullptr);
  TRAVUnload();
  EXPECT_EQ(TRAVGetLoadCount(), loads - 1);
  if (TRAVGetLoadCount() == 0) {
    EXPECT_EQ(TRAVNew(5, 0, 0), nullptr);
  }
  ASSERT_EQ(TRAVLoad(), 0);
  void* o = TRAVNew(2, 0, 0);
  EXPECT_NE(o, nullptr);
  TRAVDelete(o);
}

TEST_F(Trav, MalformedRecordsAreRefusedWithAText) {
  const Planes src = Pattern(40, 30);
  Planes work(88, 78), stats(3, 2, true), dst(40, 30);
  object = TRAVNew(4, 0, 0);
  struct Row {
    const char* name;
    bool render;
    int offset;
    uint32_t value;
  } rows[] = {
      {"size", false, 0, 283},         {"constant", false, 8, 2},        {"sixteen", false, 12, 15},
      {"no read callback", false, 32, 0}, {"no memory limit", false, 48, 0}, {"unknown run", false, 52, 2},
      {"flag", false, 24, 7},          {"last row", false, 20, 30},       {"block mode", false, 56 + 12, 1},
      {"block record", false, 56, 0},  {"inverted rect", false, 56 + 20, 41}, {"rect outside", false, 56 + 28, 31},
      {"empty size", false, 56 + 4, 0}, {"work width", true, 156 + 4, 87}, {"work rect", true, 156 + 20, 23},
      {"statistics mode", true, 188 + 12, 3}, {"destination band", true, 220 + 28, 29},
      {"fixed values", true, 256, 0},  {"band flag", true, 268, 2},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> s = r.render ? RenderSetup(src, 0, 30, work, stats, dst, 1, 2, 3) : StatisticsSetup(src);
    if (r.offset == 0) {
      s[0] = static_cast<uint8_t>(r.value);
      s[1] = static_cast<uint8_t>(r.value >> 8);
    } else {
      Put32(&s[r.offset], r.value);
    }
    uint8_t result[12] = {12, 0};
    void* e = nullptr;
    EXPECT_EQ(TRAVInit(object, s.data(), result, &e), trav::kMessage) << r.name;
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_GT(std::strlen(static_cast<const char*>(e)), 0u) << r.name;
  }
  // Out of order: no run begun.
  void* e = nullptr;
  long p = 0;
  EXPECT_EQ(TRAVProcess(object, 1, &p, &e), trav::kOutOfOrder);
  EXPECT_EQ(TRAVBegin(object, &e), trav::kOutOfOrder);
  EXPECT_EQ(TRAVEnd(object, &e), trav::kOutOfOrder);
}

TEST_F(Trav, StatisticsAreCellMeansOfLogLuminance) {
  Planes src(40, 20);
  std::fill(src.v.begin(), src.v.end(), 1000);
  for (long y = 0; y < 20; ++y)
    for (long x = 32; x < 40; ++x)
      for (int c = 0; c < 3; ++c) src.at(c, x, y) = 30000;
  const Planes stats = Statistics(src);
  ASSERT_EQ(stats.w, 3);  // 40 / 16 rounded up
  ASSERT_EQ(stats.h, 2);
  const auto logLum = [](double y) { return std::floor(std::log2(y + 1) * 4096 + 0.5); };
  for (long y = 0; y < 2; ++y) {
    EXPECT_EQ(stats.v[y * 3 + 0], logLum(1000));
    EXPECT_EQ(stats.v[y * 3 + 1], logLum(1000));
    EXPECT_EQ(stats.v[y * 3 + 2], logLum(30000));  // the narrow last cell
  }
  EXPECT_LE(harness.peak, harness.granted);
}

TEST_F(Trav, BandedOutputEqualsOneBandAndStaysNearTheBand) {
  const Planes src = Pattern(70, 90);
  const Planes stats = Statistics(src);
  harness.source = &src;
  const Planes whole = Render(src, stats, 90);
  const Planes banded = Render(src, stats, 17);
  EXPECT_EQ(banded.v, whole.v);
  EXPECT_NE(whole.v, src.v);
  // Deterministic.
  EXPECT_EQ(Render(src, stats, 90).v, whole.v);
  EXPECT_LE(harness.peak, harness.granted);
}

TEST_F(Trav, ParametersSteerTheResult) {
  const Planes src = Pattern(48, 40);
  const Planes stats = Statistics(src);
  const Planes neutral = Render(src, stats, 40, 0, 0, 127);
  EXPECT_EQ(neutral.v, src.v);  // no shadow or highlight strength: unchanged
  EXPECT_NE(Render(src, stats, 40, 200, 0, 127).v, src.v);
  EXPECT_NE(Render(src, stats, 40, 0, 200, 0).v, Render(src, stats, 40, 0, 200, 255).v);
}

TEST_F(Trav, ProgressClimbsToOneHundred) {
  Planes src = Pattern(32, 64);
  object = TRAVNew(3, 0, 0);
  std::vector<uint8_t> setup = StatisticsSetup(src);
  uint8_t result[12] = {12, 0};
  void* e = nullptr;
  ASSERT_EQ(TRAVInit(object, setup.data(), result, &e), 0);
  Planes stats(Get32(result + 4), Get32(result + 8), true);
  uint8_t block[32];
  PutBlock(block, &stats, stats.w, stats.h, 1, 0, 0, stats.w, stats.h);
  ASSERT_EQ(TRAVSetStatisticsImageInfo(object, block), 0);
  const std::vector<long> progress = RunToEnd(5);
  ASSERT_EQ(progress.size(), 13u);  // 64 rows, 5 a step
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 100);
  EXPECT_LT(progress.front(), 10);
}

TEST_F(Trav, CallbackFailuresComeBackWithTheirError) {
  const Planes src = Pattern(32, 32);
  // The allocation of the second buffer fails.
  object = TRAVNew(3, 0, 0);
  std::vector<uint8_t> setup = StatisticsSetup(src);
  uint8_t result[12] = {12, 0};
  void* e = nullptr;
  ASSERT_EQ(TRAVInit(object, setup.data(), result, &e), 0);
  Planes stats(2, 2, true);
  uint8_t block[32];
  PutBlock(block, &stats, 2, 2, 1, 0, 0, 2, 2);
  EXPECT_EQ(TRAVSetStatisticsImageInfo(object, block), 0);
  harness.failAllocation = harness.allocations + 1;
  EXPECT_EQ(TRAVBegin(object, &e), trav::kCallbackFailed);
  EXPECT_EQ(e, &g_error);
  EXPECT_TRUE(harness.live.empty());
  // A read fails in the middle of the run.
  ASSERT_EQ(TRAVInit(object, setup.data(), result, &e), 0);
  EXPECT_EQ(TRAVSetStatisticsImageInfo(object, block), 0);
  ASSERT_EQ(TRAVBegin(object, &e), 0);
  harness.failRead = harness.reads + 3;
  long p = 0;
  EXPECT_EQ(TRAVProcess(object, 10, &p, &e), trav::kCallbackFailed);
  EXPECT_EQ(e, &g_error);
  EXPECT_EQ(TRAVAbort(object, &e), 0);
  EXPECT_TRUE(harness.live.empty());
}

}  // namespace
