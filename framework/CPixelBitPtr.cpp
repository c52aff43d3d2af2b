/*
 * Sets up a pixel position that may start inside a byte and copies single pixels or runs from it.
 * Init derives mask, bit offset and shift from the depth, and each copy then chooses by that
 * depth: whole-byte pixels go through memcpy or memmove, narrower ones through the mask and shift
 * or, for runs, through CopyBits. All run copies end in the CopyPixelsTo that takes another
 * iterator.
 */
#include "framework/CPixelBitPtr.h"

#include <cstring>

namespace {

// Copies count bits from (src, srcBit) to (dst, dstBit), most significant bit
// first; target bits outside the run keep their values. Works a target byte
// at a time.
void CopyBits(const BYTE* src, long srcBit, BYTE* dst, long dstBit, long count) {
  if (count <= 0) return;
  if (srcBit == dstBit) {
    // Same alignment: partial head byte, whole bytes, partial tail byte.
    if (dstBit != 0) {
      long k = 8 - dstBit;
      if (k > count) k = count;
      // With dstBit 2 and count 3, k is 3 and the mask is 7 << 3 = 0x38, the third to fifth bits
      // from the top.
      BYTE mask = static_cast<BYTE>(((1u << k) - 1u) << (8 - dstBit - k));
      *dst = static_cast<BYTE>((*dst & ~mask) | (*src & mask));
      count -= k;
      ++src;
      ++dst;
    }
    long whole = count / 8;
    if (whole > 0) {
      std::memmove(dst, src, static_cast<size_t>(whole));
      src += whole;
      dst += whole;
      count -= whole * 8;
    }
    if (count > 0) {
      BYTE mask = static_cast<BYTE>(0xFFu << (8 - count));
      *dst = static_cast<BYTE>((*dst & ~mask) | (*src & mask));
    }
    return;
  }
  while (count > 0) {
    long k = 8 - dstBit;  // bits that still fit into the current target byte
    if (k > count) k = count;
    // Read k bits at srcBit; the second byte only when the bits reach into it.
    unsigned w = static_cast<unsigned>(src[0]) << 8;
    // Skipping the second byte when it isn't needed keeps the read inside the source run at its
    // end.
    if (srcBit + k > 8) w |= src[1];
    // With srcBit 6 and k 4, the shift is 6: two bits come from each source byte.
    unsigned value = (w >> (16 - srcBit - k)) & ((1u << k) - 1u);
    long shift = 8 - dstBit - k;
    BYTE mask = static_cast<BYTE>(((1u << k) - 1u) << shift);
    *dst = static_cast<BYTE>((*dst & ~mask) | ((value << shift) & mask));
    count -= k;
    srcBit += k;
    src += srcBit >> 3;
    srcBit &= 7;
    dstBit += k;
    dst += dstBit >> 3;
    dstBit &= 7;
  }
}

}  // namespace

void CPlavexFilterBase::CPixelBitPtr::Init(void* ptr, long x, long colorSpace, long rowBytes) {
  m_pPtr = static_cast<BYTE*>(ptr);
  m_nBitsPerPixel = IPlavexDataSource::GetBitsPerPixel(colorSpace);
  m_nBytesPerPixel = m_nBitsPerPixel / 8;
  m_nRowBytes = rowBytes;
  if (m_nBitsPerPixel > 0 && m_nBitsPerPixel < 8) {
    m_nMask = static_cast<BYTE>(0xFFu >> (8 - m_nBitsPerPixel));
    // Rounds x down to a pixel boundary within the byte: at 2 bits the mask is 6, so x = 5 gives
    // offset 4 and shift 2.
    m_nBitOffset = x & (8 - m_nBitsPerPixel);
  } else {
    // Whole-byte pixels have no bit position.
    m_nMask = 0;
    m_nBitOffset = 0;
  }
  // Zero or negative for whole-byte pixels, which is never used because GetPixel and SetPixel test
  // the mask first.
  m_nShift = 8 - m_nBitsPerPixel - m_nBitOffset;
}

void CPlavexFilterBase::CPixelBitPtr::CopyPixelTo(void* dst) const {
  if (m_nBitsPerPixel >= 8)
    std::memcpy(dst, m_pPtr, static_cast<size_t>(m_nBytesPerPixel));
  else
    *static_cast<BYTE*>(dst) = GetPixel();
}

void CPlavexFilterBase::CPixelBitPtr::CopyPixelFrom(const void* src) {
  if (m_nBitsPerPixel >= 8)
    std::memcpy(m_pPtr, src, static_cast<size_t>(m_nBytesPerPixel));
  else
    SetPixel(*static_cast<const BYTE*>(src));
}

void CPlavexFilterBase::CPixelBitPtr::CopyPixelTo(const CPixelBitPtr& dst) const {
  if (m_nBitsPerPixel >= 8) {
    std::memcpy(dst.m_pPtr, m_pPtr, static_cast<size_t>(m_nBytesPerPixel));
    return;
  }
  // Cut to the target's depth so that a wider value can't spill into neighbouring pixels.
  BYTE value = static_cast<BYTE>(GetPixel() & dst.m_nMask);
  BYTE keep = static_cast<BYTE>(~(dst.m_nMask << dst.m_nShift));
  *dst.m_pPtr = static_cast<BYTE>((*dst.m_pPtr & keep) | (value << dst.m_nShift));
}

void CPlavexFilterBase::CPixelBitPtr::CopyPixelFrom(const CPixelBitPtr& src) { src.CopyPixelTo(*this); }

void CPlavexFilterBase::CPixelBitPtr::CopyPixelsTo(const CPixelBitPtr& dst, long n) const {
  if (n <= 0) return;
  if (m_nBitsPerPixel >= 8) {
    std::memmove(dst.m_pPtr, m_pPtr, static_cast<size_t>(n) * static_cast<size_t>(m_nBytesPerPixel));
    return;
  }
  CopyBits(m_pPtr, m_nBitOffset, dst.m_pPtr, dst.m_nBitOffset, n * m_nBitsPerPixel);
}

void CPlavexFilterBase::CPixelBitPtr::CopyPixelsFrom(const CPixelBitPtr& src, long n) { src.CopyPixelsTo(*this, n); }

void CPlavexFilterBase::CPixelBitPtr::CopyPixelsTo(void* dst, long n) const {
  CPixelBitPtr target(*this);
  // This SetPtr leaves the shift alone, so SetOffset must follow to match it to offset 0.
  target.SetPtr(dst, 0);
  target.SetOffset(0);
  CopyPixelsTo(target, n);
}

void CPlavexFilterBase::CPixelBitPtr::CopyPixelsFrom(const void* src, long n) {
  CPixelBitPtr source(*this);
  // The cast is needed only because the iterator holds a non-const pointer; the source is just
  // read.
  source.SetPtr(const_cast<void*>(src), 0);
  source.SetOffset(0);
  source.CopyPixelsTo(*this, n);
}
