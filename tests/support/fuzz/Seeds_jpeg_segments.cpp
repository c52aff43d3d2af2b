// Seeds of the JPEG segment readers: every layout and coding, and files
// carrying each metadata segment the reader knows.
#include "support/fuzz/FuzzSeedParts.h"
#include "support/jpeg/JpegFixture.h"
#include "support/rewrite/RewriteFixtures.h"

namespace zrfuzz {

// Starts from the plain layout and coding variants, then appends small files that each put one
// segment, or a few together, right after the SOI marker. Most build on one 32x16 4:2:0 image,
// kept both with its APP0 segment and without it.
SeedList Seeds_jpeg_segments() {
  SeedList out = JpegVariants();
  const Bytes base = SmallJpeg("420", 32, 16);
  const Bytes bare = jpegfix::StripApp0(base);
  const Bytes thumb = SmallJpeg("420", 16, 16, false, 0, false);
  const Bytes profile = IccProfiles().front();
  // The structure is little-endian but its maker note big-endian, so the note's values come out
  // wrong if read in the outer byte order.
  const Bytes exif = jpegfix::Segment(0xFFE1, ExifPayload(ExifStructure(false, MakerNoteFull(true), thumb)));
  const Bytes exifBig = jpegfix::Segment(0xFFE1, ExifPayload(ExifStructure(true, MakerNotePlain(true), thumb)));
  const Bytes exifCompact = jpegfix::Segment(0xFFE1, ExifPayload(ExifStructure(false, MakerNoteCompact(), {})));
  out.push_back(jpegfix::InsertAfterSoi(bare, exif));
  out.push_back(jpegfix::InsertAfterSoi(bare, exifBig));
  out.push_back(jpegfix::InsertAfterSoi(base, exifCompact, true));
  out.push_back(jpegfix::InsertAfterSoi(base, IccSegments(profile, 1), true));
  // The same profile as above split over three segments, so it has to be joined again before
  // parsing.
  out.push_back(jpegfix::InsertAfterSoi(base, IccSegments(profile, 3), true));
  out.push_back(jpegfix::InsertAfterSoi(base, PhotoshopSegment(false), true));
  out.push_back(jpegfix::InsertAfterSoi(bare, PhotoshopSegment(true)));
  const Bytes phone = jpegfix::Segment(0xFFE1, ExifPayload(rewritetest::PhoneGpsExif(false)));
  out.push_back(jpegfix::InsertAfterSoi(base, Join({rewritetest::PhotoshopEmptyIptcSegment(), phone}), true));
  out.push_back(jpegfix::InsertAfterSoi(bare, JfifThumbnailSegment()));
  // JFIF extension codes for a thumbnail stored as JPEG, with a palette, and as RGB.
  for (uint8_t code : {0x10, 0x11, 0x13}) out.push_back(jpegfix::InsertAfterSoi(bare, JfxxSegment(code)));
  out.push_back(jpegfix::InsertAfterSoi(base, Join({ImageInfoSegment(), CommentSegment("a comment")}), true));
  // XMP shares the APP1 marker with Exif; only the leading text tells them apart.
  const Bytes xmp = jpegfix::Segment(0xFFE1, jpegfix::Bytes("http://ns.adobe.com/xap/1.0/"));
  out.push_back(jpegfix::InsertAfterSoi(
      SmallJpeg("420", 32, 16, true),
      Join({exif, IccSegments(profile, 2), PhotoshopSegment(false), xmp, CommentSegment("progressive")})));
  return out;
}

}  // namespace zrfuzz
