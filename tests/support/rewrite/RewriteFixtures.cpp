/*
 * Builds the JPEG and TIFF inputs for the rewriting tests, byte by byte, with metadata in known
 * places. The small helpers produce single JPEG segments or Photoshop resources, which
 * InsertBefore splices into an encoded JPEG. The larger ones fill a TiffBuilder with directories
 * and blobs: CameraExif embeds a note from CameraMakerNote, and ThumbnailJpeg combines Exif,
 * Photoshop and JFXX data in one image. Results are plain byte vectors, and the same arguments
 * describe the same structure, so a test can search its output for the values written here.
 */
#include "support/rewrite/RewriteFixtures.h"

#include <algorithm>

#include "support/jpeg/JpegFixture.h"
#include "support/tiff/TiffBuilder.h"

namespace rewritetest {

// The JPEG with bytes inserted just before the first segment of marker m.
std::vector<uint8_t> InsertBefore(const std::vector<uint8_t>& jpeg, uint8_t m, const std::vector<uint8_t>& bytes) {
  long at = jpegfix::FindMarker(jpeg, m);
  // Without such a marker the bytes go right behind the two-byte start-of-image marker.
  if (at < 0) at = 2;
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + at);
  out.insert(out.end(), bytes.begin(), bytes.end());
  out.insert(out.end(), jpeg.begin() + at, jpeg.end());
  return out;
}

std::vector<uint8_t> PhotoshopResource(uint16_t id, const std::vector<uint8_t>& data, const std::string& name) {
  std::vector<uint8_t> r = {'8', 'B', 'I', 'M', static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
  // The name is a length byte followed by its characters, so it can have at most 255 of them.
  r.push_back(static_cast<uint8_t>(name.size()));
  r.insert(r.end(), name.begin(), name.end());
  // Length byte and name together must take an even number of bytes: an empty name becomes two
  // zero bytes, and a three-letter name needs no padding.
  if ((name.size() & 1) == 0) r.push_back(0);
  // The size field excludes the padding. The 15 bytes of SmallIptc are announced as 15 but occupy
  // 16, and a reader has to skip the extra byte to find the next resource.
  jpegfix::PutU32(&r, static_cast<uint32_t>(data.size()));
  r.insert(r.end(), data.begin(), data.end());
  if (data.size() & 1) r.push_back(0);
  return r;
}

std::vector<uint8_t> PhotoshopSegment(const std::vector<std::vector<uint8_t>>& resources) {
  std::vector<uint8_t> payload = jpegfix::Bytes("Photoshop 3.0");
  for (const auto& r : resources) payload.insert(payload.end(), r.begin(), r.end());
  // A JPEG segment's length field has 16 bits and counts itself, so the resources and the
  // signature must stay within 65533 bytes.
  return jpegfix::Segment(0xFFED, payload);
}

std::vector<uint8_t> PhotoshopEmptyIptcSegment() {
  // The 0x0404 resource is present but has size 0, so it consists of its 12 header bytes alone. It
  // follows a resource that does carry data.
  return PhotoshopSegment({PhotoshopResource(0x0425, std::vector<uint8_t>(16, 0x5A)), PhotoshopResource(0x0404, {})});
}

const std::vector<uint8_t>& SmallIptc() {
  // The length is odd on purpose of nothing but its content, yet it makes PhotoshopResource add
  // its padding byte.
  static const std::vector<uint8_t> kIptc = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04, 0x1C, 0x02, 0x19, 0x00, 0x03, 'o', 'n', 'e'};
  return kIptc;
}

std::vector<uint8_t> ExifSegment(const std::vector<uint8_t>& tiff) {
  // Offsets inside the TIFF count from its own first byte, which lies six bytes into this payload.
  std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  return jpegfix::Segment(0xFFE1, payload);
}

std::vector<uint8_t> ImageInfoSegments(const std::vector<uint8_t>& data, size_t split) {
  std::vector<uint8_t> out;
  size_t done = 0;
  // Runs at least once, so empty data still gives one segment. Data of 250 bytes with split 100
  // gives segments 1, 2 and 3 with 100, 100 and 50 bytes. For data that is not empty, split must
  // be above 0 or the loop makes no progress, and large enough that the one-byte number does not
  // wrap.
  for (uint8_t number = 1; number == 1 || done < data.size(); ++number) {
    std::vector<uint8_t> payload = jpegfix::Bytes("Zerin Image Info");
    payload.push_back(1);
    payload.push_back(number);
    if (number == 1) {
      // The total size and the header bytes appear in the first segment; later ones go straight
      // from their number to the data.
      jpegfix::PutU32(&payload, static_cast<uint32_t>(data.size()));
      // First word, five bytes, second and third word.
      static const uint8_t kHeader[11] = {0x12, 0x34, 'a', 'b', 'c', 'd', 'e', 0x56, 0x78, 0x9A, 0xBC};
      payload.insert(payload.end(), kHeader, kHeader + 11);
    }
    const size_t n = std::min(split, data.size() - done);
    payload.insert(payload.end(), data.begin() + done, data.begin() + done + n);
    done += n;
    const std::vector<uint8_t> s = jpegfix::Segment(0xFFEA, payload);
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

// Builds one camera note in the requested layout. The compact and implausible layouts return early
// with hand-written headers; the others share one directory and differ in what stands before it.
std::vector<uint8_t> CameraMakerNote(NoteLayout layout, bool big) {
  tifftest::TiffBuilder b(big);
  int d = b.AddIfd();
  if (layout == NoteLayout::kCompact) {
    // Quality, colour mode, adjustment, white balance, lens adapter,
    // sensitivity and a ratio.
    for (uint16_t tag : {3, 4, 7}) b.Long(d, tag, {1});
    b.Long(d, 5, {0});
    b.Long(d, 11, {2});
    b.Short(d, 6, {0});
    b.Rational(d, 8, {{3, 2}});
    std::vector<uint8_t> block = {'Z', 'e', 'r', 'i', 'n', 0, 1, 0};
    // The directory begins at byte 8 of the block, right behind the header, and the builder is
    // given that position.
    const std::vector<uint8_t> dir = b.BuildDirectory(8);
    block.insert(block.end(), dir.begin(), dir.end());
    return block;
  }
  if (layout == NoteLayout::kImplausible) {
    // A header and a little-endian TIFF start, whatever big says. The directory at offset 8 claims
    // 0x1234 = 4660 entries, which would need 55920 bytes, while 40 bytes of filler follow.
    std::vector<uint8_t> block = {'Z', 'e', 'r', 'i', 'n', 0, 2, 0, 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 0x34, 0x12};
    for (int i = 0; i < 40; ++i) block.push_back(static_cast<uint8_t>(i * 13));
    return block;
  }
  // Quality and white-balance texts, a ratio, the focus mode, the
  // sensitivity pair and a tag the reader does not know.
  b.Short(d, 0x02, {0, 200});
  b.Ascii(d, 0x04, "FINE   ");
  b.Ascii(d, 0x05, "AUTO        ");
  b.Rational(d, 0x0A, {{5, 2}});
  b.Ascii(d, 0x0F, "DEFAULT");
  b.Short(d, 0x91, {1, 2, 3});
  // The plain layout is the bare directory without a header, hence position 0.
  if (layout == NoteLayout::kPlain) return b.BuildDirectory(0);
  std::vector<uint8_t> block = tifftest::MakerNoteWithHeader(b);
  // The header is otherwise intact and the directory behind it is unchanged; byte 6 is the one
  // that holds 2 in the implausible block.
  if (layout == NoteLayout::kUnknownVersion) block[6] = 3;
  return block;
}

std::vector<uint8_t> CameraExif(NoteLayout layout, bool big, const std::string& make, bool withStrip) {
  const std::vector<uint8_t> thumb = jpegfix::Encode(jpegfix::Layout("420", 32, 24));
  tifftest::TiffBuilder b(big);
  int ifd0 = b.AddIfd(), exif = b.AddIfd(), gps = b.AddIfd(), ifd1 = b.AddIfd();
  // With the strip, the first directory describes a complete 8 x 4 grey image, whose 32 bytes
  // match the byte count below. Without it, the directory holds metadata alone.
  if (withStrip) {
    const int strip = b.AddBlob(std::vector<uint8_t>(32, 0x80));
    b.Long(ifd0, 256, {8});
    b.Long(ifd0, 257, {4});
    b.Short(ifd0, 258, {8});
    b.Short(ifd0, 259, {1});
    b.Short(ifd0, 262, {1});
    b.BlobPointers(ifd0, 273, {strip});
    b.Short(ifd0, 277, {1});
    b.Long(ifd0, 278, {4});
    b.Long(ifd0, 279, {32});
  }
  b.Ascii(ifd0, 270, "a description");
  b.Ascii(ifd0, 271, make);
  b.Ascii(ifd0, 272, "ZERIN E1");
  b.Ascii(ifd0, 305, "software");
  b.Ascii(ifd0, 315, "artist");
  b.IfdPointer(ifd0, 34665, exif);
  b.IfdPointer(ifd0, 34853, gps);
  // Links the thumbnail's directory behind the first one; Exif readers look for the thumbnail
  // there.
  b.SetNext(ifd0, ifd1);
  b.Rational(exif, 33434, {{1, 250}});
  b.Rational(exif, 33437, {{28, 10}});
  b.Short(exif, 34855, {400});
  b.Ascii(exif, 36867, "2024:05:06 07:08:09");
  b.Short(exif, 41987, {1});
  // The note is built in the same byte order as the directories around it.
  b.Bytes(exif, 37500, tifftest::kUndefined, CameraMakerNote(layout, big));
  b.Bytes(gps, 0, tifftest::kByte, {2, 2, 0, 0});
  b.Ascii(gps, 1, "N");
  // Degrees, minutes and seconds as rationals: 35 degrees 30 minutes is 35.5 north, and the
  // longitude below is 139.25 east.
  b.Rational(gps, 2, {{35, 1}, {30, 1}, {0, 1}});
  b.Ascii(gps, 3, "E");
  b.Rational(gps, 4, {{139, 1}, {15, 1}, {0, 1}});
  b.Bytes(gps, 5, tifftest::kByte, {0});
  b.Rational(gps, 6, {{12, 1}});
  const int t = b.AddBlob(thumb);
  if (withStrip) {
    // A TIFF reader wants the thumbnail's geometry too.
    b.Long(ifd1, 256, {32});
    b.Long(ifd1, 257, {24});
    b.Short(ifd1, 258, {8, 8, 8});
    b.Short(ifd1, 262, {6});
    b.Short(ifd1, 277, {3});
  }
  b.Short(ifd1, 259, {6});
  b.BlobPointers(ifd1, 513, {t});
  // The length has to be the blob's exact size, since a reader cuts the JPEG out by offset and
  // length.
  b.Long(ifd1, 514, {static_cast<uint32_t>(thumb.size())});
  return b.Build();
}

// GPS data in forms the Exif standard does not provide for: coordinates and time are text where it
// has rationals, and the longitude reference is a word where it has a single letter.
std::vector<uint8_t> PhoneGpsExif(bool big) {
  tifftest::TiffBuilder b(big);
  const int ifd0 = b.AddIfd(), gps = b.AddIfd();
  b.Ascii(ifd0, 271, "Phone");
  b.IfdPointer(ifd0, 34853, gps);
  b.Bytes(gps, 0, tifftest::kByte, {2, 2, 0, 0});
  b.Ascii(gps, 1, "N");
  b.Ascii(gps, 2, "52,00000,50,00000,34,01180");
  b.Ascii(gps, 3, "east");
  b.Ascii(gps, 4, "13 degrees 24 minutes");
  // A zero denominator, so a reader that divides without checking fails on the altitude.
  b.Rational(gps, 6, {{35, 0}});
  b.Ascii(gps, 7, "12:34:56");
  b.Ascii(gps, 20, "52.5 13.25 0");
  b.Ascii(gps, 22, "13/1,24/1,105/10");
  b.Ascii(gps, 29, "2024:05:06");
  return b.Build();
}

// Puts the same 16 x 16 JPEG into three places of one image: a JFXX segment, the second Exif
// directory and a Photoshop resource. A rewriter that replaces thumbnails has to find each of
// them.
std::vector<uint8_t> ThumbnailJpeg(int width, int height) {
  const std::vector<uint8_t> small = jpegfix::Encode(jpegfix::Layout("420", 16, 16));
  std::vector<uint8_t> jfxx = {'J', 'F', 'X', 'X', 0, 0x10};
  jfxx.insert(jfxx.end(), small.begin(), small.end());
  tifftest::TiffBuilder exif(false);
  int ifd0 = exif.AddIfd();
  int sub = exif.AddIfd();
  int ifd1 = exif.AddIfd();
  exif.Ascii(ifd0, 271, "Maker");
  exif.IfdPointer(ifd0, 34665, sub);
  exif.Short(sub, 34855, {200});
  exif.SetNext(ifd0, ifd1);
  int t = exif.AddBlob(small);
  exif.Short(ifd1, 259, {6});
  exif.BlobPointers(ifd1, 513, {t});
  exif.Long(ifd1, 514, {static_cast<uint32_t>(small.size())});
  // The thumbnail resource has a 28-byte header in front of the JPEG data; here its fields are
  // zero.
  std::vector<uint8_t> thumbData(28, 0);
  thumbData.insert(thumbData.end(), small.begin(), small.end());
  std::vector<uint8_t> jpeg = jpegfix::Encode(jpegfix::Layout("420", width, height));
  // Each call inserts directly before the quantisation table, so the segments end up in the order
  // of the calls: JFXX, Exif, Photoshop.
  jpeg = InsertBefore(jpeg, 0xDB, jpegfix::Segment(0xFFE0, jfxx));
  jpeg = InsertBefore(jpeg, 0xDB, ExifSegment(exif.Build()));
  jpeg = InsertBefore(jpeg, 0xDB, PhotoshopSegment({PhotoshopResource(0x040C, thumbData), PhotoshopResource(0x0404, SmallIptc())}));
  return jpeg;
}

// A one-strip image of w x h with spp samples (1 grey, 3 RGB).
std::vector<uint8_t> PlainTiff(bool big, int w, int h, int spp) {
  tifftest::TiffBuilder b(big);
  int d = b.AddIfd();
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * spp);
  // Multiples of 7 alone would repeat every 256 bytes; the slow second term shifts the pattern, so
  // misplaced data shows up.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 97);
  int blob = b.AddBlob(pixels);
  b.Long(d, 256, {static_cast<uint32_t>(w)});
  b.Long(d, 257, {static_cast<uint32_t>(h)});
  // BitsPerSample needs one value per sample, so spp is expected to be 1 or 3.
  if (spp == 3) {
    b.Short(d, 258, {8, 8, 8});
  } else {
    b.Short(d, 258, {8});
  }
  b.Short(d, 259, {1});
  b.Short(d, 262, {static_cast<uint16_t>(spp == 3 ? 2 : 1)});
  b.BlobPointers(d, 273, {blob});
  b.Short(d, 277, {static_cast<uint16_t>(spp)});
  b.Long(d, 278, {static_cast<uint32_t>(h)});
  b.Long(d, 279, {static_cast<uint32_t>(pixels.size())});
  b.Ascii(d, 271, "Zerin");
  b.Ascii(d, 305, "builder");
  return b.Build();
}

// A raw file: thumbnail in IFD0, a maker note with a preview directory, and
// two complementary mosaics in the sub-directories (the main image in the
// second).
std::vector<uint8_t> RawTiff(bool big, const std::vector<uint8_t>& preview) {
  tifftest::TiffBuilder b(big);
  int ifd0 = b.AddIfd();
  int exif = b.AddIfd();
  int sub1 = b.AddIfd();
  int sub2 = b.AddIfd();
  std::vector<uint8_t> thumb(8 * 6 * 3, 0x40);
  int t = b.AddBlob(thumb);
  b.Long(ifd0, 256, {8});
  b.Long(ifd0, 257, {6});
  b.Short(ifd0, 258, {8, 8, 8});
  b.Short(ifd0, 259, {1});
  b.Short(ifd0, 262, {2});
  b.BlobPointers(ifd0, 273, {t});
  b.Short(ifd0, 277, {3});
  b.Long(ifd0, 278, {6});
  b.Long(ifd0, 279, {static_cast<uint32_t>(thumb.size())});
  b.Ascii(ifd0, 271, "Zerin");
  b.Ascii(ifd0, 272, "ZERIN R7");
  b.IfdPointer(ifd0, 34665, exif);
  b.IfdPointers(ifd0, 330, {sub1, sub2});
  // The preview belongs to the note's own builder, so its offsets are resolved within the note and
  // not within the outer file.
  tifftest::TiffBuilder note(big);
  int nd = note.AddIfd();
  int pv = note.AddIfd();
  note.Short(nd, 0x93, {2});
  note.IfdPointer(nd, 0x11, pv);
  int pb = note.AddBlob(preview);
  note.Short(pv, 259, {6});
  note.BlobPointers(pv, 513, {pb});
  note.Long(pv, 514, {static_cast<uint32_t>(preview.size())});
  b.Bytes(exif, 37500, tifftest::kUndefined, tifftest::MakerNoteWithHeader(note));
  // The last four bytes are the pattern's cells. They differ from the sub-directories' patterns in
  // the first cell, 0 against 5, which shows which of the two a reader used.
  b.Bytes(exif, 41730, tifftest::kUndefined, {0, 2, 0, 2, 0, 1, 1, 2});
  // 16 x 12 samples of two bytes, stored as one strip of 384 bytes with a constant value.
  std::vector<uint8_t> second(16 * 12 * 2, 0x22);
  int g = b.AddBlob(second);
  b.Long(sub1, 256, {16});
  b.Long(sub1, 257, {12});
  b.Short(sub1, 258, {16});
  b.Short(sub1, 259, {1});
  b.Short(sub1, 262, {32803});
  b.BlobPointers(sub1, 273, {g});
  b.Long(sub1, 279, {static_cast<uint32_t>(second.size())});
  b.Bytes(sub1, 33422, tifftest::kByte, {5, 1, 1, 2});
  std::vector<uint8_t> mosaic(64 * 4 * 2);
  for (size_t i = 0; i < mosaic.size(); ++i) mosaic[i] = static_cast<uint8_t>(i * 31);
  // The mosaic's 512 bytes are split into two strips of 256, which is two rows of 64 two-byte
  // samples each. Pointers and byte counts below must keep the same order.
  int r1 = b.AddBlob(std::vector<uint8_t>(mosaic.begin(), mosaic.begin() + 256));
  int r2 = b.AddBlob(std::vector<uint8_t>(mosaic.begin() + 256, mosaic.end()));
  b.Long(sub2, 256, {64});
  b.Long(sub2, 257, {4});
  b.Short(sub2, 258, {16});
  b.Short(sub2, 259, {34713});
  b.Short(sub2, 262, {32803});
  b.Short(sub2, 277, {1});
  b.BlobPointers(sub2, 273, {r1, r2});
  b.Long(sub2, 279, {256, 256});
  b.Bytes(sub2, 33422, tifftest::kByte, {5, 1, 1, 2});
  return b.Build();
}

}  // namespace rewritetest
