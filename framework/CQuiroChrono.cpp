#include "framework/CQuiroChrono.h"

#include <cstring>

#include "framework/CQuiroChronoTracker.h"

CQuiroChrono quiroChrono;

namespace {

// A heap copy of a text; null for null.
char* CopyName(const char* name) {
  if (name == nullptr) return nullptr;
  const size_t n = std::strlen(name) + 1;
  char* copy = new char[n];
  std::memcpy(copy, name, n);
  return copy;
}

}  // namespace

CQuiroChrono::CQuiroChrono(const char* name)
    : m_tStart(uint64_t{1}), m_tPausedAt(uint64_t{1}), m_nCounter(0), m_bRegistered(false), m_pszName(nullptr) {
  SetName(name);
}

CQuiroChrono::~CQuiroChrono() {
  if (m_bRegistered) CQuiroChronoTracker::Del(this);
  delete[] m_pszName;
}

CQuiroChrono::CQuiroChrono(const CQuiroChrono& other)
    : m_tStart(other.m_tStart),
      m_tPausedAt(other.m_tPausedAt),
      m_nCounter(other.m_nCounter),
      m_bRegistered(false),
      m_pszName(CopyName(other.m_pszName)) {}

CQuiroChrono& CQuiroChrono::operator=(const CQuiroChrono& other) {
  if (this == &other) return *this;
  char* name = CopyName(other.m_pszName);
  delete[] m_pszName;
  m_pszName = name;
  m_tStart = other.m_tStart;
  m_tPausedAt = other.m_tPausedAt;
  m_nCounter = other.m_nCounter;
  return *this;
}

void CQuiroChrono::SetName(const char* name) {
  const bool hadName = m_pszName != nullptr;
  // Copy before freeing: the new text may be the old one.
  char* copy = CopyName(name);
  delete[] m_pszName;
  m_pszName = copy;
  // The registered flag always tells whether a tracker holds this object
  // (an assignment may have left a registered chronometer without a name).
  if (copy == nullptr) {
    if (m_bRegistered) CQuiroChronoTracker::Del(this);
    m_bRegistered = false;
  } else if (!hadName && !m_bRegistered) {
    m_bRegistered = CQuiroChronoTracker::Add(this);
  }
}

void CQuiroChrono::Start() {
  m_tStart = CQuiroTime::Now();
  m_tPausedAt = uint64_t{0};
}

void CQuiroChrono::Pause() {
  if (m_tPausedAt == CQuiroTime(uint64_t{0})) m_tPausedAt = CQuiroTime::Now();
}

void CQuiroChrono::Resume() {
  if (m_tPausedAt != CQuiroTime(uint64_t{0})) m_tStart += CQuiroTime::Now() - m_tPausedAt;
  m_tPausedAt = uint64_t{0};
}

uint64_t CQuiroChrono::Elapsed() const {
  if (m_tPausedAt == CQuiroTime(uint64_t{0})) return CQuiroTime::Now() - m_tStart;
  return m_tPausedAt - m_tStart;
}

void CQuiroChrono::Reset() {
  m_tStart = uint64_t{1};
  m_tPausedAt = uint64_t{1};
}
