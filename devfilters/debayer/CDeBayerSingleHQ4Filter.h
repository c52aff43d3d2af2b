// High-quality De-Bayer filter ('db1g'): full-resolution demosaicking in
// ten passes over the square-root-encoded mosaic. Directional gradients at
// red and blue sites decide per site between horizontal, vertical and
// diagonal interpolation; colour differences against a directional green
// estimate are spread to every site; a colourfulness measure flags
// saturated areas, where same-colour gradients decide the direction again
// and colour differences are smoothed over a tighter footprint; an
// edge-directed luminance is sharpened and combined with the smoothed
// differences into red, green and blue. Three of the nine tuning values set
// the thresholds of the direction decisions.
#pragma once
#include "devfilters/debayer/CDeBayerBase.h"
#include "devfilters/debayer/CDeBayerRing.h"
#include "devfilters/debayer/CDeBayerRowStream.h"
#include "devfilters/debayer/ZrDeBayerParams.h"

class CDeBayerSingleHQ4Filter : public CDeBayerBase, private CDeBayerRowStream::IPasses {
 public:
  enum : long { kFilterCode = PLAVEX_FOURCC('d', 'b', '1', 'g') };

  explicit CDeBayerSingleHQ4Filter(IPlavexManager* manager);
  ~CDeBayerSingleHQ4Filter() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;
  double GetHorizontalScale() const override;
  double GetVerticalScale() const override;
  long GetRawColorSpace() const override;
  IPlavexError* CheckCFAPattern() override;

  // Copies the nine tuning values; the next request recomputes the cache.
  void SetParameters(const ZrDeBayerParams* values);
  const ZrDeBayerParams& GetParameters() const { return m_params; }

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  IPlavexError* SizeRings(long width) override;
  void RunPasses(long y) override;

  // The passes, each computing one row (the row named) of its ring.
  void Gradients(long row);
  void Classes(long row);
  void Differences(long row);
  void Spread(long row);
  void Colourfulness(long row);
  void SaturationFlags(long row);
  void SameColourGradients(long row);
  void RevisedClasses(long row);
  void Luminance(long row);
  void Output(long row);
  // The first ring index at or after i that is a red or blue site of row.
  long FirstNonGreen(long i, long row) const;
  bool RedRow(long row) const { return ((m_stream.RedPhase() + row) & 1) != 0; }

  ZrDeBayerParams m_params;
  CDeBayerRowStream m_stream;
  // Gradients H, V, Dm, Da; classes; colour differences; spread
  // differences (red, blue); colourfulness; same-colour gradients (H, V);
  // saturation flags; revised classes; luminance.
  CDeBayerRing<int32_t> m_gradH, m_gradV, m_gradDm, m_gradDa;
  CDeBayerRing<uint8_t> m_class;
  CDeBayerRing<int32_t> m_diff;
  CDeBayerRing<int32_t> m_spreadR, m_spreadB;
  CDeBayerRing<int32_t> m_colourful;
  CDeBayerRing<int32_t> m_sameH, m_sameV;
  CDeBayerRing<uint8_t> m_flags;
  CDeBayerRing<uint8_t> m_revised;
  CDeBayerRing<int32_t> m_luma;
  // Column sums of one row (five rows of ring length), for the passes that
  // slide a window along the row.
  std::vector<int32_t> m_sums;
  // Thresholds of the direction decisions, from the tuning values.
  int64_t m_tHv = 0, m_tS = 0, m_tD = 0;
};
