// A rolling window of source rows like TRowBuffer, but a new row enters at
// the bottom by turning a ring of rows rather than moving them, so the
// window holds the most recent (height + ExtraRows) rows of
// (width + ExtraColumns) elements. Each row is contiguous; one row does not
// follow on from the previous one.
#pragma once
#include "devfilters/noise/TRowBuffer.h"

template <class T, long ExtraColumns, long ExtraRows>
class TRowRing {
 public:
  // Resizes to exactly (width + ExtraColumns) x (height + ExtraRows)
  // elements, all zero. Throws std::bad_alloc when memory runs out.
  void Reset(long width, long height) {
    m_rows.Reset(width, height);
    m_nTop = 0;
  }

  long Width() const { return m_rows.Width(); }
  long Height() const { return m_rows.Height(); }
  long Stride() const { return m_rows.Stride(); }
  long Rows() const { return m_rows.Rows(); }

  // Row r of the window, 0 the oldest.
  T* Row(long r) { return m_rows.Row(Physical(r)); }
  const T* Row(long r) const { return m_rows.Row(Physical(r)); }

  // Drops the oldest row and returns the new bottom row, which still holds
  // the dropped row's samples until the caller overwrites it.
  T* PushRow() {
    m_nTop = m_nTop + 1 == Rows() ? 0 : m_nTop + 1;
    return Row(Rows() - 1);
  }

 private:
  long Physical(long r) const {
    const long at = m_nTop + r;
    return at >= Rows() ? at - Rows() : at;
  }

  TRowBuffer<T, ExtraColumns, ExtraRows> m_rows;
  long m_nTop = 0;
};
