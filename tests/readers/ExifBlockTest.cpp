// The Exif block of a JPEG file read through the JPEG reader: the first
// directory's orientation and resolution stand without an image of their
// own, a JFIF density wins the resolution key, and a broken block costs only
// its own keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/CZrJpegReader.h"
#include "readers/CZrTiffReader.h"
#include "support/jpeg/JpegFixture.h"
#include "support/tiff/TiffBuilder.h"
#include "tests/readers/ReaderTestUtil.h"

using namespace readertest;

namespace {

const int kWidth = 64, kHeight = 48;

// A JPEG with a JFIF density (dpi; 0: an aspect ratio only) and the given
// APP1 segment right after its JFIF segment.
std::vector<uint8_t> JpegWith(const std::vector<uint8_t>& app1, uint16_t jfifDpi) {
  std::vector<uint8_t> jpeg = jpegfix::Encode(jpegfix::Layout("420", kWidth, kHeight));
  jpeg = jpegfix::WithJfifDensity(jpeg, jfifDpi ? 1 : 0, jfifDpi ? jfifDpi : 1, jfifDpi ? jfifDpi : 1);
  return jpegfix::InsertAfterSoi(jpeg, app1, true);
}

// The first directory as image editors write it: orientation, resolution
// and its unit, no YCbCrPositioning and no image.
std::vector<uint8_t> PlacementOnly(uint16_t orientation, uint32_t dpi) {
  tifftest::TiffBuilder t;
  const int ifd0 = t.AddIfd();
  t.Ascii(ifd0, 271, "ZERIN");
  t.Short(ifd0, 274, {orientation});
  if (dpi) {
    t.Rational(ifd0, 282, {{dpi, 1}});
    t.Rational(ifd0, 283, {{dpi, 1}});
  }
  t.Short(ifd0, 296, {2});
  return tifftest::ExifSegment(t);
}

int32_t Int(CZrImageInfo* s, uint32_t key) {
  int32_t v = -1;
  return Code(s->GetValue(key, 3, 4, &v, 0)) ? -1 : v;
}
double Double(CZrImageInfo* s, uint32_t key) {
  double v = -1;
  return Code(s->GetValue(key, 4, 8, &v, 0)) ? -1 : v;
}

TEST(ExifBlock, FirstDirectoryWithoutAnImageKeepsItsOrientationAndResolution) {
  // Resolution: a JFIF density wins; without one the Exif block's stands,
  // else 72.
  const struct {
    uint16_t orientation, jfifDpi;
    uint32_t exifDpi;
    int32_t mirror;
    double rotation, resolution;
  } cases[] = {
      {6, 300, 300, 0, 90, 300}, {6, 300, 72, 0, 90, 300}, {8, 0, 300, 0, 270, 300},
      {5, 0, 0, 1, 90, 72},      {1, 200, 0, 0, 0, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " jfif " << c.jfifDpi << " exif "
                                    << c.exifDpi);
    MemFile file(JpegWith(PlacementOnly(c.orientation, c.exifDpi), c.jfifDpi));
    Store store;
    CZrJpegReader reader(file.stream(), store.get());
    ASSERT_OK(reader.Open());
    EXPECT_EQ(Int(store.get(), 0x10000), kWidth);
    EXPECT_EQ(Int(store.get(), 0x10001), kHeight);
    EXPECT_EQ(Int(store.get(), 0x10004), c.mirror);
    EXPECT_EQ(Double(store.get(), 0x10005), c.rotation);
    EXPECT_EQ(Double(store.get(), 0x10003), c.resolution);
  }
}

// A TIFF file keeps the rule: a first directory without an image describes
// nothing, its orientation included.
TEST(ExifBlock, TiffFileWithoutAnImageKeepsNoOrientation) {
  tifftest::TiffBuilder t;
  const int ifd0 = t.AddIfd();
  t.Short(ifd0, 274, {6});
  t.Rational(ifd0, 282, {{300, 1}});
  MemFile file(t.Build());
  Store store;
  CZrTiffReader reader(file.stream(), store.get());
  ASSERT_OK(reader.Open());
  EXPECT_EQ(reader.GetMainRecord().rotation, 0.0);
  EXPECT_EQ(reader.GetMainRecord().resolution, 72.0);
}

// Broken blocks: the frame, the JFIF density and the picture stay, and so do
// the keys of the directories read before the fault; a pointer back to a
// directory already read is not followed.
TEST(ExifBlock, BrokenBlockCostsOnlyItsOwnKeys) {
  tifftest::TiffBuilder loop;
  const int ifd0 = loop.AddIfd();
  loop.Ascii(ifd0, 271, "ZERIN");
  loop.Short(ifd0, 274, {6});
  loop.IfdPointer(ifd0, 34665, ifd0);
  loop.SetNext(ifd0, ifd0);
  tifftest::TiffBuilder subLoop;
  const int first = subLoop.AddIfd();
  subLoop.Ascii(first, 271, "ZERIN");
  subLoop.IfdPointers(first, 330, {first});
  tifftest::TiffBuilder past;
  past.Ascii(past.AddIfd(), 271, "ZERIN");
  past.SetFirstIfdRaw(0x7FFFFF00u);
  std::vector<uint8_t> badHeader = PlacementOnly(6, 300);
  badHeader[10] = 'X';  // not "II"
  badHeader[11] = 'X';
  tifftest::TiffBuilder empty;
  empty.AddIfd();
  const struct {
    const char* what;
    std::vector<uint8_t> app1;
    bool makeKept;
    double rotation;
  } cases[] = {
      {"next and Exif pointers back to the first directory", tifftest::ExifSegment(loop), true, 90},
      {"sub-directory pointer back to the first directory", tifftest::ExifSegment(subLoop), true, 0},
      {"first directory past the block", tifftest::ExifSegment(past), false, 0},
      {"no TIFF header", badHeader, false, 0},
      {"first directory without entries", tifftest::ExifSegment(empty), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> jpeg = JpegWith(c.app1, 300);
    MemFile file(jpeg);
    Store store;
    CZrJpegReader reader(file.stream(), store.get());
    ASSERT_OK(reader.Open());
    EXPECT_EQ(Int(store.get(), 0x10000), kWidth);
    EXPECT_EQ(Int(store.get(), 0x10001), kHeight);
    EXPECT_EQ(Double(store.get(), 0x10003), 300.0);
    EXPECT_EQ(Double(store.get(), 0x10005), c.rotation);
    EXPECT_EQ(store.get()->HasKey(271, 0), c.makeKept);
    // The first directory is not read again as the Exif directory.
    EXPECT_FALSE(store.get()->HasKey(271, 2));
    Manager mgr;
    ImagePtr image(mgr.NewImage());
    ASSERT_OK(reader.BeginDecode(image.get(), nullptr));
    while (!reader.IsDecodeDone()) ASSERT_OK(reader.DecodeBand());
    long rowBytes = 0;
    const std::vector<uint8_t> pixels = ReadPixels(image.get(), &rowBytes);
    const jpegfix::Decoded ref = jpegfix::DecodeReference(jpeg, 1);
    ASSERT_TRUE(ref.ok);
    EXPECT_LE(jpegfix::MaxDiff(pixels.data(), rowBytes, ref.pixels.data(), kWidth * 3, kWidth, kHeight, 3), 2);
  }
}

}  // namespace
