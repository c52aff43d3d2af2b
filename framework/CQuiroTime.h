// A value of the high-resolution performance counter.
#pragma once
#include <cstdint>

#include "zrwin/zrabi.h"

class ZR_EXPORT CQuiroTime {
 public:
  // The counter now.
  CQuiroTime();
  CQuiroTime(uint64_t ticks) : m_nTicks(ticks) {}
  CQuiroTime(const CQuiroTime& other) = default;
  CQuiroTime& operator=(const CQuiroTime& other) = default;
  CQuiroTime& operator=(uint64_t ticks) {
    m_nTicks = ticks;
    return *this;
  }

  // The counter now, and its ticks per second (0 when there is no counter).
  static CQuiroTime Now();
  static uint64_t PerSec();

  // This minus an earlier time, and a later time minus this.
  int64_t Since(const CQuiroTime& earlier) const { return static_cast<int64_t>(m_nTicks - earlier.m_nTicks); }
  int64_t Until(const CQuiroTime& later) const { return static_cast<int64_t>(later.m_nTicks - m_nTicks); }

  operator uint64_t() const { return m_nTicks; }

  bool operator==(const CQuiroTime& o) const { return m_nTicks == o.m_nTicks; }
  bool operator!=(const CQuiroTime& o) const { return m_nTicks != o.m_nTicks; }
  bool operator<(const CQuiroTime& o) const { return m_nTicks < o.m_nTicks; }
  bool operator>(const CQuiroTime& o) const { return m_nTicks > o.m_nTicks; }
  bool operator<=(const CQuiroTime& o) const { return m_nTicks <= o.m_nTicks; }
  bool operator>=(const CQuiroTime& o) const { return m_nTicks >= o.m_nTicks; }

  // Arithmetic wraps modulo 2^64.
  CQuiroTime& operator+=(const CQuiroTime& o) {
    m_nTicks += o.m_nTicks;
    return *this;
  }
  CQuiroTime& operator-=(const CQuiroTime& o) {
    m_nTicks -= o.m_nTicks;
    return *this;
  }
  CQuiroTime operator+(const CQuiroTime& o) const { return CQuiroTime(m_nTicks + o.m_nTicks); }
  CQuiroTime operator-(const CQuiroTime& o) const { return CQuiroTime(m_nTicks - o.m_nTicks); }

 private:
  uint64_t m_nTicks;
};
