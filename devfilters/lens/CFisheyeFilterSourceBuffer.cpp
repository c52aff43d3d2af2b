/*
 * Copies a rectangle of source pixels and its margins into one block, so that resampling reads
 * neighbours from memory. Size has to succeed before Fill, because it sets the geometry and row
 * length Fill works from. Fill copies the part inside the image piece by piece, then makes up the
 * missing margins from the nearest edge pixels. The rectangle itself has to lie within the image.
 */
#include "devfilters/lens/CFisheyeFilter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/CSourcePixelCursor.h"
#include "framework/base/ZrErrorCodes.h"

namespace {

const long kSrc = CFisheyeFilter::kFilterCode;
// Largest buffer the filter makes; beyond it a tile fails with 1005.
const uint64_t kMaxBufferBytes = 1ull << 30;

}  // namespace

IPlavexError* CFisheyeFilter::SourceBuffer::Size(long kind, long left, long top, long right, long bottom) {
  if (right <= left || bottom <= top || (kind != kRgb8 && kind != kRgb16))
    return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
  const long bpp = kind == kRgb8 ? 3 : 6;
  // Widened before subtracting, so the difference cannot overflow a 32-bit long. A 10 x 5
  // rectangle of 8-bit RGB takes 13 x 8 pixels of 3 bytes, 312 in all.
  const uint64_t w = static_cast<uint64_t>(static_cast<int64_t>(right) - left) + 3;
  const uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(bottom) - top) + 3;
  const uint64_t bytes = w * h * static_cast<uint64_t>(bpp);
  if (bytes > kMaxBufferBytes) return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  // Reused between tiles; Fill writes every byte.
  try {
    m_data.resize(static_cast<size_t>(bytes));
  } catch (const std::bad_alloc&) {
    m_data.clear();
    m_data.shrink_to_fit();
    return PLAVEX_NEW(kSrc, 0, zrerr::kOutOfMemory);
  }
  m_nKind = kind;
  m_nLeft = left;
  m_nTop = top;
  m_nWidth = right - left;
  m_nHeight = bottom - top;
  m_nBytesPerPixel = bpp;
  m_nRowBytes = static_cast<size_t>(w) * bpp;
  return nullptr;
}

IPlavexError* CFisheyeFilter::SourceBuffer::Fill(const IPlavexDataSource* source, long sw, long sh) {
  const long right = m_nLeft + m_nWidth, bottom = m_nTop + m_nHeight;
  // Margins that exist in the image: at left 0 there is none before, otherwise one. With a width
  // of 100 and right at 99, afterX is 1, so one column is read and the second is repeated.
  const long beforeX = std::min(m_nLeft, 1L), beforeY = std::min(m_nTop, 1L);
  const long afterX = std::min(sw - right, 2L), afterY = std::min(sh - bottom, 2L);
  const long x0 = m_nLeft - beforeX, x1 = right + afterX;
  const long y0 = m_nTop - beforeY, y1 = bottom + afterY;
  const long bpp = m_nBytesPerPixel;

  {
    CSourcePixelCursor cursor(0, source, 1);
    long y = y0;
    while (y < y1) {
      long rows = y1 - y;
      for (long x = x0; x < x1;) {
        IPlavexError* err = cursor.Locate(x, y);
        if (err) return PLAVEX_ADD(kSrc, err);
        const uint8_t* from = cursor.GetPixelPtr();
        if (!from) return PLAVEX_NEW(kSrc, 0, zrerr::kBadArgument);
        const long columns = std::min(cursor.m_nRight + 1, x1 - x);
        // The cursor's m_nRight and m_nBottom serve as the pixels left beyond the current one,
        // hence the + 1. The last piece of a band sets the step in y, so pieces side by side must
        // reach equally far down.
        rows = std::min(cursor.m_nBottom + 1, y1 - y);
        const long rowBytes = cursor.m_pixel.GetRowBytes();
        for (long r = 0; r < rows; ++r) {
          std::memcpy(MutableRow(y + r - (m_nTop - 1)) + (x - (m_nLeft - 1)) * bpp, from + r * rowBytes,
                      static_cast<size_t>(columns * bpp));
        }
        x += columns;
      }
      y += rows;
    }
  }

  // Margins beyond the image repeat its edge: columns first (in every row,
  // so the margin rows read from the image get their edge too), then rows.
  const long W = m_nWidth, H = m_nHeight;
  // This also runs over margin rows that were not read and hold no useful pixels yet; the row
  // copies below overwrite those.
  for (long r = 0; r <= H + 2; ++r) {
    uint8_t* row = MutableRow(r);
    if (m_nLeft == 0) std::memcpy(row, row + bpp, static_cast<size_t>(bpp));
    const long lastInside = W + afterX;  // buffer column of the last pixel inside the image
    for (long c = lastInside + 1; c <= W + 2; ++c)
      std::memcpy(row + c * bpp, row + lastInside * bpp, static_cast<size_t>(bpp));
  }
  // Whole rows are copied, corners included, so the source row needs its side margins filled by
  // now.
  if (m_nTop == 0) std::memcpy(MutableRow(0), MutableRow(1), m_nRowBytes);
  const long lastRow = H + afterY;
  for (long r = lastRow + 1; r <= H + 2; ++r) std::memcpy(MutableRow(r), MutableRow(lastRow), m_nRowBytes);
  return nullptr;
}
