#include "filelib/core/CZrString.h"

#include <cstring>

#include "filelib/core/ZrAsciiCase.h"

namespace {

// Copies count bytes, ranges may overlap.
void CopyBytes(const char* src, char* dst, uint32_t count) {
  if (count) std::memmove(dst, src, count);
}

}  // namespace

CZrString::CZrString() { Assign(""); }

CZrString::CZrString(const CZrString& other) : CZrStringBase() { Assign(other); }

CZrString::CZrString(const char* text) { Assign(text); }

CZrString::~CZrString() { CZrString::Free(m_buffer); }

char* CZrString::Allocate(uint32_t n) {
  if (n < 4) n = 4;
  m_buffer = new char[n];
  m_capacity = n;
  return m_buffer;
}

void CZrString::Free(char* block) { delete[] block; }

void CZrString::Reserve(uint32_t n) {
  if (GetCapacity() >= n) return;
  char* old = GetBuffer();
  uint32_t oldCapacity = GetCapacity();
  char* block = Allocate(n);
  CopyBytes(old, block, oldCapacity);
  // Fresh bytes are cleared so that no heap content travels with copies.
  std::memset(block + oldCapacity, 0, GetCapacity() - oldCapacity);
  Free(old);
}

CZrString& CZrString::Assign(const char* text) {
  uint32_t n = static_cast<uint32_t>(std::strlen(text)) + 1;
  if (text >= m_buffer && text < m_buffer + m_capacity) {
    // Assigning a part of this string: keep the source alive across Reserve.
    CZrString copy(text);
    return Assign(copy.GetString());
  }
  Reserve(n);
  CopyBytes(text, GetBuffer(), n);
  return *this;
}

CZrString& CZrString::Assign(const CZrString& other) {
  if (&other == this) return *this;
  Reserve(other.GetCapacity());
  CopyBytes(other.GetBuffer(), GetBuffer(), other.GetCapacity());
  return *this;
}

CZrString& CZrString::Append(const char* text) {
  if (!*text) return *this;
  if (text >= m_buffer && text < m_buffer + m_capacity) {
    CZrString copy(text);
    return Append(copy.GetString());
  }
  uint32_t length = GetLength();
  uint32_t n = static_cast<uint32_t>(std::strlen(text)) + 1;
  Reserve(length + n);
  CopyBytes(text, GetBuffer() + length, n);
  return *this;
}

CZrString& CZrString::Append(const CZrString& other) {
  if (&other == this) {
    CZrString copy(other);
    return Append(copy.GetString());
  }
  return Append(other.GetString());
}

CZrString CZrString::Mid(uint32_t start, uint32_t count) const {
  CZrString result;
  uint32_t length = GetLength();
  if (start > length) return result;
  // Clamps to the end of the string; the all-ones count means "to the end".
  if (count > length - start) count = length - start;
  char* block = new char[count + 1];
  CopyBytes(GetBuffer() + start, block, count);
  block[count] = 0;
  result.Assign(block);
  delete[] block;
  return result;
}

CZrString CZrString::Left(uint32_t n) const {
  CZrString result(Mid(0, n));
  return result;
}

CZrString CZrString::Right(uint32_t n) const {
  uint32_t length = GetLength();
  uint32_t take = n < length ? n : length;
  CZrString result;
  result.Assign(GetBuffer() + (length - take));
  return result;
}

char& CZrString::GetAt(uint32_t i) {
  Reserve(i + 1);
  return GetBuffer()[i];
}

int CZrString::CompareNoCase(const char* text, int n) const {
  bool exact = false;
  if (n == -1) {
    n = static_cast<int>(std::strlen(text));
    exact = true;
  }
  int length = static_cast<int>(GetLength());
  if (length < n) return 0;
  if (exact && length != n) return 0;
  const unsigned char* a = reinterpret_cast<const unsigned char*>(GetBuffer());
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
  for (int i = 0; i < n; ++i) {
    if (ZrAsciiUpper(a[i]) != ZrAsciiUpper(b[i])) return 0;
  }
  return 1;
}
