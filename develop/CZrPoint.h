// Integer point whose operations go through its virtual accessors.
#pragma once
#include <cstdint>

struct ZrBigPoint {
  int32_t x, y;
};

class CZrRect;

class CZrPoint {
 public:
  CZrPoint() : m_pt{0, 0} {}
  CZrPoint(int32_t x, int32_t y) : m_pt{x, y} {}
  // Reads the source through its accessors, so a derived source contributes what its overrides
  // report.
  CZrPoint(const CZrPoint& o) : m_pt{o.GetX(), o.GetY()} {}
  CZrPoint& operator=(const CZrPoint& o) {
    SetX(o.GetX());
    SetY(o.GetY());
    return *this;
  }

  virtual int32_t GetX() const { return m_pt.x; }
  virtual int32_t GetY() const { return m_pt.y; }
  // Converting before dividing keeps the fraction, 3 by 2 giving 1.5; a zero y gives an infinity
  // or NaN in IEEE arithmetic.
  virtual double GetAspect() const { return (double)GetX() / (double)GetY(); }
  virtual void SetX(int32_t x) { m_pt.x = x; }
  virtual void SetY(int32_t y) { m_pt.y = y; }
  virtual void Offset(int32_t dx, int32_t dy);
  // Forwards to the two-value overload, so overriding that one covers both forms.
  virtual void Offset(const CZrPoint& d) { Offset(d.GetX(), d.GetY()); }
  virtual int32_t IsInside(const CZrRect& r) const;
  virtual CZrPoint& operator+=(const CZrPoint& d);
  virtual CZrPoint& operator-=(const CZrPoint& d);
  virtual void Set(const ZrBigPoint& p);
  virtual void Get(ZrBigPoint* out) const;
  virtual int32_t operator==(const CZrPoint& o) const;
  virtual int32_t operator!=(const CZrPoint& o) const { return (*this == o) ? 0 : 1; }
  virtual CZrPoint& operator*=(double f);
  // Multiplies by the reciprocal, so the result is truncated as in *=: 7 divided by 2 gives 3.
  virtual CZrPoint& operator/=(double d) { return *this *= 1.0 / d; }
  virtual ~CZrPoint() {}

 private:
  ZrBigPoint m_pt;
};

CZrPoint operator+(const CZrPoint& a, const CZrPoint& b);
