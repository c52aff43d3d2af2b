// Reduced-size De-Bayer filter ('db1d'): every output pixel is one 2 x 2
// cell of the mosaic, its two greens averaged and its red and blue taken as
// they are, each through its colour's curve; no interpolation. With factors
// 2 and 2 width and height are halved; with a factor of 1 two neighbouring
// output pixels show the same cell. The source tiles are read in place.
#pragma once
#include "devfilters/debayer/CDeBayerBase.h"

class CDeBayerHalfFilter : public CDeBayerBase {
 public:
  enum : long { kFilterCode = PLAVEX_FOURCC('d', 'b', '1', 'd') };

  explicit CDeBayerHalfFilter(IPlavexManager* manager);
  ~CDeBayerHalfFilter() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;
  double GetHorizontalScale() const override;
  double GetVerticalScale() const override;
  long GetRawColorSpace() const override;
  IPlavexError* CheckCFAPattern() override;

  // Each factor 1 or positive and even replaces its factor; any other value
  // (0, negative, odd above 1, which would put cells on the wrong colours)
  // keeps it. The cache geometry follows at the next request.
  void SetReductionFactors(long horizontal, long vertical);
  long GetHorizontalFactor() const { return m_nFactorX; }
  long GetVerticalFactor() const { return m_nFactorY; }

 protected:
  IPlavexError* GetFilteredColorSpace(const IPlavexDataSource** sources, long count,
                                      long* colorSpace) const override;
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  // Source column (row) of the cell of output column (row) v, crop origin
  // added.
  static long CellOrigin(long v, long factor) { return kBorder + (factor == 1 ? 2 * (v / 2) : factor * v); }

  long m_nFactorX;
  long m_nFactorY;
  // Output values per raw index of red, green and blue, made from the
  // curves for each tile.
  uint16_t m_outputTables[3 * kCurveEntries];
};
