// Integer rectangle (stored top, left, bottom, right) whose operations go
// through its virtual accessors.
#pragma once
#include <cstdint>

#include "develop/CZrPoint.h"

// The field order matters: the CZrRect constructors fill it by position, vertical before
// horizontal.
struct ZrBigRect {
  int32_t top, left, bottom, right;
};

class CZrRect {
 public:
  CZrRect() : m_r{0, 0, 0, 0} {}
  // Note the order: top, left, bottom, right.
  CZrRect(int32_t top, int32_t left, int32_t bottom, int32_t right) : m_r{top, left, bottom, right} {}
  // Copies what the source's accessors report, so overridden getters decide the stored values.
  CZrRect(const CZrRect& o) : m_r{o.GetTop(), o.GetLeft(), o.GetBottom(), o.GetRight()} {}
  CZrRect& operator=(const CZrRect& o) {
    SetTop(o.GetTop());
    SetLeft(o.GetLeft());
    SetBottom(o.GetBottom());
    SetRight(o.GetRight());
    return *this;
  }

  virtual int32_t GetTop() const { return m_r.top; }
  virtual int32_t GetLeft() const { return m_r.left; }
  virtual int32_t GetBottom() const { return m_r.bottom; }
  virtual int32_t GetRight() const { return m_r.right; }
  // Points take x first, hence left before top, the reverse of the rectangle constructor.
  virtual CZrPoint GetTopLeft() const { return CZrPoint(GetLeft(), GetTop()); }
  virtual CZrPoint GetBottomRight() const { return CZrPoint(GetRight(), GetBottom()); }
  // The right edge is exclusive, so there is no +1: left 2 and right 5 make 3 columns. Inverted
  // edges give a negative width.
  virtual int32_t GetWidth() const { return GetRight() - GetLeft(); }
  virtual int32_t GetHeight() const { return GetBottom() - GetTop(); }
  // Divides as double, so a zero height gives an infinity or NaN.
  virtual double GetAspect() const { return (double)GetWidth() / (double)GetHeight(); }
  virtual CZrPoint GetSize() const { return CZrPoint(GetWidth(), GetHeight()); }
  virtual void SetTop(int32_t v) { m_r.top = v; }
  virtual void SetLeft(int32_t v) { m_r.left = v; }
  virtual void SetBottom(int32_t v) { m_r.bottom = v; }
  virtual void SetRight(int32_t v) { m_r.right = v; }
  virtual void SetTopLeft(const CZrPoint& p);
  virtual void SetBottomRight(const CZrPoint& p);
  virtual CZrRect Intersect(const CZrRect& other) const;
  virtual void MoveToOrigin();
  virtual void MoveTo(int32_t x, int32_t y) { MoveTo(CZrPoint(x, y)); }
  virtual void MoveTo(const CZrPoint& p);
  virtual void Offset(int32_t dx, int32_t dy) { Offset(CZrPoint(dx, dy)); }
  virtual void Offset(const CZrPoint& d);
  virtual CZrRect& operator+=(const CZrPoint& d);
  virtual CZrRect& operator-=(const CZrPoint& d);
  virtual ZrBigRect* Get(ZrBigRect* out) const;
  // The array runs left, top, right, bottom, unlike the four-value constructor.
  virtual void SetLTRB(const int32_t r[4]);
  // Asks the point, whose test excludes the right and bottom edges; an empty rectangle therefore
  // contains nothing.
  virtual int32_t Contains(const CZrPoint& p) const { return p.IsInside(*this); }
  // Inverted edges count as empty too, which is how Intersect detects rectangles that do not meet.
  virtual int32_t IsEmpty() const { return (GetBottom() <= GetTop() || GetRight() <= GetLeft()) ? 1 : 0; }
  virtual int32_t* GetLTRB(int32_t out[4]) const;
  virtual ~CZrRect() {}

 private:
  ZrBigRect m_r;
};
