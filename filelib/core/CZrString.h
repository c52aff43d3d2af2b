// The library's 8-bit NUL-terminated string. The buffer never shrinks, and
// bytes past the NUL travel with copies.
#pragma once
#include <cstdint>

#include "filelib/core/CZrStringBase.h"

class CZrString : public CZrStringBase {
 public:
  CZrString();
  CZrString(const CZrString& other);
  CZrString(const char* text);
  ~CZrString() override;

  char* Allocate(uint32_t n) override;
  void Free(char* block) override;
  void Reserve(uint32_t n) override;
  uint32_t GetCapacity() const override { return m_capacity; }
  char* GetBuffer() const override { return m_buffer; }
  int32_t MaxLength() const override { return -1; }

  CZrString& Assign(const char* text);
  CZrString& Assign(const CZrString& other);
  CZrString& operator=(const char* text) { return Assign(text); }
  CZrString& operator=(const CZrString& other) { return Assign(other); }
  CZrString& Append(const char* text);
  CZrString& Append(const CZrString& other);

  const char* GetString() const { return GetBuffer(); }
  CZrString Left(uint32_t n) const;
  CZrString Right(uint32_t n) const;
  // Grows the buffer so that index i lies inside it.
  char& GetAt(uint32_t i);
  // n >= 0: case-insensitive prefix test against the first n characters of
  // text; n = -1: case-insensitive equality. 1 when it holds, else 0.
  int CompareNoCase(const char* text, int n) const;

 private:
  CZrString Mid(uint32_t start, uint32_t count) const;

  uint32_t m_capacity = 0;
  char* m_buffer = nullptr;
};
