// Fixtures for the session's output tests: JPEG segments that carry an
// Exif orientation or an ICC profile, profile files, and reference images
// oriented the way the flip-and-rotate filter does it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sessionfix {

// An APP1 "Exif" segment whose IFD0 holds the Orientation tag (1 to 8).
std::vector<uint8_t> ExifOrientationSegment(int orientation);
// APP2 "ICC_PROFILE" segments carrying profile (chunks of at most 65519
// bytes, numbered from 1).
std::vector<uint8_t> IccSegments(const std::vector<uint8_t>& profile);
// The whole file, or empty.
std::vector<uint8_t> ReadFile(const std::string& path);

struct Picture {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;  // rows without padding
};
// picture mirrored left to right when flip is set, then rotated clockwise
// by angle (0, 90, 180 or 270).
Picture Orient(const Picture& picture, bool flip, int angle);
// The rectangle (left, top, right, bottom) of picture.
Picture Crop(const Picture& picture, int left, int top, int right, int bottom);

// Largest absolute sample difference and mean absolute difference of two
// pictures of the same size (-1 when the sizes differ).
int MaxDiff(const Picture& a, const Picture& b);
double MeanDiff(const Picture& a, const Picture& b);

}  // namespace sessionfix
