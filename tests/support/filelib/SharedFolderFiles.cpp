/*
 * Builds JPEG and raw files in memory by passing sizes, profile bytes and curve points to the
 * shared fixture helpers. Nothing is written to disk here.
 */
#include "support/filelib/SharedFolderFiles.h"

#include "support/develop/DevelopFiles.h"
#include "support/jpeg/JpegFixture.h"
#include "support/raw/RawFileBuilder.h"
#include "support/session/SessionFixture.h"

namespace zrtest {

const char kWideGamutProfile[] = "/usr/share/color/icc/colord/WideGamutRGB.icc";
const char kProPhotoProfile[] = "/usr/share/color/icc/colord/ProPhotoRGB.icc";

std::vector<uint8_t> JpegWithProfile(const std::vector<uint8_t>& icc, int width, int height) {
  // The image is encoded first, and the profile's segments then go in behind the SOI marker.
  return jpegfix::InsertAfterSoi(
      jpegfix::Encode(jpegfix::Layout("444", width, height), jpegfix::MakePixels(width, height, 3)),
      sessionfix::IccSegments(icc), true);
}

std::vector<uint8_t> RawWithOwnCurve(uint32_t gammaHundredths, const std::vector<std::pair<uint8_t, uint8_t>>& points,
                                     uint32_t width, uint32_t height) {
  rawtest::RawFileSpec spec = devtest::RawSpec("ZERIN R7S", width, height);
  spec.tone = "CS";
  // The gamma is in hundredths, so 220 means 2.20.
  spec.customCurve = rawtest::CustomCurveRecord(gammaHundredths, points);
  return rawtest::BuildRawFile(spec);
}

}  // namespace zrtest
