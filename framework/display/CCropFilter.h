// Crop filter: shows a rectangle of its first source, moved so that the
// rectangle's top-left corner becomes (0, 0). Colour space, resolution,
// orientation and palette are the source's. Output pixels whose source pixel
// lies outside the source are zero.
#pragma once
#include "framework/CPlavexFilterBase.h"

class ZR_EXPORT CCropFilter : public CPlavexFilterBase {
 public:
  enum { kFilterCode = PLAVEX_FOURCC('C', 'r', 'o', 'p') };

  explicit CCropFilter(IPlavexManager* manager);

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

  // The crop rectangle in source pixels (right and bottom exclusive); all
  // zero means the whole source. A rectangle whose right lies left of its
  // left, or whose bottom lies above its top, is refused (code 1014).
  IPlavexError* SetCrop(const PlavexRect& rect, bool notify);
  const PlavexRect& GetCrop() const { return m_rcCrop; }

  IPlavexError* FilterPoint(double* x, double* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterPoint(long* x, long* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* FilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterPoint(double* x, double* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterPoint(long* x, long* y, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterRect(PlavexDblRect* rect, const IPlavexDataSource** sources, long count) const override;
  IPlavexError* DefilterRect(PlavexRect* rect, const IPlavexDataSource** sources, long count) const override;

  // Like the base's, but the pass itself validates the tile.
  IPlavexError* GenerateTile(IPlavexTile* tile, const IPlavexDataSource** sources, long count) override;

 protected:
  IPlavexError* GetFilteredSize(const IPlavexDataSource** sources, long count, long* width,
                                long* height) const override;
  IPlavexError* FilterSize(const IPlavexDataSource* source, IPlavexDataDestination::ChangeSize* change) override;
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  bool Maps() const { return m_bEnabled && !m_bPassThrough; }

  PlavexRect m_rcCrop;
};
