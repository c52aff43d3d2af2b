// Shows where detail is lost: with threshold t, every channel sample above
// t becomes the maximum, below t zero, and t itself stays. At 255 only
// saturated highlights stay white; at 0 only black shadows stay black.
// 16-bit samples are compared with t * 257.
#pragma once
#include <cstdint>

#include "framework/CPlavexFilterBase.h"

class CFltThreshold : public CPlavexFilterBase {
 public:
  enum { kFilterCode = PLAVEX_FOURCC('T', 'h', 'r', 'e') };

  explicit CFltThreshold(IPlavexManager* manager);
  ~CFltThreshold() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  IPlavexError* SetThreshold(uint8_t threshold, bool notify);
  uint8_t GetThreshold() const { return m_nThreshold; }
  IPlavexError* ShowLostHighlights(bool notify) { return SetThreshold(255, notify); }
  IPlavexError* ShowLostShadows(bool notify) { return SetThreshold(0, notify); }

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  uint8_t m_nThreshold;
};
