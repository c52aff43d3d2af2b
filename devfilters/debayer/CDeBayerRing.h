// A work ring of the De-Bayer row streaming: a fixed number of rows of one
// length, each holding the values of one source row. The row of source row
// s is slot s mod rows, so feeding a new row replaces the oldest one and no
// row is ever moved.
#pragma once
#include <new>
#include <vector>

template <class T>
class CDeBayerRing {
 public:
  // rows rows of width zeroed values; false when out of memory.
  bool Reset(long rows, long width) {
    try {
      m_data.assign(static_cast<size_t>(rows) * static_cast<size_t>(width), T());
    } catch (const std::bad_alloc&) {
      return false;
    }
    m_rows = rows;
    m_width = width;
    return true;
  }
  T* Row(long sourceRow) {
    long slot = sourceRow % m_rows;
    if (slot < 0) slot += m_rows;
    return m_data.data() + slot * m_width;
  }

 private:
  std::vector<T> m_data;
  long m_rows = 1;
  long m_width = 0;
};
