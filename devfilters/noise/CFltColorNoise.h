// Colour-noise reduction of 16-bit Lab images: an edge-preserving window
// filter run on each channel separately. Every output sample is the mean of
// the same channel over a square window, each neighbour weighted by a
// Gaussian of its difference from the centre sample (a 4096-entry table
// indexed by the difference >> 4, peak 1337). At high strength the chroma
// channels are first replaced by their 15 x 15 box mean. Every tile is
// computed from its own pre-roll of source rows, so the output does not
// depend on the tile grid.
//
// Two arithmetic forms, chosen when the filter is made: the MMX form
// (processors with MMX, i.e. every x86 one) weights floor(n / 2) and doubles
// the sum, so it can give one unit less than the plain form; both are
// portable C++.
#pragma once
#include <cstdint>
#include <vector>

#include "devfilters/noise/ColorNoiseRows.h"
#include "devfilters/noise/ColorNoiseWindowPass.h"
#include "devfilters/noise/TRowBuffer.h"
#include "framework/CPlavexFilterBase.h"

class CSourcePixelCursor;

class CFltColorNoise : public CPlavexFilterBase {
 public:
  enum { kFilterCode = PLAVEX_FOURCC('c', 'l', 'n', 'r') };
  enum { kTableLength = 4096, kPeakWeight = 1337 };

  using LabSample = zrnoise::LabSample;
  struct ChromaSums {
    uint32_t a;
    uint32_t b;
  };
  // What a strength gives: the range sigma of the weight table, the window
  // radius and whether the chroma box pre-filter runs.
  struct Parameters {
    double sigma;
    long radius;
    bool prefilter;
  };

  explicit CFltColorNoise(IPlavexManager* manager);
  ~CFltColorNoise() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  // A non-finite strength is refused with 1014 and changes nothing.
  IPlavexError* SetStrength(double strength, bool notify);
  double GetStrength() const { return m_dStrength; }
  bool IsTableDirty() const { return m_bTableDirty; }
  // True when the MMX form runs.
  bool UsesMmxForm() const { return m_bMmx; }

  static Parameters ParametersFor(double strength);
  // Entry i = nearest integer to 1337 exp(-i^2 / (256 sigma^2)); entry 0 is
  // 1337 for every sigma.
  static void BuildWeightTable(double sigma, uint16_t* table);
  // The box mean's division by 225 as the MMX form does it (a multiply and
  // a shift, equal to the truncated division for every 225-sample sum).
  static uint32_t DivideBy225Mmx(uint32_t sum) {
    return static_cast<uint32_t>((static_cast<uint64_t>(sum) * 19088743u + 9544371u) >> 32);
  }

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  IPlavexError* PushRow(CSourcePixelCursor& cursor, long x, long y, long width, bool prefilter);
  // row: the output row's number within the tile (0 for its first).
  void FilterRow(uint16_t* out, long count, long width, long row, const Parameters& p);

  double m_dStrength;
  bool m_bTableDirty;
  std::vector<uint16_t> m_vecTable;
  TRowBuffer<LabSample, 24, 14> m_window;
  TRowBuffer<ChromaSums, 24, 0> m_sums;
  TRowBuffer<LabSample, 8, 6> m_box;
  bool m_bMmx;
  // The MMX form's window pass in SSE2 lanes (the same integers).
  bool m_bSse2;
  zrnoise::ColorNoiseWindowPass m_pass;
};
