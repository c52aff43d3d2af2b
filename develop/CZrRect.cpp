/*
 * Moves, intersects and converts the rectangle. The moves all end in the point form of Offset,
 * which shifts both corners by the same amount through the setters and so keeps the size.
 */
#include "develop/CZrRect.h"

#include <algorithm>

void CZrRect::SetTopLeft(const CZrPoint& p) {
  SetLeft(p.GetX());
  SetTop(p.GetY());
}

void CZrRect::SetBottomRight(const CZrPoint& p) {
  SetRight(p.GetX());
  SetBottom(p.GetY());
}

// Takes the inner edge on each side; rectangles that miss or merely touch give the all-zero
// rectangle. The x ranges 0..10 and 10..20 meet in 10..10, which is empty.
CZrRect CZrRect::Intersect(const CZrRect& o) const {
  CZrRect r(std::max(GetTop(), o.GetTop()), std::max(GetLeft(), o.GetLeft()), std::min(GetBottom(), o.GetBottom()),
            std::min(GetRight(), o.GetRight()));
  if (r.IsEmpty()) return CZrRect();
  return r;
}

void CZrRect::MoveToOrigin() { Offset(-GetLeft(), -GetTop()); }

// Going to the origin first turns the offset into an absolute position.
void CZrRect::MoveTo(const CZrPoint& p) {
  MoveToOrigin();
  Offset(p);
}

void CZrRect::Offset(const CZrPoint& d) {
  SetTopLeft(GetTopLeft() + d);
  SetBottomRight(GetBottomRight() + d);
}

CZrRect& CZrRect::operator+=(const CZrPoint& d) {
  Offset(d);
  return *this;
}

CZrRect& CZrRect::operator-=(const CZrPoint& d) {
  Offset(-d.GetX(), -d.GetY());
  return *this;
}

ZrBigRect* CZrRect::Get(ZrBigRect* out) const {
  out->top = GetTop();
  out->left = GetLeft();
  out->bottom = GetBottom();
  out->right = GetRight();
  return out;
}

void CZrRect::SetLTRB(const int32_t r[4]) {
  SetLeft(r[0]);
  SetTop(r[1]);
  SetRight(r[2]);
  SetBottom(r[3]);
}

int32_t* CZrRect::GetLTRB(int32_t out[4]) const {
  out[0] = GetLeft();
  out[1] = GetTop();
  out[2] = GetRight();
  out[3] = GetBottom();
  return out;
}
