// Turns a buffer delivered by the library (layout by its output description)
// into a PNG file: grey and RGB as they are, CMYK converted to RGB.
#pragma once
#include <cstdint>
#include <string>

#include "examples/HostBlocks.h"

namespace zrview {

class ImageWriter {
 public:
  // pixels: info.height rows of info.width x info.PixelBytes() bytes.
  static bool WritePng(const std::string& path, const uint8_t* pixels, const OutputInfo& info,
                       std::string* error);
};

}  // namespace zrview
