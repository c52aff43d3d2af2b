// Rectangle of doubles; y grows downwards.
#pragma once
#include "develop/ZrDoublePoint.h"

struct ZrDoubleRect {
  ZrDoubleRect() : left(0.0), top(0.0), right(0.0), bottom(0.0) {}
  // Note the argument order: top, left, bottom, right.
  ZrDoubleRect(double t, double l, double b, double r) : left(l), top(t), right(r), bottom(b) {}
  static ZrDoubleRect LTRB(double l, double t, double r, double b) { return ZrDoubleRect(t, l, b, r); }

  void Assign(const ZrDoubleRect& o) { *this = o; }
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
  void SetOriginSize(const ZrDoublePoint& origin, const ZrDoublePoint& size);
  void SetWidth(double w) { right = left + w; }
  void SetHeight(double h) { bottom = top + h; }
  void MoveTo(double x, double y);
  void Scale(double f);
  void MirrorHorizontal(double a);
  void MirrorVertical(double a);
  void RotateClockwise(double a, double b);
  void RotateCounterClockwise(double a, double b);
  // Keeps a rectangle of at least one unit inside (0, 0, w, h).
  void FitInto(double w, double h);

  double left, top, right, bottom;
};
