// Shows a crop rectangle on the image: pixels inside it pass unchanged,
// pixels outside are washed out to a quarter of their value on a quarter-grey
// base (16384 + v / 4, or 64 + v / 4 for 8-bit samples). A rectangle that
// covers the whole source makes the filter pass its source through.
#pragma once
#include "framework/CPlavexFilterBase.h"

class CFltVisualCrop : public CPlavexFilterBase {
 public:
  enum { kFilterCode = PLAVEX_FOURCC('V', 'C', 'r', 'p') };

  explicit CFltVisualCrop(IPlavexManager* manager);
  ~CFltVisualCrop() override;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  // rect: left, top, right, bottom (right and bottom exclusive); all zeros
  // mean the whole source. Notifies the union of the old and the new
  // rectangle; an old rectangle of all zeros counts as the whole source.
  IPlavexError* SetCropRect(const long rect[4], bool notify);
  const PlavexRect& GetCropRect() const { return m_rcCrop; }

 protected:
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  PlavexRect m_rcCrop;
};
