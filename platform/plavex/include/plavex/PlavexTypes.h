// Value types of the image framework: rectangles, palettes, file names,
// pixels and tile ids.
#pragma once
#include <cstring>
#include "plavex/PlavexDefs.h"

// Integer rectangle; right and bottom are exclusive.
struct PlavexRect {
  long left;
  long top;
  long right;
  long bottom;
};

// PlavexRect with construction, comparison and the usual geometry helpers.
class CPlavexRect : public PlavexRect {
 public:
  CPlavexRect() { left = top = right = bottom = 0; }
  CPlavexRect(long l, long t, long r, long b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  CPlavexRect(const PlavexRect& r) : PlavexRect(r) {}
  CPlavexRect& operator=(const PlavexRect& r) {
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
    return *this;
  }

  long Width() const { return right - left; }
  long Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(long x, long y) const { return x >= left && x < right && y >= top && y < bottom; }
  // True when r lies wholly inside this rectangle (an empty r always does).
  bool Contains(const PlavexRect& r) const {
    return CPlavexRect(r).IsEmpty() ||
           (r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom);
  }
  // Common part of both rectangles; an empty result is (0, 0, 0, 0).
  CPlavexRect Intersect(const PlavexRect& r) const {
    CPlavexRect o(left > r.left ? left : r.left, top > r.top ? top : r.top,
                  right < r.right ? right : r.right, bottom < r.bottom ? bottom : r.bottom);
    if (o.IsEmpty()) return CPlavexRect();
    return o;
  }
  bool Intersects(const PlavexRect& r) const { return !Intersect(r).IsEmpty(); }
  // Smallest rectangle holding both; an empty operand is ignored.
  CPlavexRect Union(const PlavexRect& r) const {
    if (CPlavexRect(r).IsEmpty()) return *this;
    if (IsEmpty()) return CPlavexRect(r);
    return CPlavexRect(left < r.left ? left : r.left, top < r.top ? top : r.top,
                       right > r.right ? right : r.right, bottom > r.bottom ? bottom : r.bottom);
  }
  void Offset(long dx, long dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  bool operator==(const PlavexRect& r) const {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
  }
  bool operator!=(const PlavexRect& r) const { return !(*this == r); }
};

// Rectangle in image coordinates with fractional positions.
struct PlavexDblRect {
  double left;
  double top;
  double right;
  double bottom;
};

// Colour table of an indexed or packed image: count entries of 0x00RRGGBB.
struct PlavexPalette {
  enum { kMaxEntries = 256 };
  long count;
  uint32_t colors[kMaxEntries];
};

// One pixel as GetPixel and SetPixel exchange it: the colour space and the
// pixel's bytes as they stand in a tile row. Packed pixels (below 8 bits) hold
// their value in the low bits of data[0].
struct PlavexPixel {
  enum { kMaxBytes = 16 };
  long colorSpace;
  uint8_t data[kMaxBytes];
};

// A file name as the framework takes it (cache file of a manager). Names of
// MAX_PATH characters or more are refused by Set and leave the name empty.
class PlavexFile {
 public:
  PlavexFile() { m_path[0] = '\0'; }
  explicit PlavexFile(const char* path) {
    m_path[0] = '\0';
    Set(path);
  }
  bool Set(const char* path) {
    m_path[0] = '\0';
    if (!path) return true;
    size_t n = std::strlen(path);
    if (n >= sizeof m_path) return false;
    std::memcpy(m_path, path, n + 1);
    return true;
  }
  const char* GetPath() const { return m_path; }
  bool IsEmpty() const { return m_path[0] == '\0'; }

 private:
  char m_path[MAX_PATH];
};

// Identifier of a tile within its image: the row-major index over the image's
// tile columns (index = row * columns + column).
struct IPlavexTileID {
  long index;

  IPlavexTileID() : index(-1) {}
  explicit IPlavexTileID(long i) : index(i) {}
  static IPlavexTileID FromCell(long column, long row, long columns) {
    return IPlavexTileID(row * columns + column);
  }
  bool operator==(const IPlavexTileID& o) const { return index == o.index; }
  bool operator!=(const IPlavexTileID& o) const { return index != o.index; }
};
