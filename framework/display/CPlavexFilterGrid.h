// Shows its first source as 8-bit RGB with a grid of lines over it, to judge
// composition or print size on screen. The interval is given in a physical
// unit for an assumed image (size and resolution, such as the print it is
// meant for) and scaled to the pixels of the actual source. The centre lines
// are solid, the others dashed, and each interval is divided by dotted
// lines.
#pragma once
#include "framework/CPlavexFilterBase.h"

class ZR_EXPORT CPlavexFilterGrid : public CPlavexFilterBase {
 public:
  enum { kUnitPixels = 0, kUnitInches = 1, kUnitCentimetres = 2, kUnitMillimetres = 3, kUnitPicas = 4, kUnitPoints = 5 };

  explicit CPlavexFilterGrid(IPlavexManager* manager);
  ~CPlavexFilterGrid() override;

  IPlavexError* SetGridColor(unsigned char red, unsigned char green, unsigned char blue, bool notify);
  IPlavexError* GetGridColor(unsigned char* red, unsigned char* green, unsigned char* blue) const;
  // unit: one of the units above, any other value counts as inches;
  // subdivisions: the most parts an interval is divided into.
  IPlavexError* SetGridInterval(double interval, long unit, long subdivisions, bool notify);
  IPlavexError* GetGridInterval(double* interval, long* unit, long* subdivisions) const;
  // The image the interval refers to. While its width, its resolution or
  // the interval gives no finite positive step, no lines are drawn.
  IPlavexError* SetAssumedImageSize(long width, long height, double resolution, bool notify);
  IPlavexError* GetAssumedImageSize(long* width, long* height, double* resolution) const;

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

 protected:
  double GetGridIntervalInPixels(double resolution) const;

  IPlavexError* GetFilteredColorSpace(const IPlavexDataSource** sources, long count,
                                      long* colorSpace) const override;
  IPlavexError* FilterColorSpace(const IPlavexDataSource* source,
                                 IPlavexDataDestination::ChangeColorSpace* change) override;
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;

 private:
  IPlavexError* Changed(bool notify);
  // Draws the lines of one axis into the locked tile over area. size is the
  // source's extent on that axis; vertical lines when columns is true.
  void DrawLines(BYTE* data, long rowBytes, const PlavexRect& tileRect, const PlavexRect& area, long size,
                 double step, long subdivisions, bool columns) const;

  unsigned char m_nRed;
  unsigned char m_nGreen;
  unsigned char m_nBlue;
  double m_dInterval;
  long m_nUnit;
  long m_nSubdivisions;
  long m_nAssumedWidth;
  long m_nAssumedHeight;
  double m_dAssumedResolution;
};
