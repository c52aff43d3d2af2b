// Seeds of the TIFF writer target: plain TIFF files in both byte orders, a
// raw file with a preview and two mosaics, and camera TIFF files with a
// maker note in each layout.
#include <cstdint>
#include <vector>

#include "support/jpeg/JpegFixture.h"
#include "support/rewrite/RewriteFixtures.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_tiff_writer() {
  using namespace rewritetest;
  std::vector<std::vector<uint8_t>> seeds = {PlainTiff(false, 12, 8, 3), PlainTiff(true, 9, 7, 1),
                                             RawTiff(false, jpegfix::Encode(jpegfix::Layout("420", 16, 16)))};
  for (NoteLayout layout : {NoteLayout::kPlain, NoteLayout::kOwnHeader, NoteLayout::kUnknownVersion,
                            NoteLayout::kCompact, NoteLayout::kImplausible}) {
    seeds.push_back(CameraExif(layout, layout == NoteLayout::kOwnHeader, "Zerin", true));
  }
  return seeds;
}

}  // namespace zrfuzz
