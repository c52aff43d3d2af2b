// Saturation compensation filter ('stcp'): lowers the chroma of dark and of
// bright pixels of a lightness-chroma-hue image (8 or 16 bits). A level of
// 1 to 9 picks a factor table over lightness that rises from the shadows to
// 1.0 in the mid-tones and falls again towards white; level 0 passes the
// source through. Geometry and colour space are the source's.
#pragma once
#include <cstdint>

#include "framework/CPlavexFilterBase.h"

class CFltSatComp : public CPlavexFilterBase {
 public:
  enum : long { kFilterCode = PLAVEX_FOURCC('s', 't', 'c', 'p'), kMaxLevel = 9 };

  explicit CFltSatComp(IPlavexManager* manager);
  ~CFltSatComp() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  // Level 0 to 9; any other level is refused (1014) and the level stays.
  // With notify a change of a level above 0 tells the destinations that
  // everything changed.
  IPlavexError* SetLevel(long level, bool notify);
  long GetLevel() const { return m_nLevel; }
  // The factor table of a level (128 stands for 1.0), indexed by the top 8
  // bits of the lightness; false for a level outside 0 to 9.
  static bool BuildFactors(long level, uint32_t* factors);

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  long m_nLevel;
  bool m_bTableDirty;
  uint32_t m_factors[256];
};
