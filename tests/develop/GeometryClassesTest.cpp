/*
 * Checks the floating-point and integer rectangles and the integer point with small worked cases.
 * Constructors take top, left, bottom, right, while the expectation helper and LTRB start with
 * left, so the argument order needs care when adding cases.
 */
#include <gtest/gtest.h>

#include "develop/CZrPoint.h"
#include "develop/CZrRect.h"
#include "develop/ZrDoubleRect.h"

namespace {
void ExpectRect(const ZrDoubleRect& r, double l, double t, double rr, double b) {
  EXPECT_DOUBLE_EQ(r.left, l);
  EXPECT_DOUBLE_EQ(r.top, t);
  EXPECT_DOUBLE_EQ(r.right, rr);
  EXPECT_DOUBLE_EQ(r.bottom, b);
}
}  // namespace

TEST(DoubleRect, ConstructorTakesTopLeftBottomRight) { ExpectRect(ZrDoubleRect(1, 2, 3, 4), 2, 1, 4, 3); }

TEST(DoubleRect, QuarterTurnsAndMirrors) {
  ZrDoubleRect r = ZrDoubleRect::LTRB(100, 200, 600, 500);
  r.RotateClockwise(750, 750);
  // Turning about (750, 750) maps x to 1500 - y and y to x, so bottom 500 becomes left 1000.
  ExpectRect(r, 1000, 100, 1300, 600);
  r.RotateCounterClockwise(750, 750);
  ExpectRect(r, 100, 200, 600, 500);
  r.MirrorHorizontal(333.25);
  r.MirrorHorizontal(333.25);
  ExpectRect(r, 100, 200, 600, 500);
  r.MirrorVertical(10);
  // Mirroring maps y to 20 - y and swaps the edges, keeping top above bottom.
  ExpectRect(r, 100, -480, 600, -180);
}

TEST(DoubleRect, FitInto) {
  ZrDoubleRect a = ZrDoubleRect::LTRB(90, 95, 150, 95.5);
  a.FitInto(100, 100);
  // The rectangle moves left by 50, and its height of 0.5 grows to 1.
  ExpectRect(a, 40, 95, 100, 96);
  ZrDoubleRect b = ZrDoubleRect::LTRB(-10, 0, 80, 20);
  b.FitInto(50, 50);
  // The width 90 is cut to 50 while left stays at -10.
  ExpectRect(b, -10, 0, 40, 20);
}

TEST(IntRect, IntersectAndContain) {
  CZrRect a(0, 0, 10, 10), b(5, 5, 20, 20);
  CZrRect i = a.Intersect(b);
  EXPECT_EQ(i.GetTop(), 5);
  EXPECT_EQ(i.GetLeft(), 5);
  EXPECT_EQ(i.GetBottom(), 10);
  EXPECT_EQ(i.GetRight(), 10);
  CZrRect touching(0, 10, 10, 20);
  CZrRect none = a.Intersect(touching);
  EXPECT_EQ(none.GetTop() | none.GetLeft() | none.GetBottom() | none.GetRight(), 0);
  // Right and bottom edges lie outside, so x = 10 is not contained.
  EXPECT_EQ(CZrPoint(10, 5).IsInside(a), 0);
  EXPECT_EQ(CZrPoint(9, 5).IsInside(a), 1);
  CZrPoint p(3, -3);
  p *= 0.5;
  // 1.5 and -1.5 are both cut toward zero.
  EXPECT_EQ(p.GetX(), 1);
  EXPECT_EQ(p.GetY(), -1);
  CZrRect m(2, 3, 12, 8);
  m.MoveTo(CZrPoint(100, 50));
  EXPECT_EQ(m.GetLeft(), 100);
  EXPECT_EQ(m.GetTop(), 50);
  EXPECT_EQ(m.GetWidth(), 5);
  EXPECT_EQ(m.GetHeight(), 10);
}

// The derived operations go through the accessors, so an override changes them.
TEST(IntRect, OperationsUseTheVirtualAccessors) {
  struct Wide : CZrRect {
    Wide() : CZrRect(0, 0, 10, 10) {}
    int32_t GetRight() const override { return 40; }
  } w;
  EXPECT_EQ(w.GetWidth(), 40);
  EXPECT_EQ(w.Contains(CZrPoint(30, 5)), 1);
}
