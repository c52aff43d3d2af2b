/*
 * Moves, scales, mirrors, turns and fits a rectangle in place by recomputing its edges.
 */
#include "develop/ZrDoubleRect.h"

void ZrDoubleRect::SetOriginSize(const ZrDoublePoint& origin, const ZrDoublePoint& size) {
  left = origin.x;
  top = origin.y;
  right = left + size.x;
  bottom = top + size.y;
}

void ZrDoubleRect::MoveTo(double x, double y) {
  // These two need the old left and top, which are therefore overwritten last.
  right = right - left + x;
  bottom = bottom - top + y;
  left = x;
  top = y;
}

void ZrDoubleRect::Scale(double f) {
  left *= f;
  top *= f;
  right *= f;
  bottom *= f;
}

// The edges swap roles so that left stays below right: 1..3 mirrored at 5 becomes 7..9.
void ZrDoubleRect::MirrorHorizontal(double a) { *this = LTRB(2 * a - right, top, 2 * a - left, bottom); }

void ZrDoubleRect::MirrorVertical(double a) { *this = LTRB(left, 2 * a - bottom, right, 2 * a - top); }

// Quarter turn about (a, b) in which the old bottom gives the new left: LTRB 1, 2, 3, 5 about (0,
// 0) becomes -5, 1, -2, 3.
void ZrDoubleRect::RotateClockwise(double a, double b) {
  *this = LTRB(a + b - bottom, left + b - a, a + b - top, right + b - a);
}

void ZrDoubleRect::RotateCounterClockwise(double a, double b) {
  *this = LTRB(top + a - b, a + b - right, bottom + a - b, a + b - left);
}

void ZrDoubleRect::FitInto(double w, double h) {
  double width = right - left;
  if (width < 1.0) width = 1.0;
  // Capping after the minimum lets a space below one unit win: w = 0.5 gives width 0.5.
  if (w <= width) width = w;
  double height = bottom - top;
  if (height < 1.0) height = 1.0;
  if (h <= height) height = h;
  if (w - width < left) left = w - width;
  if (h - height < top) top = h - height;
  right = left + width;
  bottom = top + height;
}
