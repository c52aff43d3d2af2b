// A zero-filled two-dimensional sample buffer with extra columns and rows,
// used as a rolling window of source rows: a new row is pushed at the bottom
// by moving all others up one row, so the buffer always holds the most
// recent (height + ExtraRows) rows of (width + ExtraColumns) elements.
#pragma once
#include <cstring>
#include <type_traits>
#include <vector>

template <class T, long ExtraColumns, long ExtraRows>
class TRowBuffer {
  static_assert(std::is_trivially_copyable<T>::value, "rows move as bytes");

 public:
  // Resizes to exactly (width + ExtraColumns) x (height + ExtraRows)
  // elements, all zero. Throws std::bad_alloc when memory runs out.
  void Reset(long width, long height) {
    m_nWidth = width;
    m_nHeight = height;
    m_vecData.assign(static_cast<size_t>(Stride()) * static_cast<size_t>(Rows()), T());
  }

  long Width() const { return m_nWidth; }
  long Height() const { return m_nHeight; }
  long Stride() const { return m_nWidth + ExtraColumns; }
  long Rows() const { return m_nHeight + ExtraRows; }

  T* Row(long r) { return m_vecData.data() + static_cast<size_t>(r) * static_cast<size_t>(Stride()); }
  const T* Row(long r) const { return m_vecData.data() + static_cast<size_t>(r) * static_cast<size_t>(Stride()); }

  // Moves rows 1.. up by one and returns the bottom row, whose old content
  // stays until the caller overwrites it.
  T* PushRow() {
    const size_t stride = static_cast<size_t>(Stride());
    const size_t rows = static_cast<size_t>(Rows());
    if (rows > 1) std::memmove(m_vecData.data(), m_vecData.data() + stride, (rows - 1) * stride * sizeof(T));
    return Row(Rows() - 1);
  }

 private:
  std::vector<T> m_vecData;
  long m_nWidth = 0;
  long m_nHeight = 0;
};
