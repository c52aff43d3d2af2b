// Pixel iterator that also walks pixels of 1, 2 and 4 bits packed into bytes
// (most significant bits first: the pixel at bit offset 0 occupies the top
// bits of its byte). Whole-byte pixels move and copy by bytes. A plain value
// without bounds checks.
#pragma once
#include "framework/CPlavexFilterBase.h"

class ZR_EXPORT CPlavexFilterBase::CPixelBitPtr {
 public:
  CPixelBitPtr()
      : m_pPtr(nullptr), m_nBitOffset(0), m_nBitsPerPixel(0), m_nBytesPerPixel(0), m_nMask(0), m_nRowBytes(0),
        m_nShift(0) {}
  // x is a bit position within the first byte; callers pass 0 and move to the
  // pixel with MoveX.
  CPixelBitPtr(void* ptr, long x, long colorSpace, long rowBytes) { Init(ptr, x, colorSpace, rowBytes); }
  CPixelBitPtr(long colorSpace, long rowBytes) { Init(nullptr, 0, colorSpace, rowBytes); }
  CPixelBitPtr(const CPixelBitPtr& other) = default;
  CPixelBitPtr& operator=(const CPixelBitPtr& other) = default;

  CPixelBitPtr& IncX() {
    if (m_nBitsPerPixel >= 8) {
      m_pPtr += m_nBytesPerPixel;
    } else {
      long p = m_nBitOffset + m_nBitsPerPixel;
      m_pPtr += p >> 3;
      SetOffset(p & 7);
    }
    return *this;
  }
  CPixelBitPtr& DecX() {
    if (m_nBitsPerPixel >= 8) {
      m_pPtr -= m_nBytesPerPixel;
    } else {
      long p = m_nBitOffset - m_nBitsPerPixel;
      m_pPtr += FloorDiv8(p);
      SetOffset(p & 7);
    }
    return *this;
  }
  CPixelBitPtr& MoveX(long n) {
    if (m_nBitsPerPixel >= 8) {
      m_pPtr += n * m_nBytesPerPixel;
    } else {
      long p = m_nBitOffset + n * m_nBitsPerPixel;
      m_pPtr += FloorDiv8(p);
      SetOffset(p & 7);
    }
    return *this;
  }
  CPixelBitPtr& IncY() { m_pPtr += m_nRowBytes; return *this; }
  CPixelBitPtr& DecY() { m_pPtr -= m_nRowBytes; return *this; }
  CPixelBitPtr& MoveY(long n) { m_pPtr += n * m_nRowBytes; return *this; }
  CPixelBitPtr& Move(long x, long y) { MoveX(x); m_pPtr += y * m_nRowBytes; return *this; }

  CPixelBitPtr OffsetX(long n) const { CPixelBitPtr p(*this); return p.MoveX(n); }
  CPixelBitPtr OffsetY(long n) const { CPixelBitPtr p(*this); return p.MoveY(n); }
  CPixelBitPtr Offset(long x, long y) const { CPixelBitPtr p(*this); return p.Move(x, y); }

  void SetBit(long bit) {
    m_nBitOffset = bit;
    m_nShift = 8 - m_nBitsPerPixel - bit;
  }
  // The packed pixel's value in the low bits; 0 for whole-byte pixels.
  BYTE GetPixel() const { return m_nMask ? static_cast<BYTE>((*m_pPtr >> m_nShift) & m_nMask) : 0; }
  void SetPixel(BYTE value) {
    if (m_nMask)
      *m_pPtr = static_cast<BYTE>((*m_pPtr & ~(m_nMask << m_nShift)) | ((value & m_nMask) << m_nShift));
  }

  void CopyPixelTo(void* dst) const;
  void CopyPixelFrom(const void* src);
  void CopyPixelTo(const CPixelBitPtr& dst) const;
  void CopyPixelFrom(const CPixelBitPtr& src);
  // Runs of n pixels of the copying side's depth (nothing for n of 0 or
  // below); a plain buffer counts as an iterator of the same depth at bit
  // offset 0. Target bits outside the run keep their values.
  void CopyPixelsTo(void* dst, long n) const;
  void CopyPixelsFrom(const void* src, long n);
  void CopyPixelsTo(const CPixelBitPtr& dst, long n) const;
  void CopyPixelsFrom(const CPixelBitPtr& src, long n);

  bool operator==(const CPixelBitPtr& o) const { return m_pPtr == o.m_pPtr && m_nBitOffset == o.m_nBitOffset; }
  bool operator!=(const CPixelBitPtr& o) const { return !(*this == o); }
  bool operator<(const CPixelBitPtr& o) const {
    return m_pPtr < o.m_pPtr || (m_pPtr == o.m_pPtr && m_nBitOffset < o.m_nBitOffset);
  }
  bool operator>(const CPixelBitPtr& o) const { return o < *this; }
  bool operator<=(const CPixelBitPtr& o) const { return !(o < *this); }
  bool operator>=(const CPixelBitPtr& o) const { return !(*this < o); }

  BYTE* GetPtr() const { return m_pPtr; }
  void SetPtr(void* ptr) { m_pPtr = static_cast<BYTE*>(ptr); }
  long GetBitOffset() const { return m_nBitOffset; }
  long GetShift() const { return m_nShift; }
  BYTE GetMask() const { return m_nMask; }
  long GetBitsPerPixel() const { return m_nBitsPerPixel; }
  long GetBytesPerPixel() const { return m_nBytesPerPixel; }
  long GetRowBytes() const { return m_nRowBytes; }

 protected:
  // Sets pointer and bit offset; the shift is left as it was.
  void SetPtr(void* ptr, long bitOffset) {
    m_pPtr = static_cast<BYTE*>(ptr);
    m_nBitOffset = bitOffset;
  }

  void Init(void* ptr, long x, long colorSpace, long rowBytes);
  void SetOffset(long bit) {
    m_nBitOffset = bit;
    m_nShift = 8 - bit - m_nBitsPerPixel;
  }
  // floor(p / 8) for negative p as well.
  static long FloorDiv8(long p) { return p >= 0 ? p / 8 : -((7 - p) / 8); }

  BYTE* m_pPtr;
  long m_nBitOffset;
  long m_nBitsPerPixel;
  long m_nBytesPerPixel;
  BYTE m_nMask;
  long m_nRowBytes;
  long m_nShift;
};
