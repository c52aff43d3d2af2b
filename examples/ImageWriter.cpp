/*
 * Writes a delivered buffer as PNG: grey and RGB pixels go straight to PngWriter, while
 * four-channel pixels are first reduced to a packed RGB copy, row by row. Samples must be 1 or 2
 * bytes wide; zero and oversized dimensions are left for PngWriter to refuse. A failure comes back
 * as false with a message in *error.
 */
#include "examples/ImageWriter.h"

#include <vector>

#include "examples/PngWriter.h"

namespace zrview {
namespace {

// Naive CMYK to RGB, one row at a time: each colour is (1 - ink) x (1 - black).
template <typename T>
void CmykRowToRgb(const T* src, T* dst, uint32_t width, uint32_t max) {
  for (uint32_t x = 0; x < width; ++x, src += 4, dst += 3) {
    // The products fit 32 bits even for 16-bit samples, as 65535 * 65535 is 4294836225, just below
    // 2^32. At 8 bits, ink 55 with black 155 gives 200 * 100 / 255 = 78.
    const uint32_t k = max - src[3];
    dst[0] = static_cast<T>((max - src[0]) * k / max);
    dst[1] = static_cast<T>((max - src[1]) * k / max);
    dst[2] = static_cast<T>((max - src[2]) * k / max);
  }
}

}  // namespace

bool ImageWriter::WritePng(const std::string& path, const uint8_t* pixels, const OutputInfo& info,
                           std::string* error) {
  if (info.bytesPerSample != 1 && info.bytesPerSample != 2) {
    *error = "unsupported bytes per sample " + std::to_string(info.bytesPerSample);
    return false;
  }
  const int bits = static_cast<int>(info.bytesPerSample * 8);
  const uint32_t channels = info.Channels();
  if (channels != 4) {
    return PngWriter::Write(path, pixels, info.width, info.height, static_cast<int>(channels), bits,
                            error);
  }
  const size_t inRow = size_t(info.width) * 4 * info.bytesPerSample;
  const size_t outRow = size_t(info.width) * 3 * info.bytesPerSample;
  std::vector<uint8_t> rgb(outRow * info.height);
  for (uint32_t y = 0; y < info.height; ++y) {
    const uint8_t* src = pixels + y * inRow;
    uint8_t* dst = rgb.data() + y * outRow;
    if (bits == 8) {
      CmykRowToRgb<uint8_t>(src, dst, info.width, 255);
    } else {
      CmykRowToRgb<uint16_t>(reinterpret_cast<const uint16_t*>(src), reinterpret_cast<uint16_t*>(dst),
                             info.width, 65535);
    }
  }
  return PngWriter::Write(path, rgb.data(), info.width, info.height, 3, bits, error);
}

}  // namespace zrview
