// A padded copy of a source rectangle of W x H RGB pixels: (W + 3) x (H + 3)
// pixels, buffer column c and row r holding source pixel
// (left - 1 + c, top - 1 + r), one margin before and two after on each
// axis. Margins outside the image repeat its edge, so every 4 x 4
// neighbourhood of a position inside the rectangle can be read from memory.
#pragma once
#include <cstdint>
#include <vector>

#include "devfilters/lens/CFisheyeFilter.h"

class CFisheyeFilter::SourceBuffer {
 public:
  enum { kRgb8 = 1, kRgb16 = 2 };

  SourceBuffer() = default;

  // Sizes the buffer for the rectangle (its memory kept from one tile to
  // the next); 1005 when it cannot be held, 1014 for an empty rectangle.
  IPlavexError* Size(long kind, long left, long top, long right, long bottom);
  // Reads the rectangle and the margins inside the image through a source
  // cursor with one tile slot, then repeats the edges into the margins
  // outside it.
  IPlavexError* Fill(const IPlavexDataSource* source, long sourceWidth, long sourceHeight);

  // Buffer row r (0 .. H + 2).
  const uint8_t* Row(long r) const { return m_data.data() + static_cast<size_t>(r) * m_nRowBytes; }
  long GetLeft() const { return m_nLeft; }
  long GetTop() const { return m_nTop; }
  long GetWidth() const { return m_nWidth; }
  long GetHeight() const { return m_nHeight; }
  long GetBytesPerPixel() const { return m_nBytesPerPixel; }

 private:
  uint8_t* MutableRow(long r) { return m_data.data() + static_cast<size_t>(r) * m_nRowBytes; }

  long m_nKind = 0;
  long m_nLeft = 0;
  long m_nTop = 0;
  long m_nWidth = 0;
  long m_nHeight = 0;
  long m_nBytesPerPixel = 0;
  size_t m_nRowBytes = 0;
  std::vector<uint8_t> m_data;
};
