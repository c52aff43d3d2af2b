// Reads runs of a row of a source with one byte or more per pixel into a
// buffer, through a source cursor that keeps a few tiles locked. Positions
// outside the image follow an edge mode: none (a fixed outside value),
// clamp (the nearest edge pixel) or mirror (reflected without repeating the
// edge pixel, as often as needed). Inside runs are copied tile by tile.
#pragma once
#include <cstdint>
#include <vector>

#include "devfilters/dust/ZrDustBuffers.h"
#include "framework/CSourcePixelCursor.h"

class CDustRowReader {
 public:
  CDustRowReader(const IPlavexDataSource* source, long slots);

  // Reads the geometry of the source; the first Read calls it.
  IPlavexError* Init();
  // Columns [x0, x1) of row y into out (x1 - x0 pixels). outside is the
  // value (low bytes, in host order) of a position that has no pixel in
  // edge mode none.
  IPlavexError* Read(long y, long x0, long x1, void* out, long mode, uint32_t outside = 0);

  // Rows [top, bottom) x columns [left, right) of source into a plane of
  // that size (sized in 64 bits), through a reader with slots tiles.
  template <class T>
  static IPlavexError* ReadPlane(const IPlavexDataSource* source, long left, long top, long right, long bottom,
                                 long mode, long slots, std::vector<T>* plane);

  long GetWidth() const { return m_width; }
  long GetHeight() const { return m_height; }
  long GetBytesPerPixel() const { return m_bytes; }

 private:
  IPlavexError* CopyRun(long x, long y, long count, uint8_t* out);

  CSourcePixelCursor m_cursor;
  const IPlavexDataSource* m_source;
  bool m_ready = false;
  long m_width = 0;
  long m_height = 0;
  long m_bytes = 0;
};

template <class T>
IPlavexError* CDustRowReader::ReadPlane(const IPlavexDataSource* source, long left, long top, long right, long bottom,
                                        long mode, long slots, std::vector<T>* plane) {
  const long w = right - left;
  IPlavexError* err = zrdust::SizeBuffer(plane, static_cast<int64_t>(w) * (bottom - top));
  if (err) return err;
  CDustRowReader reader(source, slots);
  for (long y = top; y < bottom; ++y)
    if ((err = reader.Read(y, left, right, plane->data() + static_cast<size_t>(y - top) * w, mode)) != nullptr)
      return err;
  return nullptr;
}
