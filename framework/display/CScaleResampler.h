// Resampling arithmetic of the scale filter: nearest neighbour for method 0
// and, for methods 1 and 2, a separable pass that resamples source rows
// horizontally into a small ring of rows and combines ring rows vertically.
// Everything is integer: positions are rational on the reduced sizes,
// divisions use 32-bit fixed-point reciprocals, weights come from per-column
// and per-row tables. Positions outside the source are clamped by the source
// cursor.
#pragma once
#include <cstdint>
#include <vector>

#include "framework/CPlavexFilterBase.h"

class CSourcePixelCursor;

class CScaleResampler {
 public:
  enum { kMethodNearest = 0, kMethodLinear = 1, kMethodCubic = 2 };
  enum SampleKind { kSamples8, kSamples16, kPacked, kWholeBytes };

  // One table entry. Area: w[0] first weight, w[1] last weight, count whole
  // pixels. Linear: w[0] left, w[1] right weight. Cubic: w[0..3] signed
  // weights in units of 1/16384. advance: the window moves on after this
  // output pixel.
  struct Entry {
    int32_t w[4];
    uint32_t count;
    bool advance;
  };

  CScaleResampler();

  // Source and output sizes divided by their common factors; when either
  // becomes 1 both are doubled.
  static void Reduce(long s, long d, long* rs, long* rd);
  // ceil(2^32 / n) as a 32-bit value (n of 2 or more).
  static uint32_t Reciprocal(uint32_t n);
  // v / n through the reciprocal (the high word of v * recip), truncating.
  // Values beyond 32 bits, which the reciprocal cannot take, divide exactly.
  static uint32_t Divide(uint64_t v, uint32_t recip, uint64_t n);
  // Weight tables of entries output pixels on reduced sizes s : d.
  static void BuildAreaTable(std::vector<Entry>* table, long entries, long s, long d);
  static void BuildLinearTable(std::vector<Entry>* table, long entries, long s, long d);
  static void BuildCubicTable(std::vector<Entry>* table, long entries, long s, long d);
  // Source column of nearest-neighbour output column X: the pixel under the
  // output pixel's centre, the left one on a boundary.
  static long NearestSource(long X, long s, long d);
  // Classifies a source colour space; false when the method cannot take it.
  static bool Classify(long colorSpace, long method, SampleKind* kind, long* channels);

  // Marks the tables stale: the next Prepare rebuilds them.
  void Invalidate() { m_bStale = true; }
  bool IsStale() const { return m_bStale; }
  // Brings the tables up to date for these sizes and this source colour
  // space; fails with "Bad source data color space" when the method cannot
  // take it (the tables then stay stale).
  IPlavexError* Prepare(long method, long colorSpace, long sw, long sh, long dw, long dh, long errorSource);

  // Fills area (an invalid part of tile, whose rectangle is tileRect) from
  // source. Prepare must have succeeded for the same sizes.
  IPlavexError* Run(IPlavexTile* tile, const PlavexRect& area, const PlavexRect& tileRect,
                    const IPlavexDataSource* source, long errorSource);

 private:
  IPlavexError* RunNearest(BYTE* out, long outRowBytes, const PlavexRect& area, const PlavexRect& tileRect,
                           const IPlavexDataSource* source, long errorSource);
  IPlavexError* RunSeparable(BYTE* out, long outRowBytes, const PlavexRect& area, const PlavexRect& tileRect,
                             const IPlavexDataSource* source, long errorSource);
  // One source row (from the cursor's position) into one ring row of n
  // pixels for output columns from x0.
  IPlavexError* ResampleRow(CSourcePixelCursor& cursor, long x0, long n, uint16_t* ring);
  template <typename S>
  IPlavexError* RowCopy(CSourcePixelCursor& cursor, long n, uint16_t* ring);
  template <typename S>
  IPlavexError* RowArea(CSourcePixelCursor& cursor, const Entry* e, long n, uint16_t* ring);
  template <typename S>
  IPlavexError* RowLinear(CSourcePixelCursor& cursor, const Entry* e, long n, uint16_t* ring);
  template <typename S>
  IPlavexError* RowCubic(CSourcePixelCursor& cursor, const Entry* e, long n, uint16_t* ring);
  // Ring rows into one output row of n pixels (output row y).
  template <typename S>
  void CombineRows(uint16_t* const* rows, long y, long n, BYTE* out) const;

  bool m_bStale;
  long m_nMethod;
  long m_nColorSpace;
  SampleKind m_kind;
  long m_nChannels;
  long m_nBytesPerPixel;
  long m_nBitsPerPixel;
  long m_nSrcW, m_nSrcH, m_nDstW, m_nDstH;
  // Reduced sizes and their reciprocals.
  long m_nSW, m_nDW, m_nSH, m_nDH;
  uint32_t m_rSW, m_rDW, m_rSH, m_rDH;
  // -1 reduce, 0 same, 1 enlarge, per axis.
  int m_nDirX, m_nDirY;
  std::vector<Entry> m_columns;
  std::vector<Entry> m_rows;
  std::vector<uint16_t> m_ring;
};
