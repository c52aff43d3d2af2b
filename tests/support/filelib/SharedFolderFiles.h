// Files whose colours depend on a profile the library writes into the
// profile folder for them: JPEGs with an embedded profile, converted
// through a copy of it, and camera raw files with the camera's own tone
// curve, developed through a camera profile made of that curve.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zrtest {

// Two wide-gamut RGB profiles that differ, as Debian's colord-data installs
// them.
extern const char kWideGamutProfile[];
extern const char kProPhotoProfile[];

// A 4:4:4 JPEG of width x height carrying the ICC profile.
std::vector<uint8_t> JpegWithProfile(const std::vector<uint8_t>& icc, int width, int height);

// A camera-body raw file whose maker note asks for the camera's own tone
// curve and holds it: gamma in hundredths and the curve's points.
std::vector<uint8_t> RawWithOwnCurve(uint32_t gammaHundredths, const std::vector<std::pair<uint8_t, uint8_t>>& points,
                                     uint32_t width, uint32_t height);

}  // namespace zrtest
