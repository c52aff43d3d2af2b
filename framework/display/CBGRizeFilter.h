// Converts grey or RGB images of 8 or 16 bits per component into 8-bit BGR,
// the byte order of device-independent bitmaps, and describes each output
// tile with a bitmap header so that a host can draw tiles directly. Size,
// resolution, orientation and palette are the source's.
#pragma once
#include "framework/CPlavexFilterBase.h"

class ZR_EXPORT CBGRizeFilter : public CPlavexFilterBase {
 public:
  enum { kFilterCode = PLAVEX_FOURCC('B', 'G', 'R', 'z') };

  explicit CBGRizeFilter(IPlavexManager* manager);

  long GetFilterCode() const override;
  const char* GetFilterDescription() const override;

 protected:
  // 8-bit BGR for grey and RGB sources of 8 or 16 bits; any other source
  // fails with "Bad source data color space".
  IPlavexError* GetFilteredColorSpace(const IPlavexDataSource** sources, long count,
                                      long* colorSpace) const override;
  // The output colour space stays BGR: nothing is sent downstream.
  IPlavexError* FilterColorSpace(const IPlavexDataSource* source,
                                 IPlavexDataDestination::ChangeColorSpace* change) override;
  IPlavexError* ProcessTile(IPlavexTile* tile, CProcessInfo* info) override;
};
