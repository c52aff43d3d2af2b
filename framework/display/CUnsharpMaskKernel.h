// The blur kernel of the unsharp mask: a square integer kernel whose
// weights follow one of six shapes over an elliptic neighbourhood, scaled
// for the arithmetic form that sums with it (the MMX lane form with halved
// samples and signed 16-bit weights, or the plain form), and the four-pixel
// summation routines of both forms. The MMX lane arithmetic is carried out in
// portable C++ with the same bits.
#pragma once
#include <cstdint>
#include <vector>

#include "plavex/PlavexError.h"

class CUnsharpMaskKernel {
 public:
  enum { kGaussian = 0, kBox = 1, kCone = 2, kCosine = 3, kSine = 4, kParabolic = 5 };

  CUnsharpMaskKernel();
  ~CUnsharpMaskKernel();

  // Shape value at offset (dx, dy) from the centre.
  static double ShapeValue(long method, double rx, double ry, double parabolicPower, double dx, double dy);
  // Half size h of the kernel for the method and radii (n = 2h + 1).
  static long HalfSizeFor(long method, double rx, double ry);

  // Builds the kernel; out of memory is code 1005 under errorSource.
  IPlavexError* Generate(long method, double rx, double ry, double parabolicPower, bool mmx, long errorSource);

  bool IsBox() const { return m_bBox; }
  bool IsMmx() const { return m_bMmx; }
  long HalfSize() const { return m_nHalf; }
  long Size() const { return 2 * m_nHalf + 1; }
  double BlurFactor() const { return m_dBlurFactor; }
  uint64_t Multiplier() const { return m_nMultiplier; }
  long Total() const { return m_nTotal; }
  // The n weights of kernel row r (inside the zero-padded row).
  const uint16_t* Weights(long r) const { return m_pKernel + r * m_nRowLength + 4; }
  long RowLength() const { return m_nRowLength; }

  // Four results for the windows starting at columns col .. col + 3 of the
  // n rows (oldest first). The weighted sums read up to SampleReach() samples
  // from col of every row; samples beyond the window meet zero weights.
  static void BoxSum4(const uint16_t* const* rows, long n, long col, uint64_t out[4]);
  // The box sums of count consecutive windows from column 0 (the integers of
  // BoxSum4) from column sums kept up to date as rows scroll: columns[x] is
  // the sum of column x over the n rows (count + n - 1 columns).
  static void ColumnSums(const uint16_t* const* rows, long n, long width, uint32_t* columns);
  static void AddRow(const uint16_t* row, long width, uint32_t* columns);
  static void SubtractRow(const uint16_t* row, long width, uint32_t* columns);
  static void BoxSumsFromColumns(const uint32_t* columns, long n, long count, uint64_t* out);
  // The same where n x n x 65535 fits 32 bits.
  static void BoxSumsFromColumns32(const uint32_t* columns, long n, long count, uint32_t* out);
  void WeightedSum4(const uint16_t* const* rows, long col, uint32_t out[4]) const;
  void WeightedSum4Mmx(const uint16_t* const* rows, long col, uint32_t out[4]) const;
  // The same results computed one product at a time (the definition the
  // vector forms above keep to bit for bit).
  void WeightedSum4Reference(const uint16_t* const* rows, long col, uint32_t out[4]) const;
  void WeightedSum4MmxReference(const uint16_t* const* rows, long col, uint32_t out[4]) const;
  long SampleReach() const { return 3 + m_nPaddedRow; }
  // The sums of count consecutive windows from column 0 of the n rows in the
  // form the kernel was built for: the same values as WeightedSum4Mmx or
  // WeightedSum4 give four at a time. In the lane form the rows hold the
  // samples already halved (HalveSamples). out holds RowOutput(count) entries;
  // every row is read up to RowReach(count) samples from its start.
  void WeightedSumRow(const uint16_t* const* rows, long count, uint32_t* out) const;
  static void HalveSamples(const uint16_t* from, long count, uint16_t* to);
  static long RowOutput(long count) { return (count + 15) / 16 * 16; }
  long RowReach(long count) const { return RowOutput(count) + Size(); }

 private:
  uint8_t* m_pBuffer;
  uint16_t* m_pKernel;  // 8-byte aligned inside m_pBuffer
  long m_nHalf;
  long m_nRowLength;
  bool m_bBox;
  bool m_bMmx;
  double m_dBlurFactor;
  uint64_t m_nMultiplier;
  long m_nTotal;
  // The weights again in rows of a multiple of 8, zero-padded, for the
  // eight-lane sums.
  std::vector<uint16_t> m_vecPadded;
  long m_nPaddedRow;
  // The non-zero taps of every row for the row sums: a column offset and its
  // weight (in the lane form a pair of neighbouring weights, low word first).
  struct Tap {
    long offset;
    uint32_t weight;
  };
  std::vector<Tap> m_vecTaps;
  std::vector<long> m_vecRowTaps;  // first tap of row r; n + 1 entries
  // Rows whose products are summed in 32-bit lanes before they are added to
  // the 64-bit total: row g starts at m_vecGroups[g]; the last entry is n. A
  // group's weights are small enough that its lane sums cannot wrap.
  std::vector<long> m_vecGroups;
  IPlavexError* BuildTaps(long errorSource);
  void RowSumsMmx(const uint16_t* const* rows, long count, uint32_t* out) const;
  void RowSumsPlain(const uint16_t* const* rows, long count, uint32_t* out) const;
  // The row sums of the form the kernel was built for, chosen by Generate.
  void (CUnsharpMaskKernel::*m_pRowSums)(const uint16_t* const*, long, uint32_t*) const =
      &CUnsharpMaskKernel::RowSumsPlain;

  CUnsharpMaskKernel(const CUnsharpMaskKernel&) = delete;
  CUnsharpMaskKernel& operator=(const CUnsharpMaskKernel&) = delete;
};
