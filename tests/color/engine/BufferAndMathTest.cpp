// Buffers, encodings, connection-space math and the shared Lch tables.
#include <gtest/gtest.h>

#include <cmath>
#include "color/engine/CZrcmBuffer.h"
#include "color/engine/CZrcmSharedTable.h"
#include "color/engine/ZrcmColorMath.h"

using namespace zrcm;

namespace {
const double kPi = 3.141592653589793;
const double kD50[3] = {0.9642, 1.0, 0.8249};

TEST(ZrcmBuffer, KeepsStorageWhileRequestFitsWithoutWaste) {
  CZrcmBuffer<uint16_t> b;
  ASSERT_EQ(b.Resize(10), 0);
  EXPECT_EQ(b.Capacity(), 100u);
  uint16_t* first = b.Data();
  ASSERT_EQ(b.Resize(1), 0);  // 100 - 100 < 1
  EXPECT_EQ(b.Data(), first);
  EXPECT_EQ(b.Count(), 1u);
  // Dropping the storage here makes the request for 70 below start from an empty buffer instead of
  // reusing the 100 elements.
  ASSERT_EQ(b.Resize(0), 0);
  EXPECT_FALSE(b.HasStorage());

  ASSERT_EQ(b.Resize(70), 0);
  EXPECT_EQ(b.Capacity(), 120u);
  ASSERT_EQ(b.Resize(20), 0);  // 120 - 100 = 20 is not below 20
  EXPECT_EQ(b.Capacity(), 100u);
}

TEST(ZrcmBuffer, AlignmentAndLocks) {
  CZrcmBuffer<int16_t> b;
  // A lock on a buffer without storage yields null and is not counted, so the stray Unlock below
  // must leave the count at 0 rather than wrap it.
  EXPECT_EQ(b.Lock(), nullptr);
  EXPECT_EQ(b.LockCount(), 0u);
  b.Unlock();
  EXPECT_EQ(b.LockCount(), 0u);
  ASSERT_EQ(b.Resize(12, 32), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Lock()) % 32, 0u);
  EXPECT_EQ(b.LockCount(), 1u);
  ASSERT_EQ(b.Resize(200, 32), 0);  // reallocated, the lock count carries over
  EXPECT_EQ(b.LockCount(), 1u);
  // Free clears the count although one lock is still outstanding, but the alignment of 32 is kept
  // for the next allocation.
  b.Free();
  EXPECT_EQ(b.LockCount(), 0u);
  EXPECT_EQ(b.Alignment(), 32u);
}

TEST(ZrcmEncodings, Lab16) {
  // L is scaled by 652.8 and a, b by 256 after adding 128: 99.99 * 652.8 = 65273.472 and (127.99 +
  // 128) * 256 = 65533.44. L of exactly 100 is expected at 65535, not at 65280. Values outside the
  // range clamp to 0 or 65535.
  struct { double in[3]; double out[3]; } cases[] = {
      {{99.99, -128, 127.99}, {65273.472, 0, 65533.44}},
      {{100, 128, 0}, {65535, 65535, 32768}},
      {{-1, -200, 0}, {0, 0, 32768}},
  };
  for (auto& c : cases) {
    double v[3] = {c.in[0], c.in[1], c.in[2]};
    EncodeLab16(v);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], c.out[i], 1e-6);
  }
  double d[3] = {65280, 32768, 0};
  DecodeLab16(d);
  EXPECT_DOUBLE_EQ(d[0], 100.0);
  EXPECT_DOUBLE_EQ(d[1], 0.0);
  EXPECT_DOUBLE_EQ(d[2], -128.0);
  // Decoding does not clamp L: 65535 / 652.8 = 100.390625.
  double e[3] = {65535, 0, 0};
  DecodeLab16(e);
  EXPECT_DOUBLE_EQ(e[0], 100.390625);
}

TEST(ZrcmEncodings, Lch16AndXYZ16) {
  // Hue is a fraction of a turn in 1/65536 steps, so -pi/2 wraps to three quarters, 49152, and a
  // full turn wraps to 0. Chroma clamps, since 300 * 256 = 76800 is above 65535. Decoding 49152
  // gives the negative angle back.
  double a[3] = {50, 10, -kPi / 2};
  EncodeLch16(a);
  EXPECT_NEAR(a[2], 49152.0, 1e-6);
  double b[3] = {50, 300, 2 * kPi};
  EncodeLch16(b);
  EXPECT_NEAR(b[1], 65535.0, 1e-9);
  EXPECT_NEAR(b[2], 0.0, 1e-6);
  double c[3] = {0, 0, 49152};
  DecodeLch16(c);
  EXPECT_NEAR(c[2], -kPi / 2, 1e-12);
  double x[3] = {1.0, 2.0, -0.1};
  EncodeXYZ16(x);
  EXPECT_EQ(x[0], 32768.0);
  EXPECT_EQ(x[1], 65535.0);
  EXPECT_EQ(x[2], 0.0);
}

TEST(ZrcmConnectionMath, LabOfWhiteAndLinearBranch) {
  double w[3] = {kD50[0], kD50[1], kD50[2]};
  XYZToLab(w, kD50);
  EXPECT_NEAR(w[0], 100.0, 1e-9);
  EXPECT_NEAR(w[1], 0.0, 1e-9);
  EXPECT_NEAR(w[2], 0.0, 1e-9);
  // All three ratios to white are 0.008856, where the linear branch gives 903.3 * 0.008856 =
  // 7.9996248. The cube-root formula would give about 7.99959, which the 1e-6 tolerance rejects.
  double dark[3] = {0.008856 * kD50[0], 0.008856, 0.008856 * kD50[2]};
  XYZToLab(dark, kD50);
  EXPECT_NEAR(dark[0], 7.9996248, 1e-6);
  // Round trips through Lab and Lch.
  double v[3] = {0.3, 0.2, 0.6}, lab[3] = {0.3, 0.2, 0.6};
  XYZToLch(lab, kD50);
  LchToXYZ(lab, kD50);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(lab[i], v[i], 1e-9);
}

TEST(ZrcmConnectionMath, GridCompandingIsAnInversePair) {
  EXPECT_DOUBLE_EQ(ExpandGridValue(0.0), 0.0);
  EXPECT_NEAR(ExpandGridValue(1.0), 1.0, 1e-12);
  for (double v : {0.0005, 0.005, 0.0089, 0.05, 0.18, 0.5, 0.99})
    EXPECT_NEAR(ExpandGridValue(CompressGridValue(v)), v, 1e-12) << v;
  // The axis is fine near black: the first of 31 grid steps stays below
  // L* 3.3.
  EXPECT_LT(ExpandGridValue(1.0 / 31.0), 0.0037);
}

TEST(ZrcmMatrix, InvertTransposeAndProducts) {
  double singular[9] = {1e-2, 0, 0, 0, 1e-2, 0, 0, 0, 1e-2};  // det 1e-6
  double copy[9];
  Matrix3x3Copy(copy, singular);
  // A determinant of 1e-6 already counts as singular; the call returns 9 and must leave the matrix
  // as it was.
  EXPECT_EQ(InvertMatrix3x3(singular), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(singular[i], copy[i]);
  double d[9] = {2, 0, 0, 0, 4, 0, 0, 0, 8};
  ASSERT_EQ(InvertMatrix3x3(d), 0);
  EXPECT_DOUBLE_EQ(d[0], 0.5);
  EXPECT_DOUBLE_EQ(d[4], 0.25);
  EXPECT_DOUBLE_EQ(d[8], 0.125);
  double m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10}, inv[9], p[9];
  Matrix3x3Copy(inv, m);
  ASSERT_EQ(InvertMatrix3x3(inv), 0);
  Matrix3x3Product(p, m, inv);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(p[i], (i % 4 == 0) ? 1.0 : 0.0, 1e-12);
  // Columns: vector k is column k; Apply reads by columns.
  double c0[3] = {1, 2, 3}, c1[3] = {4, 5, 6}, c2[3] = {7, 8, 9}, f[9], out[3];
  // Columns lie one after another in memory, so c1 fills f[3] to f[5] and the unit vector (0, 1,
  // 0) picks out 4, 5, 6. After the transpose f[1] and f[3] have changed places.
  Matrix3x3FromColumns(f, c0, c1, c2);
  double in[3] = {0, 1, 0};
  Matrix3x3Apply(out, in, f);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[2], 6);
  TransposeMatrix3x3(f);
  EXPECT_EQ(f[1], 4);
  EXPECT_EQ(f[3], 2);
}

TEST(ZrcmNumeric, RoundingHelpers) {
  // Halves round to the even neighbour, so 1.5 and 2.5 both become 2.
  double in[5] = {0.5, 1.5, 2.5, -0.5, 65535.4};
  uint16_t out[5];
  DoublesToU16(in, out, 5);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], 2);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 65535);
  EXPECT_EQ(MulFixed32(0x80000000u, 3), 2u);  // 1.5 rounds half up
  // The 32-bit product does not overflow, and the scaled result is about 65535.67. It rounds to
  // 65536, one more than 16 bits can hold, so callers need a wider type.
  EXPECT_EQ(MulFixed32(49151u * 65535u, 87384u), 65536u);  // top of the node range
  EXPECT_EQ(RoundedHypot(3, 4), 5);
  EXPECT_EQ(RoundedHypot(-1, 0), 1);
}

TEST(ZrcmLchTables, ContentsAndReuse) {
  CZrcmSharedTable& sc = CZrcmSharedTable::SinCos();
  CZrcmSharedTable& limit = CZrcmSharedTable::ChromaLimit();
  CZrcmSharedTable& at = CZrcmSharedTable::Atan();
  CZrcmBuffer<int16_t> saved;
  ASSERT_EQ(sc.Acquire(nullptr), 0);
  ASSERT_EQ(limit.Acquire(nullptr), 0);
  ASSERT_EQ(at.Acquire(nullptr), 0);
  // Entries are sine and cosine pairs, indexed by hue in 1/65536 turn: 16384 is a quarter turn. A
  // value of +1 is stored as 32767, while -1 fits exactly as -32768.
  const int16_t* s = sc.Data();
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], 32767);
  EXPECT_EQ(s[2 * 16384], 32767);
  EXPECT_EQ(s[2 * 16384 + 1], 0);
  EXPECT_EQ(s[2 * 49152], -32768);
  // The limit is the longest chroma that keeps a and b within 32768: at 45 degrees 32768 * sqrt(2)
  // = 46340.9, stored as 46340.
  const uint16_t* l = reinterpret_cast<const uint16_t*>(limit.Data());
  EXPECT_EQ(l[0], 32768);
  EXPECT_EQ(l[8192], 46340);
  // The index is a ratio scaled by 8192 and the entry its angle in 1/65536 turn: ratio 1 gives
  // 8192, and ratio 0.5 gives atan(0.5) = 0.46365 rad, or 4836.
  const uint16_t* a = reinterpret_cast<const uint16_t*>(at.Data());
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[8192], 8192);
  EXPECT_EQ(a[4096], 4836);
  // Released to zero holders and taken again: restored, not recomputed.
  const uint32_t computed = at.ComputeCount();
  // The last release hands the contents to saved, from which Acquire brings them back. The holder
  // count of 0 requires that no engine is alive in the process at this point.
  at.Release(&saved);
  EXPECT_EQ(at.HolderCount(), 0u);
  ASSERT_EQ(at.Acquire(&saved), 0);
  EXPECT_EQ(at.ComputeCount(), computed);
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(at.Data())[4096], 4836);
  sc.Release(nullptr);
  limit.Release(nullptr);
  at.Release(nullptr);
}
}  // namespace
