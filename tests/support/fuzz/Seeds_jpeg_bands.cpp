// Seeds of fuzz_jpeg_bands: baseline files of every sampling layout, with
// and without restart markers, small and cut by their MCUs, each with a
// control byte for both roads and a few scales.
#include <cstdint>
#include <string>
#include <vector>

#include "support/jpeg/JpegFixture.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_jpeg_bands() {
  std::vector<std::vector<uint8_t>> seeds;
  const char* layouts[] = {"grey", "444", "422", "420", "440", "221212"};
  uint8_t control = 0;
  for (const char* layout : layouts) {
    for (int restart : {0, 1}) {
      jpegfix::EncodeOptions o = jpegfix::Layout(layout, 61, 45);
      o.restartRows = restart;
      std::vector<uint8_t> jpeg = jpegfix::Encode(o);
      if (jpeg.empty()) continue;
      // Band order bytes, then the control byte (scale, forms, road).
      for (uint8_t b : {3, 1, 2, 0}) jpeg.push_back(b);
      jpeg.push_back(control);
      control = static_cast<uint8_t>(control + 5);
      seeds.push_back(jpeg);
    }
  }
  // RGB taken as is (first component 72).
  jpegfix::EncodeOptions rgb = jpegfix::Layout("444", 40, 24);
  rgb.componentIds[0] = 72;
  std::vector<uint8_t> jpeg = jpegfix::Encode(rgb);
  if (!jpeg.empty()) {
    jpeg.push_back(0);
    seeds.push_back(jpeg);
  }
  return seeds;
}

}  // namespace zrfuzz
