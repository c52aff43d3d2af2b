// Writes grey and RGB PNG files, 8 or 16 bits per sample, from packed rows.
#pragma once
#include <cstdint>
#include <string>

namespace zrview {

class PngWriter {
 public:
  // pixels: height rows of width x channels samples, packed; 16-bit samples
  // are in host byte order. channels 1 (grey) or 3 (RGB); bits 8 or 16.
  // Returns false with a message in *error when the file is not written.
  static bool Write(const std::string& path, const uint8_t* pixels, uint32_t width,
                    uint32_t height, int channels, int bits, std::string* error);
};

}  // namespace zrview
