/*
 * Makes the seed inputs for fuzzing: JPEGs, Exif and TIFF structures, maker notes, JPEG segments,
 * ICC profiles and settings records. The functions build on each other: SmallJpeg supplies
 * thumbnails and previews, and maker notes go into Exif and TIFF directories as opaque bytes.
 * Directories are filled through a TiffBuilder, which is given tags, links and blobs first and
 * lays them out in the final build call. The segment functions wrap their payload with
 * jpegfix::Segment under a fixed marker. No randomness or clock is used here, so repeated runs ask
 * for the same seeds.
 */
#include "support/fuzz/FuzzSeedParts.h"

#include "support/filelib/IptcBuilder.h"
#include "support/develop/AllRecords.h"
#include "support/icc/IccProfileBuilder.h"
#include "support/jpeg/JpegFixture.h"
#include "support/sample/MakeSample.h"
#include "support/tiff/TiffBuilder.h"

namespace zrfuzz {

using devtest::Development;

using tifftest::TiffBuilder;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes SmallJpeg(const std::string& layout, int width, int height, bool progressive, int restartInterval,
                bool jfif) {
  jpegfix::EncodeOptions o = jpegfix::Layout(layout, width, height);
  o.progressive = progressive;
  o.restartInterval = restartInterval;
  o.jfif = jfif;
  o.quality = 75;
  return jpegfix::Encode(o, jpegfix::MakePixels(width, height, o.components));
}

SeedList JpegVariants() {
  SeedList out;
  // 40 x 24 is not a multiple of 16, so 4:2:0 leaves partly filled blocks at the right and bottom
  // edges.
  for (const char* layout : {"grey", "444", "422", "420", "440", "221212"}) out.push_back(SmallJpeg(layout, 40, 24));
  // 33 x 17 goes just one pixel past a 16-pixel block boundary in both directions.
  out.push_back(SmallJpeg("420", 33, 17, true));
  out.push_back(SmallJpeg("grey", 24, 16, true));
  jpegfix::EncodeOptions dc = jpegfix::Layout("444", 24, 16);
  dc.progressive = true;
  dc.separateDcScans = true;
  out.push_back(jpegfix::Encode(dc));
  out.push_back(SmallJpeg("420", 48, 32, false, 2));
  out.push_back(SmallJpeg("422", 40, 16, false, 0, false));
  jpegfix::EncodeOptions rows = jpegfix::Layout("420", 32, 48);
  rows.restartRows = 1;
  rows.optimize = true;
  out.push_back(jpegfix::Encode(rows));
  return out;
}

Bytes MakerNoteFull(bool bigEndian, bool withSettings) {
  using namespace tifftest;
  // One directory holding many tags with different value types and lengths. bigEndian governs what
  // the builder encodes; values passed as raw bytes read the same in both orders.
  TiffBuilder b(bigEndian);
  const int d = b.AddIfd();
  b.Bytes(d, 0x01, kUndefined, {'0', '2', '1', '0'});
  b.Short(d, 0x02, {0, 200});
  b.Ascii(d, 0x03, "COLOR");
  b.Ascii(d, 0x04, "FINE   ");
  b.Ascii(d, 0x05, "FLASH       ");
  b.Ascii(d, 0x07, "AF-S  ");
  b.Rational(d, 0x0A, {{7, 4}});
  b.Short(d, 0x0B, {0xFFFE}, kSShort);
  b.Rational(d, 0x0C, {{3, 2}, {5, 4}, {1, 1}, {1, 1}});
  b.Bytes(d, 0x0E, kUndefined, {2, 3, 4, 0});
  b.Short(d, 0x13, {1, 800});
  b.Bytes(d, 0x14, kUndefined, Bytes(32, 0x11));
  b.Ascii(d, 0x80, "CONTRAST(-)  ");
  b.Bytes(d, 0x83, kByte, {0x0C});
  b.Rational(d, 0x84, {{1, 2}, {3, 4}, {5, 8}, {7, 16}});
  b.Rational(d, 0x85, {{5, 1}});
  b.Rational(d, 0x86, {{3, 1}});
  b.Bytes(d, 0x88, kUndefined, {1, 2, 0x15, 9});
  b.Bytes(d, 0x89, kByte, {0x55});
  b.Short(d, 0x8A, {12});
  b.Bytes(d, 0x8B, kUndefined, {0xFE, 5, 6, 0});
  b.Bytes(d, 0x8C, kUndefined, Bytes(64, 0x21));
  // The cast keeps the two's complement bits of -3, which kSRational marks as signed: -3/4.
  b.Rational(d, 0x8E, {{static_cast<uint32_t>(-3), 4}}, kSRational);
  b.Short(d, 0x91, {1, 2, 3});
  b.Short(d, 0x92, {3}, kSShort);
  b.Short(d, 0x93, {4});
  b.Short(d, 0x94, {5}, kSShort);
  Bytes balance = {'0', '1', '0', '0'};
  balance.resize(40, 0x20);
  b.Bytes(d, 0x97, kUndefined, balance);
  b.Bytes(d, 0x98, kUndefined, {'0', '1', '0', '0', 9, 8, 7});
  b.Short(d, 0x99, {4, 5});
  b.Rational(d, 0x9A, {{79, 10}, {79, 10}});
  b.Bytes(d, 0x9E, kUndefined, {1, 2, 3, 4, 5, 6});
  b.Ascii(d, 0xA0, "serial");
  b.Bytes(d, 0xA1, kUndefined, Bytes(16, 0x40));
  b.Bytes(d, 0xA2, kUndefined, Bytes(8, 1));
  b.Bytes(d, 0xA3, kByte, {1});
  b.Long(d, 0xA5, {123456});
  b.Long(d, 0xA7, {1, 2, 3});
  b.Bytes(d, 0xA8, kUndefined, {'0', '1', '0', '0', 1, 2, 3, 4});
  Bytes printIm = {'P', 'r', 'i', 'n', 't', 'I', 'M', 0, '0', '3', '0', '0', 0, 0, 1, 0, 1, 0, 5, 0, 0, 0};
  b.Bytes(d, 0xE00, kUndefined, printIm);
  if (withSettings) {
    Development dev;
    dev.Fill();
    Bytes record;
    // Save answers null on success. Otherwise the tag is left out and the rest of the note is
    // still built.
    if (dev.set.Save(&record) == nullptr) b.Bytes(d, 0xE01, kUndefined, record);
  }
  b.Bytes(d, 0xE02, kUndefined, {9, 9, 9, 9, 9});
  b.Long(d, 0xE05, {77});
  b.Short(d, 0xE08, {5});
  b.Ascii(d, 0xE09, "name");
  b.Bytes(d, 0xE0B, kUndefined, {4, 3, 2, 1});
  b.Rational(d, 0xE0C, {{1, 3}});
  b.Ascii(d, 0x10, "unknown text");
  return MakerNoteWithHeader(b);
}

Bytes MakerNotePlain(bool bigEndian) {
  TiffBuilder b(bigEndian);
  const int d = b.AddIfd();
  b.Ascii(d, 0x04, "FINE   ");
  b.Rational(d, 0x0A, {{7, 2}});
  b.Ascii(d, 0x0F, "DEFAULT");
  b.Short(d, 0x91, {1, 2, 3});
  b.Bytes(d, 0x0E, tifftest::kUndefined, {2, 3, 4, 0});
  // Offsets counted from the start of the Exif structure, as cameras write
  // them: the reader relocates them by the first out-of-line value.
  return b.BuildDirectory(0);
}

Bytes MakerNoteCompact() {
  TiffBuilder b(false);
  const int d = b.AddIfd();
  for (uint16_t tag : {3, 4, 7}) b.Long(d, tag, {1});
  b.Long(d, 5, {0});
  b.Long(d, 11, {2});
  b.Short(d, 6, {0});
  b.Rational(d, 8, {{3, 2}});
  // The base 8 is the length of the header in block, so offsets count from the start of the whole
  // note. Both must change together.
  Bytes dir = b.BuildDirectory(8);
  Bytes block = {'Z', 'e', 'r', 'i', 'n', 0, 1, 0};
  block.insert(block.end(), dir.begin(), dir.end());
  return block;
}

Bytes ExifStructure(bool bigEndian, const Bytes& makerNote, const Bytes& thumbnail) {
  using namespace tifftest;
  TiffBuilder t(bigEndian);
  // The directories form a tree: ifd0 links to exif and gps, exif links to interop, and ifd1
  // follows ifd0 as the next directory. Indexes have to exist before a link can name them.
  const int ifd0 = t.AddIfd();
  const int exif = t.AddIfd();
  const int interop = t.AddIfd();
  const int gps = t.AddIfd();
  const int ifd1 = t.AddIfd();
  t.Ascii(ifd0, 0x010F, "ZERIN");
  t.Ascii(ifd0, 0x0110, "ZERIN X");
  t.Short(ifd0, 0x0112, {6});
  t.Rational(ifd0, 0x011A, {{300, 1}});
  t.Rational(ifd0, 0x011B, {{300, 1}});
  t.Short(ifd0, 0x0128, {2});
  t.Ascii(ifd0, 0x0132, "2024:05:17 10:30:45");
  t.Short(ifd0, 0x0213, {1});
  t.IfdPointer(ifd0, 0x8769, exif);
  t.IfdPointer(ifd0, 0x8825, gps);
  t.SetNext(ifd0, ifd1);
  t.Rational(exif, 0x829A, {{1, 250}});
  t.Rational(exif, 0x829D, {{56, 10}});
  t.Short(exif, 0x8827, {200});
  t.Bytes(exif, 0x9000, kUndefined, {'0', '2', '3', '0'});
  t.Ascii(exif, 0x9003, "2024:05:17 10:30:45");
  t.Rational(exif, 0x9204, {{static_cast<uint32_t>(-1), 3}}, kSRational);
  t.Short(exif, 0x9209, {16});
  t.Rational(exif, 0x920A, {{50, 1}});
  // Exif user comments open with an eight-byte character code; the text hi follows it.
  Bytes comment = {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'h', 'i'};
  t.Bytes(exif, 0x9286, kUndefined, comment);
  t.Short(exif, 0xA001, {1});
  t.Long(exif, 0xA002, {40});
  t.Long(exif, 0xA003, {24});
  // An empty maker note leaves the tag out rather than writing one of length zero.
  if (!makerNote.empty()) t.Bytes(exif, 0x927C, kUndefined, makerNote);
  t.IfdPointer(exif, 0xA005, interop);
  t.Ascii(interop, 0x0001, "R98");
  t.Bytes(interop, 0x0002, kUndefined, {'0', '1', '0', '0'});
  t.Bytes(gps, 0x0000, kByte, {2, 3, 0, 0});
  t.Ascii(gps, 0x0001, "N");
  t.Rational(gps, 0x0002, {{48, 1}, {51, 1}, {2400, 100}});
  t.Rational(gps, 0x0007, {{8, 1}, {30, 1}, {45, 1}});
  t.Ascii(gps, 0x001D, "2024:05:17");
  t.Short(ifd1, 0x0103, {6});
  t.Rational(ifd1, 0x011A, {{72, 1}});
  // Without a thumbnail ifd1 still exists, with its compression and resolution but no offset and
  // length.
  if (!thumbnail.empty()) {
    const int blob = t.AddBlob(thumbnail);
    t.BlobPointers(ifd1, 0x0201, {blob});
    t.Long(ifd1, 0x0202, {static_cast<uint32_t>(thumbnail.size())});
  }
  return t.Build();
}

// Offsets in the structure count from its own first byte, so this six-byte prefix is added only
// after Build.
Bytes ExifPayload(const Bytes& structure) { return Join({{'E', 'x', 'i', 'f', 0, 0}, structure}); }

namespace {

// A small grey strip image in directory d.
void StripImage(TiffBuilder& b, int d, int w, int h) {
  Bytes pixels(static_cast<size_t>(w) * h);
  // A pattern that wraps at 256: index 19 gives 247 and index 20 gives 4.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13);
  const int blob = b.AddBlob(pixels);
  b.Long(d, 256, {static_cast<uint32_t>(w)});
  b.Long(d, 257, {static_cast<uint32_t>(h)});
  b.Short(d, 258, {8});
  b.Short(d, 259, {1});
  b.Short(d, 262, {1});
  b.BlobPointers(d, 273, {blob});
  // One strip holds the whole image, so rows per strip equals the height and the byte count is w *
  // h.
  b.Long(d, 278, {static_cast<uint32_t>(h)});
  b.Long(d, 279, {static_cast<uint32_t>(pixels.size())});
}

}  // namespace

Bytes TiffFile(bool bigEndian) {
  TiffBuilder b(bigEndian);
  const int ifd0 = b.AddIfd();
  const int exif = b.AddIfd();
  const int gps = b.AddIfd();
  const int ifd1 = b.AddIfd();
  StripImage(b, ifd0, 24, 16);
  b.Ascii(ifd0, 271, "Zerin");
  b.Ascii(ifd0, 272, "ZERIN X");
  b.Short(ifd0, 274, {8});
  b.Rational(ifd0, 282, {{300, 1}});
  b.Rational(ifd0, 283, {{300, 1}});
  b.Short(ifd0, 296, {2});
  b.IfdPointer(ifd0, 34665, exif);
  b.IfdPointer(ifd0, 34853, gps);
  b.SetNext(ifd0, ifd1);
  b.Rational(exif, 33434, {{1, 60}});
  // The note uses the opposite byte order to the file, so a reader cannot carry the file's order
  // over into the note.
  b.Bytes(exif, 37500, tifftest::kUndefined, MakerNoteFull(!bigEndian));
  b.Bytes(gps, 0, tifftest::kByte, {2, 2, 0, 0});
  b.Rational(gps, 6, {{1234, 10}});
  const Bytes thumb = SmallJpeg("420", 16, 16, false, 0, false);
  const int t = b.AddBlob(thumb);
  b.Short(ifd1, 259, {6});
  b.BlobPointers(ifd1, 513, {t});
  b.Long(ifd1, 514, {static_cast<uint32_t>(thumb.size())});
  return b.Build();
}

Bytes RawFile(bool bigEndian) {
  // Three images hang off this file: a small strip image in ifd0, a second one in sub1 and the
  // 16-bit raw data in sub2, the last two reached through tag 330. The maker note is built by its
  // own builder and then embedded as bytes.
  TiffBuilder b(bigEndian);
  const int ifd0 = b.AddIfd();
  const int exif = b.AddIfd();
  const int sub1 = b.AddIfd();
  const int sub2 = b.AddIfd();
  StripImage(b, ifd0, 8, 6);
  b.Ascii(ifd0, 271, "ZERIN");
  b.Ascii(ifd0, 272, "ZERIN X");
  b.Short(ifd0, 274, {6});
  b.IfdPointer(ifd0, 34665, exif);
  b.IfdPointers(ifd0, 330, {sub1, sub2});
  TiffBuilder note(bigEndian);
  const int nd = note.AddIfd();
  note.Short(nd, 0x93, {4});
  Bytes params;
  for (uint16_t v : {0, 0, 0, 0, 2, 10, 20, 0}) {
    // Written by hand in the note's byte order, since the builder takes the block as raw bytes: 10
    // becomes 00 0A or 0A 00.
    params.push_back(static_cast<uint8_t>(bigEndian ? v >> 8 : v));
    params.push_back(static_cast<uint8_t>(bigEndian ? v : v >> 8));
  }
  params.resize(1178, 0);
  note.Bytes(nd, 0x96, tifftest::kUndefined, params);
  Development dev;
  dev.Fill();
  Bytes record;
  if (dev.set.Save(&record) == nullptr) note.Bytes(nd, 0xE01, tifftest::kUndefined, record);
  b.Bytes(exif, 37500, tifftest::kUndefined, tifftest::MakerNoteWithHeader(note));
  StripImage(b, sub1, 16, 12);
  const int raw = b.AddBlob(Bytes(64 * 2 * 4, 0x11));
  b.Long(sub2, 256, {64});
  b.Long(sub2, 257, {4});
  b.Short(sub2, 258, {16});
  b.Short(sub2, 259, {34713});
  b.Short(sub2, 262, {32803});
  b.Short(sub2, 277, {1});
  // Both strip offsets name the same blob, so the two strips of 256 bytes read the same data; 64 x
  // 4 samples of 2 bytes make 512 in all.
  b.BlobPointers(sub2, 273, {raw, raw});
  b.Long(sub2, 279, {256, 256});
  // Colour filter codes 0, 1 and 2 are red, green and blue, so each 2 x 2 cell reads red, green,
  // green, blue.
  b.Bytes(sub2, 33422, tifftest::kByte, {0, 1, 1, 2});
  return b.Build();
}

Bytes TiffWithPreview(bool bigEndian) {
  const Bytes preview = SmallJpeg("420", 24, 16, false, 0, false);
  TiffBuilder note(bigEndian);
  const int nd = note.AddIfd();
  const int pd = note.AddIfd();
  note.Ascii(nd, 0x04, "FINE");
  // The preview directory and its JPEG live inside the note, so their offsets belong to the note's
  // builder and not to the file's.
  note.IfdPointer(nd, 0x11, pd);
  const int jb = note.AddBlob(preview);
  note.Short(pd, 259, {6});
  note.Rational(pd, 282, {{300, 1}});
  note.BlobPointers(pd, 513, {jb});
  note.Long(pd, 514, {static_cast<uint32_t>(preview.size())});
  TiffBuilder b(!bigEndian);
  const int ifd0 = b.AddIfd();
  const int exif = b.AddIfd();
  StripImage(b, ifd0, 8, 8);
  b.Ascii(ifd0, 271, "Zerin");
  b.IfdPointer(ifd0, 34665, exif);
  b.Bytes(exif, 37500, tifftest::kUndefined, tifftest::MakerNoteWithHeader(note));
  return b.Build();
}

Bytes IccSegments(const Bytes& profile, int chunks) {
  Bytes out;
  // Rounded up so that the chunks cover the whole profile; chunks must be at least 1. Ten bytes in
  // 4 chunks give step 3 and lengths 3, 3, 3 and 1.
  const size_t step = (profile.size() + chunks - 1) / chunks;
  for (int i = 0; i < chunks; ++i) {
    Bytes p = jpegfix::Bytes("ICC_PROFILE");
    // Sequence numbers start at 1, and number and total are one byte each, so at most 255 chunks
    // can be numbered.
    p.push_back(static_cast<uint8_t>(i + 1));
    p.push_back(static_cast<uint8_t>(chunks));
    // The clamps let late chunks be empty: 5 bytes in 4 chunks give 2, 2, 1 and 0, and the empty
    // one is still written.
    const size_t from = std::min(profile.size(), i * step), to = std::min(profile.size(), from + step);
    p.insert(p.end(), profile.begin() + static_cast<long>(from), profile.begin() + static_cast<long>(to));
    const Bytes s = jpegfix::Segment(0xFFE2, p);
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

Bytes PhotoshopSegment(bool withThumbnail) {
  Bytes payload = zrtest::MakeSampleIptc();
  if (withThumbnail) {
    const Bytes small = SmallJpeg("444", 8, 8, false, 0, false);
    Bytes thumb;
    // The thumbnail resource starts with 28 bytes: format 1 for JPEG, width, height and four
    // fields left at zero.
    jpegfix::PutU32(&thumb, 1);
    jpegfix::PutU32(&thumb, 8);
    jpegfix::PutU32(&thumb, 8);
    for (int i = 0; i < 4; ++i) jpegfix::PutU32(&thumb, 0);
    thumb.insert(thumb.end(), small.begin(), small.end());
    const Bytes head = {'8', 'B', 'I', 'M', 0x04, 0x0C, 0, 0};
    payload.insert(payload.end(), head.begin(), head.end());
    // The length is that of the thumbnail alone; the pad byte added below for odd sizes stays
    // outside it.
    jpegfix::PutU32(&payload, static_cast<uint32_t>(thumb.size()));
    payload.insert(payload.end(), thumb.begin(), thumb.end());
    if (thumb.size() & 1) payload.push_back(0);
  }
  return jpegfix::Segment(0xFFED, payload);
}

Bytes JfifThumbnailSegment() {
  Bytes p = jpegfix::Bytes("JFIF");
  // Version 1.1, 96 x 96 dots per inch and a 2 x 2 thumbnail, whose RGB pixels need the 12 bytes
  // that follow.
  p.insert(p.end(), {1, 1, 1, 0, 96, 0, 96, 2, 2});
  for (int i = 0; i < 12; ++i) p.push_back(static_cast<uint8_t>(10 + i));
  return jpegfix::Segment(0xFFE0, p);
}

Bytes JfxxSegment(uint8_t code) {
  Bytes body;
  switch (code) {
    case 0x10:
      body = SmallJpeg("420", 16, 8, false, 0, false);
      break;
    case 0x11:
      // A 2 x 1 thumbnail with 256 RGB palette entries, then one index per pixel. Bytes wrap at
      // 256; entry 5 is 15, 16, 17.
      body = {2, 1};
      for (int i = 0; i < 768; ++i) body.push_back(static_cast<uint8_t>(i));
      body.push_back(5);
      body.push_back(0);
      break;
    default:
      // Any other code gets 4 x 3 RGB pixels, 36 bytes, and is written to the segment unchanged.
      body = {4, 3};
      for (int i = 0; i < 36; ++i) body.push_back(static_cast<uint8_t>(i));
      break;
  }
  return jpegfix::Segment(0xFFE0, Join({jpegfix::Bytes("JFXX"), {code}, body}));
}

Bytes ImageInfoSegment() {
  // Version 1, segment 1, then the 15-byte block header and its data.
  Bytes body = {1, 1, 0, 0, 0, 24, 0x12, 0x34, 'a', 'b', 'c', 'd', 'e', 0x56, 0x78, 0x9A, 0xBC};
  // The 24 matches the length byte in the block header above; change both together.
  for (int i = 0; i < 24; ++i) body.push_back(static_cast<uint8_t>(i * 7));
  return jpegfix::Segment(0xFFEA, Join({jpegfix::Bytes("Zerin Image Info"), body}));
}

Bytes CommentSegment(const std::string& text) { return jpegfix::Segment(0xFFFE, jpegfix::Bytes(text, false)); }

namespace {

// A device profile whose A2B0 and B2A0 tables, of the given kind, are small
// (a few grid points, short curves) and follow the test colour models.
Bytes SmallTableProfile(bool cmyk, zrtest::IccTableKind kind) {
  using namespace zrtest;
  // Only kLutAB gets a version 4.2 profile, and the Lab encoding in the tables follows the same
  // flag.
  const bool v4 = kind == IccTableKind::kLutAB;
  IccProfileBuilder p(IccSig(cmyk ? "prtr" : "mntr"), IccSig(cmyk ? "CMYK" : "RGB "), IccSig("Lab "),
                      v4 ? 0x04200000 : 0x02100000);
  p.AddTag(IccSig("desc"), IccDesc("small table"));
  p.AddTag(IccSig("wtpt"), IccXYZ(0.9642, 1.0, 0.8249));
  IccLutModel a2b, b2a;
  a2b.inputs = cmyk ? 4 : 3;
  b2a.outputs = cmyk ? 4 : 3;
  // The grid size is raised to the number of inputs, so four inks get 3 points, 81 nodes, and
  // three channels 5 points, 125 nodes.
  a2b.gridPoints = b2a.gridPoints = cmyk ? 3 : 5;
  a2b.inEntries = a2b.outEntries = b2a.inEntries = b2a.outEntries = 16;
  // Device values go to XYZ, then Lab, then the encoded range; b2a below runs the same steps
  // backwards.
  a2b.clut = [cmyk, v4](const double* in, double* out) {
    double xyz[3], lab[3];
    if (cmyk) ModelCmykToXYZ(in, xyz);
    else ModelRgbToXYZ(in, xyz);
    IccXYZToLab(xyz, lab);
    IccEncodeLab(lab, out, v4);
  };
  b2a.clut = [cmyk, v4](const double* in, double* out) {
    double lab[3], xyz[3];
    IccDecodeLab(in, lab, v4);
    IccLabToXYZ(lab, xyz);
    if (cmyk) ModelXYZToCmyk(xyz, out);
    else ModelXYZToRgb(xyz, out);
  };
  auto tag = [kind](const IccLutModel& m, bool atob) {
    switch (kind) {
      case IccTableKind::kMft1: return IccMft1(m);
      case IccTableKind::kMft2: return IccMft2(m);
      default: return IccLutAB(m, atob, !atob);
    }
  };
  p.AddTag(IccSig("A2B0"), tag(a2b, true));
  p.AddTag(IccSig("B2A0"), tag(b2a, false));
  p.AddSharedTag(IccSig("A2B1"), IccSig("A2B0"));
  p.AddSharedTag(IccSig("B2A1"), IccSig("B2A0"));
  return p.Build();
}

}  // namespace

SeedList IccProfiles() {
  using zrtest::IccTableKind;
  SeedList out = {zrtest::MakeMatrixTrcRgb(0x0233), zrtest::MakeGrayProfile(0x01CD), zrtest::MakeLabIdentity(),
                  zrtest::MakeLabIdentity(true)};
  for (IccTableKind kind : {IccTableKind::kMft1, IccTableKind::kMft2, IccTableKind::kLutAB}) {
    out.push_back(SmallTableProfile(false, kind));
    out.push_back(SmallTableProfile(true, kind));
  }
  // A version-4 matrix profile with parametric curves and shared tags.
  zrtest::IccProfileBuilder p(zrtest::IccSig("mntr"), zrtest::IccSig("RGB "), zrtest::IccSig("XYZ "), 0x04200000);
  p.AddTag(zrtest::IccSig("desc"), zrtest::IccDesc("parametric"));
  p.AddTag(zrtest::IccSig("wtpt"), zrtest::IccXYZ(0.9642, 1.0, 0.8249));
  // The three colorants add up to about the white point: 0.2225 + 0.7169 + 0.0606 = 1.0 in Y.
  p.AddTag(zrtest::IccSig("rXYZ"), zrtest::IccXYZ(0.4361, 0.2225, 0.0139));
  p.AddTag(zrtest::IccSig("gXYZ"), zrtest::IccXYZ(0.3851, 0.7169, 0.0971));
  p.AddTag(zrtest::IccSig("bXYZ"), zrtest::IccXYZ(0.1431, 0.0606, 0.7141));
  // The sRGB curve: below 0.04045 a line with slope 1/12.92, above it a power of 2.4, so 0.5 maps
  // to about 0.214.
  p.AddTag(zrtest::IccSig("rTRC"), zrtest::IccPara(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}));
  p.AddSharedTag(zrtest::IccSig("gTRC"), zrtest::IccSig("rTRC"));
  // Blue has a sampled curve instead, so the one profile holds both curve types.
  p.AddTag(zrtest::IccSig("bTRC"), zrtest::IccCurvTable({0, 1000, 8000, 30000, 65535}));
  p.AddTag(zrtest::IccSig("chad"),
           zrtest::IccSf32({1.0479, 0.0229, -0.0502, 0.0296, 0.9904, -0.0171, -0.0092, 0.0151, 0.7519}));
  out.push_back(p.Build());
  return out;
}

SeedList SettingsRecords() {
  SeedList out;
  {
    Development dev;
    dev.Fill();
    Bytes record;
    if (dev.set.Save(&record) == nullptr) out.push_back(record);
  }
  {
    Development empty;
    Bytes record;
    if (empty.set.Save(&record) == nullptr) out.push_back(record);
  }
  {
    // Version 1: sharpening, two curve groups, geometry, flip, rotation and
    // the legacy white-balance factors in a fixed layout.
    Development dev;
    dev.Fill();
    dev.geometry = CZrSizeRes(1000, 750, nullptr, 300.0);
    auto write = [](IZrState& r) {
      Bytes b(static_cast<size_t>(r.GetSize()));
      r.Write(b.data(), static_cast<int32_t>(b.size()));
      return b;
    };
    auto u32 = [](Bytes* b, uint32_t v) {
      for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The record opens with the 16 bytes of the state's identifier, followed by the version.
    Bytes v1(dev.set.GetStateID(), dev.set.GetStateID() + 16);
    v1.push_back(1);
    v1.push_back(0);
    for (IZrState* part : {static_cast<IZrState*>(&dev.usm), static_cast<IZrState*>(&dev.curves1),
                           static_cast<IZrState*>(&dev.curves2)}) {
      const Bytes b = write(*part);
      // Each of these parts is a byte of 1, a little-endian length and its data.
      v1.push_back(1);
      u32(&v1, static_cast<uint32_t>(b.size()));
      v1.insert(v1.end(), b.begin(), b.end());
    }
    const Bytes geometry = write(dev.geometry);
    // Geometry has a length but no leading byte of 1, unlike the parts above.
    u32(&v1, static_cast<uint32_t>(geometry.size()));
    v1.insert(v1.end(), geometry.begin(), geometry.end());
    v1.push_back(1);
    v1.push_back(180);
    v1.push_back(0);
    v1.resize(v1.size() + 16, 0);
    out.push_back(v1);
  }
  return out;
}

}  // namespace zrfuzz
