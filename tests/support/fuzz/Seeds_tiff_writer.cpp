// Seeds of the TIFF writer target: plain TIFF files in both byte orders and
// a raw file with a preview and two mosaics.
#include <cstdint>
#include <vector>

#include "support/jpeg/JpegFixture.h"
#include "support/rewrite/RewriteFixtures.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_tiff_writer() {
  using namespace rewritetest;
  return {PlainTiff(false, 12, 8, 3), PlainTiff(true, 9, 7, 1),
          RawTiff(false, jpegfix::Encode(jpegfix::Layout("420", 16, 16)))};
}

}  // namespace zrfuzz
