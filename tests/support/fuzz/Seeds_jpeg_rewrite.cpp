// Seeds of the JPEG rewrite target: files with every metadata segment the
// rewrite regenerates, one whose Photoshop block lies about a size, camera
// files with a maker note in each layout, two Exif APP1 segments, and a
// phone's file with an empty IPTC resource and GPS values written as text.
#include <cstdint>
#include <vector>

#include "support/jpeg/JpegFixture.h"
#include "support/rewrite/RewriteFixtures.h"

namespace zrfuzz {

std::vector<std::vector<uint8_t>> Seeds_jpeg_rewrite() {
  using namespace rewritetest;
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(ThumbnailJpeg(48, 32));
  std::vector<uint8_t> liar = PhotoshopResource(0x03F3, std::vector<uint8_t>(8, 1));
  liar[11] = 0xF0;
  const std::vector<uint8_t> base = jpegfix::Encode(jpegfix::Layout("420", 32, 16));
  seeds.push_back(InsertBefore(base, 0xDB, PhotoshopSegment({PhotoshopResource(0x0404, SmallIptc()), liar})));
  std::vector<uint8_t> icc = jpegfix::Bytes("ICC_PROFILE");
  icc.push_back(1);
  icc.push_back(1);
  icc.resize(icc.size() + 128, 0x20);
  seeds.push_back(InsertBefore(base, 0xDB, jpegfix::Segment(0xFFE2, icc)));
  seeds.push_back(InsertBefore(InsertBefore(base, 0xDB, PhotoshopEmptyIptcSegment()), 0xDB,
                               ExifSegment(PhoneGpsExif(true))));
  const NoteLayout layouts[] = {NoteLayout::kPlain, NoteLayout::kOwnHeader, NoteLayout::kUnknownVersion,
                                NoteLayout::kCompact, NoteLayout::kImplausible};
  for (NoteLayout layout : layouts) {
    std::vector<uint8_t> camera = InsertBefore(base, 0xDB, ExifSegment(CameraExif(layout, layout == NoteLayout::kPlain)));
    seeds.push_back(InsertBefore(camera, 0xDB, ImageInfoSegments(std::vector<uint8_t>(40, 3), 24)));
  }
  const std::vector<uint8_t> other = ExifSegment(CameraExif(NoteLayout::kOwnHeader, true, "Other"));
  seeds.push_back(InsertBefore(seeds.back(), 0xDB, other));
  return seeds;
}

}  // namespace zrfuzz
