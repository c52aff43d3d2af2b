// Pixel iterator over whole-byte pixels (8 bits per pixel and more) of a tile
// buffer. A plain value: copied freely, no bounds checks; the caller keeps it
// inside the buffer.
#pragma once
#include <cstring>
#include "framework/CPlavexFilterBase.h"

class ZR_EXPORT CPlavexFilterBase::CPixelPtr {
 public:
  CPixelPtr() : m_pPtr(nullptr), m_nBitsPerPixel(0), m_nBytesPerPixel(0), m_nRowBytes(0) {}
  CPixelPtr(void* ptr, long colorSpace, long rowBytes) { Init(ptr, colorSpace, rowBytes); }
  CPixelPtr(void* ptr, long /*x*/, long colorSpace, long rowBytes) { Init(ptr, colorSpace, rowBytes); }
  CPixelPtr(long colorSpace, long rowBytes) { Init(nullptr, colorSpace, rowBytes); }
  CPixelPtr(const CPixelPtr& other) = default;
  CPixelPtr& operator=(const CPixelPtr& other) = default;

  CPixelPtr& IncX() { m_pPtr += m_nBytesPerPixel; return *this; }
  CPixelPtr& DecX() { m_pPtr -= m_nBytesPerPixel; return *this; }
  CPixelPtr& IncY() { m_pPtr += m_nRowBytes; return *this; }
  CPixelPtr& DecY() { m_pPtr -= m_nRowBytes; return *this; }
  CPixelPtr& MoveX(long n) { m_pPtr += n * m_nBytesPerPixel; return *this; }
  CPixelPtr& MoveY(long n) { m_pPtr += n * m_nRowBytes; return *this; }
  CPixelPtr& Move(long x, long y) { m_pPtr += x * m_nBytesPerPixel + y * m_nRowBytes; return *this; }

  CPixelPtr OffsetX(long n) const { CPixelPtr p(*this); return p.MoveX(n); }
  CPixelPtr OffsetY(long n) const { CPixelPtr p(*this); return p.MoveY(n); }
  CPixelPtr Offset(long x, long y) const { CPixelPtr p(*this); return p.Move(x, y); }

  // One pixel of this iterator's size to or from a plain buffer.
  void CopyPixelTo(void* dst) const { CopyOne(dst, m_pPtr, m_nBitsPerPixel, m_nBytesPerPixel); }
  void CopyPixelFrom(const void* src) { CopyOne(m_pPtr, src, m_nBitsPerPixel, m_nBytesPerPixel); }
  // One pixel between iterators, sized by the copying side: this one for
  // CopyPixelTo, the other one for CopyPixelFrom.
  void CopyPixelTo(const CPixelPtr& dst) const { CopyOne(dst.m_pPtr, m_pPtr, m_nBitsPerPixel, m_nBytesPerPixel); }
  void CopyPixelFrom(const CPixelPtr& src) { CopyOne(m_pPtr, src.m_pPtr, src.m_nBitsPerPixel, src.m_nBytesPerPixel); }

  // Runs of n pixels (nothing for n of 0 or below).
  void CopyPixelsTo(void* dst, long n) const { CopyRun(dst, m_pPtr, n, m_nBytesPerPixel); }
  void CopyPixelsFrom(const void* src, long n) { CopyRun(m_pPtr, src, n, m_nBytesPerPixel); }
  void CopyPixelsTo(const CPixelPtr& dst, long n) const { CopyRun(dst.m_pPtr, m_pPtr, n, m_nBytesPerPixel); }
  void CopyPixelsFrom(const CPixelPtr& src, long n) { CopyRun(m_pPtr, src.m_pPtr, n, src.m_nBytesPerPixel); }

  bool operator==(const CPixelPtr& o) const { return m_pPtr == o.m_pPtr; }
  bool operator!=(const CPixelPtr& o) const { return m_pPtr != o.m_pPtr; }
  bool operator<(const CPixelPtr& o) const { return m_pPtr < o.m_pPtr; }
  bool operator>(const CPixelPtr& o) const { return m_pPtr > o.m_pPtr; }
  bool operator<=(const CPixelPtr& o) const { return m_pPtr <= o.m_pPtr; }
  bool operator>=(const CPixelPtr& o) const { return m_pPtr >= o.m_pPtr; }

  BYTE* GetPtr() const { return m_pPtr; }
  void SetPtr(void* ptr) { m_pPtr = static_cast<BYTE*>(ptr); }
  long GetBitsPerPixel() const { return m_nBitsPerPixel; }
  long GetBytesPerPixel() const { return m_nBytesPerPixel; }
  long GetRowBytes() const { return m_nRowBytes; }

 protected:
  void SetPtr(void* ptr, long /*x*/) { m_pPtr = static_cast<BYTE*>(ptr); }

  void Init(void* ptr, long colorSpace, long rowBytes) {
    m_pPtr = static_cast<BYTE*>(ptr);
    m_nBitsPerPixel = IPlavexDataSource::GetBitsPerPixel(colorSpace);
    m_nBytesPerPixel = m_nBitsPerPixel / 8;
    m_nRowBytes = rowBytes;
  }

  // Common pixel sizes copy as fixed-size moves; others byte by byte.
  static void CopyOne(void* dst, const void* src, long bits, long bytes) {
    switch (bits) {
      case 8: std::memcpy(dst, src, 1); break;
      case 16: std::memcpy(dst, src, 2); break;
      case 24: std::memcpy(dst, src, 3); break;
      case 32: std::memcpy(dst, src, 4); break;
      case 48: std::memcpy(dst, src, 6); break;
      default: {
        BYTE* d = static_cast<BYTE*>(dst);
        const BYTE* s = static_cast<const BYTE*>(src);
        for (long i = 0; i < bytes; ++i) d[i] = s[i];
        break;
      }
    }
  }
  static void CopyRun(void* dst, const void* src, long n, long bytes) {
    if (n > 0 && bytes > 0) std::memmove(dst, src, static_cast<size_t>(n) * static_cast<size_t>(bytes));
  }

  BYTE* m_pPtr;
  long m_nBitsPerPixel;
  long m_nBytesPerPixel;
  long m_nRowBytes;
};
