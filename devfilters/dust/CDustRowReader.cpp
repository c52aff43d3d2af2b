/*
 * Splits a requested row into the stretch inside the image, copied in runs that end at tile
 * borders, and the positions outside it, which are filled or mapped back one at a time. Read calls
 * Init on first use to learn the image size and pixel width, then settles the edge mode itself
 * before CopyRun moves the cursor.
 */
#include "devfilters/dust/CDustRowReader.h"

#include <cstring>

#include "devfilters/dust/ZrDustErrors.h"

// The cursor's own edge handling stays off, because Read resolves outside positions first.
CDustRowReader::CDustRowReader(const IPlavexDataSource* source, long slots)
    : m_cursor(0, source, slots), m_source(source) {
  m_cursor.m_nEdgeModeX = CSourcePixelCursor::kEdgeNone;
  m_cursor.m_nEdgeModeY = CSourcePixelCursor::kEdgeNone;
}

IPlavexError* CDustRowReader::Init() {
  if (m_ready) return nullptr;
  if (!m_source) return DUST_FAIL(zrerr::kNoSource);
  long colorSpace = 0;
  IPlavexError* err = m_source->GetSize(&m_width, &m_height);
  if (!err) err = m_source->GetColorSpace(&colorSpace);
  if (err) return DUST_ADD(err);
  const long bits = IPlavexDataSource::GetBitsPerPixel(colorSpace);
  if (bits < 8 || bits % 8 != 0 || m_width <= 0 || m_height <= 0) return DUST_FAIL(zrerr::kUnsupported);
  m_bytes = bits / 8;
  m_ready = true;
  return nullptr;
}

IPlavexError* CDustRowReader::CopyRun(long x, long y, long count, uint8_t* out) {
  while (count > 0) {
    IPlavexError* err = m_cursor.Locate(x, y);
    if (err) return DUST_ADD(err);
    const uint8_t* p = m_cursor.GetPixelPtr();
    if (!p) return DUST_FAIL(zrerr::kBadArgument);
    // m_nRight counts the pixels after the current one in its tile, so a run ends at the tile
    // border or at count.
    long n = m_cursor.m_nRight + 1;
    if (n > count) n = count;
    std::memcpy(out, p, static_cast<size_t>(n * m_bytes));
    out += n * m_bytes;
    x += n;
    count -= n;
  }
  return nullptr;
}

IPlavexError* CDustRowReader::Read(long y, long x0, long x1, void* out, long mode, uint32_t outside) {
  IPlavexError* err = Init();
  if (err) return err;
  uint8_t* dst = static_cast<uint8_t*>(out);
  uint8_t fill[8] = {0};
  // In pixels wider than 4 bytes, zeros follow the four bytes of the value.
  std::memcpy(fill, &outside, static_cast<size_t>(m_bytes < 4 ? m_bytes : 4));
  const bool none = mode != CSourcePixelCursor::kEdgeClamp && mode != CSourcePixelCursor::kEdgeMirror;
  long my = y;
  if (none && (y < 0 || y >= m_height)) {
    for (long x = x0; x < x1; ++x, dst += m_bytes) std::memcpy(dst, fill, static_cast<size_t>(m_bytes));
    return nullptr;
  }
  if (!none) CSourcePixelCursor::MapCoordinate(&my, m_height, mode);
  for (long x = x0; x < x1;) {
    // With width 100, x0 = -2 and x1 = 103, the loop makes two single steps, one run of 100 and
    // three single steps.
    if (x >= 0 && x < m_width) {
      const long end = x1 < m_width ? x1 : m_width;
      if ((err = CopyRun(x, my, end - x, dst)) != nullptr) return err;
      dst += (end - x) * m_bytes;
      x = end;
      continue;
    }
    long mx = x;
    if (none) {
      std::memcpy(dst, fill, static_cast<size_t>(m_bytes));
    } else {
      CSourcePixelCursor::MapCoordinate(&mx, m_width, mode);
      if ((err = CopyRun(mx, my, 1, dst)) != nullptr) return err;
    }
    dst += m_bytes;
    ++x;
  }
  return nullptr;
}
