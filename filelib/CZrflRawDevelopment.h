// How a session configures a De-Bayer filter from the file's metadata when
// it develops a camera body's mosaic itself: the sensor crop of the camera
// model, the white-balance scaling of the red and blue sites, the
// colour-filter-array pattern and, for the high-quality filter, the tuning
// values for the sensitivity the picture was taken at.
#pragma once
#include <cstdint>

#include "filelib/ZrflSessionView.h"

class CDeBayerBase;
class IPlavexDataSource;
class IZrImageInfo;

class CZrflRawDevelopment {
 public:
  // The sensitivity key of the picture from maker-note key 0x80002: the ISO
  // value, -1 for HI-1 and -2 for HI-2 (twice and four times the model's
  // base of 1600, or 800 for model 259), 0 when unreadable or another HI
  // value.
  static int32_t GetIsoForDeBayer(const IZrImageInfo* store, uint32_t cameraModel);
  // Configures filter for the decoded mosaic (the session's head image) from
  // the view's metadata store, camera model and white balance; with colour
  // tables also the white-balance scaling. 0 when refused: the mosaic's
  // colour space or size cannot be read, or a setting or table cannot be
  // set. A source that is no camera-body mosaic disables the filter (1).
  static uint32_t Setup(const ZrflSessionView& view, const IPlavexDataSource* mosaic, CDeBayerBase* filter,
                        bool withColourTables);
};
