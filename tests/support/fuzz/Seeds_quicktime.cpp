// Seeds of the QuickTime reader: movies with small preview and frame JPEGs,
// with and without an "iods" atom, and a black-and-white one.
#include <cstdint>
#include <vector>

#include "support/formats/QuickTimeFixture.h"
#include "support/jpeg/JpegFixture.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_quicktime() {
  std::vector<std::vector<uint8_t>> out;
  for (int variant = 0; variant < 3; ++variant) {
    qtfix::Options o;
    o.preview = jpegfix::Encode(jpegfix::Layout("420", 16, 16));
    o.previewWidth = 16;
    o.previewHeight = 16;
    o.frame = jpegfix::Encode(jpegfix::Layout(variant == 2 ? "grey" : "422", 32, 16));
    o.width = 32;
    o.height = 16;
    o.iods = variant != 1;
    if (variant == 2) o.shooting.adjustment = 6;
    out.push_back(qtfix::Write(o).bytes);
  }
  return out;
}

}  // namespace zrfuzz
