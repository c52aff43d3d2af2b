/*
 * Arithmetic, comparison and hit test for the integer point, with += and -= built on Offset and
 * the binary plus built on +=.
 */
#include "develop/CZrPoint.h"

#include "develop/CZrRect.h"

void CZrPoint::Offset(int32_t dx, int32_t dy) {
  SetX(GetX() + dx);
  SetY(GetY() + dy);
}

// Left and top edges count as inside, right and bottom do not, so abutting rectangles share no
// point.
int32_t CZrPoint::IsInside(const CZrRect& r) const {
  int32_t x = GetX(), y = GetY();
  return (r.GetLeft() <= x && x < r.GetRight() && r.GetTop() <= y && y < r.GetBottom()) ? 1 : 0;
}

CZrPoint& CZrPoint::operator+=(const CZrPoint& d) {
  Offset(d);
  return *this;
}

CZrPoint& CZrPoint::operator-=(const CZrPoint& d) {
  Offset(-d.GetX(), -d.GetY());
  return *this;
}

void CZrPoint::Set(const ZrBigPoint& p) {
  SetX(p.x);
  SetY(p.y);
}

void CZrPoint::Get(ZrBigPoint* out) const {
  out->x = GetX();
  out->y = GetY();
}

int32_t CZrPoint::operator==(const CZrPoint& o) const { return (GetX() == o.GetX() && GetY() == o.GetY()) ? 1 : 0; }

// The casts truncate toward zero: 7 and -7 times 0.5 give 3 and -3.
CZrPoint& CZrPoint::operator*=(double f) {
  SetY((int32_t)(GetY() * f));
  SetX((int32_t)(GetX() * f));
  return *this;
}

CZrPoint operator+(const CZrPoint& a, const CZrPoint& b) {
  CZrPoint r(a);
  r += b;
  return r;
}
