// Standard De-Bayer filter ('db1s'): full-resolution demosaicking that
// interpolates green at red and blue sites along the smaller gradient (or
// averages both estimates where the gradients are alike), then red and blue
// from colour differences against that green plane, all in the square-root
// encoding. With aspect correction the output is 0.75 x 1.5 of the source.
#pragma once
#include "devfilters/debayer/CDeBayerBase.h"
#include "devfilters/debayer/CDeBayerRing.h"
#include "devfilters/debayer/CDeBayerRowStream.h"

class CDeBayerSingleFilter : public CDeBayerBase, private CDeBayerRowStream::IPasses {
 public:
  enum : long { kFilterCode = PLAVEX_FOURCC('d', 'b', '1', 's') };

  explicit CDeBayerSingleFilter(IPlavexManager* manager);
  ~CDeBayerSingleFilter() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;
  double GetHorizontalScale() const override;
  double GetVerticalScale() const override;
  long GetRawColorSpace() const override;
  IPlavexError* CheckCFAPattern() override;

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  IPlavexError* SizeRings(long width) override;
  void RunPasses(long y) override;
  // The green plane of row y + 3 and the output row y + 2.
  void GreenPass(long row);
  void OutputPass(long row);

  CDeBayerRowStream m_stream;
  CDeBayerRing<int32_t> m_green;
};
