/*
 * Builds a complete JPEG with metadata from generated pixels and fixed texts. MakeSampleJpeg
 * encodes a main and a small picture, passes the small one to MakeSampleExif as the thumbnail, and
 * collects the Exif, ICC and IPTC segments in that order before inserting them after SOI. The
 * payload makers write neither marker nor segment length; their result goes to jpegfix::Segment
 * together with the marker. An empty vector means that a part could not be made: without a profile
 * the file is still built, without a picture it is not.
 */
#include "support/sample/MakeSample.h"

#include <string>

#include "support/filelib/IptcBuilder.h"
#include "support/jpeg/JpegFixture.h"
#include "support/tiff/TiffBuilder.h"

namespace zrtest {
namespace {

using tifftest::TiffBuilder;

// Exif tags written into the sample.
enum : uint16_t {
  // The GPS tags have a numbering of their own that starts at 0, so those values have their
  // meaning only inside the GPS directory.
  kImageDescription = 0x010E, kMake = 0x010F, kModel = 0x0110, kOrientation = 0x0112,
  kXResolution = 0x011A, kYResolution = 0x011B, kResolutionUnit = 0x0128, kSoftware = 0x0131,
  kDateTime = 0x0132, kArtist = 0x013B, kCompression = 0x0103, kThumbOffset = 0x0201,
  kThumbLength = 0x0202, kYCbCrPositioning = 0x0213, kCopyright = 0x8298,
  kExifIfd = 0x8769, kGpsIfd = 0x8825,
  kExposureTime = 0x829A, kFNumber = 0x829D, kExposureProgram = 0x8822, kIsoSpeed = 0x8827,
  kExifVersion = 0x9000, kDateTimeOriginal = 0x9003, kDateTimeDigitized = 0x9004,
  kExposureBias = 0x9204, kMeteringMode = 0x9207, kFlash = 0x9209, kFocalLength = 0x920A,
  kSubSecTime = 0x9290, kColorSpace = 0xA001, kPixelXDimension = 0xA002,
  kPixelYDimension = 0xA003,
  kGpsVersion = 0x0000, kGpsLatitudeRef = 0x0001, kGpsLatitude = 0x0002,
  kGpsLongitudeRef = 0x0003, kGpsLongitude = 0x0004, kGpsAltitudeRef = 0x0005,
  kGpsAltitude = 0x0006, kGpsTimeStamp = 0x0007, kGpsSatellites = 0x0008, kGpsMapDatum = 0x0012,
  kGpsDateStamp = 0x001D,
};

// Exif dates use colons in the date part too and have a fixed length: 19 characters and the
// closing zero. The GPS date below names the same day.
const char kDate[] = "2024:05:17 10:30:45";

// The closing zero is part of the data: "ICC_PROFILE" becomes 12 bytes and "Photoshop 3.0" 14.
std::vector<uint8_t> Ascii(const std::string& s) {
  std::vector<uint8_t> v(s.begin(), s.end());
  v.push_back(0);
  return v;
}

}  // namespace

std::vector<uint8_t> MakeSampleExif(const std::vector<uint8_t>& thumbnail) {
  TiffBuilder t(false);
  // The directories and the thumbnail blob are registered first, because the entries below refer
  // to them by these handles.
  const int ifd0 = t.AddIfd();
  const int exif = t.AddIfd();
  const int gps = t.AddIfd();
  const int ifd1 = t.AddIfd();
  const int thumb = t.AddBlob(thumbnail);

  t.Ascii(ifd0, kImageDescription, "Sample picture");
  t.Ascii(ifd0, kMake, "ZERIN");
  t.Ascii(ifd0, kModel, "ZERIN Q10");
  t.Short(ifd0, kOrientation, {1});
  t.Rational(ifd0, kXResolution, {{300, 1}});
  t.Rational(ifd0, kYResolution, {{300, 1}});
  t.Short(ifd0, kResolutionUnit, {2});
  t.Ascii(ifd0, kSoftware, "mksample 1.0");
  t.Ascii(ifd0, kDateTime, kDate);
  t.Ascii(ifd0, kArtist, "Sample Maker");
  t.Short(ifd0, kYCbCrPositioning, {1});
  t.Ascii(ifd0, kCopyright, "Public domain");
  t.IfdPointer(ifd0, kExifIfd, exif);
  t.IfdPointer(ifd0, kGpsIfd, gps);
  // The thumbnail directory is reached through the next-directory link, while Exif and GPS hang on
  // pointer tags in IFD0.
  t.SetNext(ifd0, ifd1);

  t.Rational(exif, kExposureTime, {{1, 250}});
  // 56/10 is f/5.6; a rational keeps the fraction without floating point.
  t.Rational(exif, kFNumber, {{56, 10}});
  t.Short(exif, kExposureProgram, {2});
  t.Short(exif, kIsoSpeed, {200});
  // The version is four characters without a closing zero, so it is stored as undefined bytes and
  // not as text.
  t.Bytes(exif, kExifVersion, tifftest::kUndefined, {'0', '2', '3', '0'});
  t.Ascii(exif, kDateTimeOriginal, kDate);
  t.Ascii(exif, kDateTimeDigitized, kDate);
  // The cast gives 0xFFFFFFFF, the bit pattern of -1, and the signed type makes readers see -1/3.
  // As an unsigned rational it would be a huge positive number.
  t.Rational(exif, kExposureBias, {{static_cast<uint32_t>(-1), 3}}, tifftest::kSRational);
  t.Short(exif, kMeteringMode, {5});
  t.Short(exif, kFlash, {16});
  t.Rational(exif, kFocalLength, {{50, 1}});
  t.Ascii(exif, kSubSecTime, "25");
  t.Short(exif, kColorSpace, {1});
  t.Long(exif, kPixelXDimension, {320});
  t.Long(exif, kPixelYDimension, {240});

  t.Bytes(gps, kGpsVersion, tifftest::kByte, {2, 3, 0, 0});
  t.Ascii(gps, kGpsLatitudeRef, "N");
  // Degrees, minutes and seconds: 48, 51 and 2400/100 = 24 give 48 + 51/60 + 24/3600, about
  // 48.8567 degrees north.
  t.Rational(gps, kGpsLatitude, {{48, 1}, {51, 1}, {2400, 100}});
  t.Ascii(gps, kGpsLongitudeRef, "E");
  t.Rational(gps, kGpsLongitude, {{2, 1}, {21, 1}, {300, 100}});
  t.Bytes(gps, kGpsAltitudeRef, tifftest::kByte, {0});
  t.Rational(gps, kGpsAltitude, {{35, 1}});
  t.Rational(gps, kGpsTimeStamp, {{8, 1}, {30, 1}, {45, 1}});
  t.Ascii(gps, kGpsSatellites, "7");
  t.Ascii(gps, kGpsMapDatum, "WGS-84");
  t.Ascii(gps, kGpsDateStamp, "2024:05:17");

  // Compression 6 marks the thumbnail as JPEG data, which is located by the offset and length tags
  // below instead of strips.
  t.Short(ifd1, kCompression, {6});
  t.Rational(ifd1, kXResolution, {{72, 1}});
  t.Rational(ifd1, kYResolution, {{72, 1}});
  t.Short(ifd1, kResolutionUnit, {2});
  t.BlobPointers(ifd1, kThumbOffset, {thumb});
  t.Long(ifd1, kThumbLength, {static_cast<uint32_t>(thumbnail.size())});

  // The six-byte Exif header stands before the TIFF structure and is not part of it: offsets
  // inside count from the TIFF header.
  std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
  const std::vector<uint8_t> tiff = t.Build();
  payload.insert(payload.end(), tiff.begin(), tiff.end());
  return payload;
}

std::vector<uint8_t> MakeSampleIptc() {
  IptcBuilder iptc;
  // The explicit length 2 is needed because a string made from the bare literal would end at its
  // leading zero byte.
  iptc.Add(2, 0, std::string("\x00\x04", 2))
      .Add(2, 5, "Sample")
      .Add(2, 25, "sample")
      .Add(2, 25, "test picture")
      .Add(2, 80, "Sample Maker")
      .Add(2, 101, "France")
      .Add(2, 120, "A generated test picture with a colour pattern");
  const std::vector<uint8_t>& data = iptc.Bytes();

  std::vector<uint8_t> payload = Ascii("Photoshop 3.0");
  for (char c : std::string("8BIM")) payload.push_back(static_cast<uint8_t>(c));
  jpegfix::PutU16(&payload, 0x0404);
  payload.push_back(0);  // empty resource name, padded to an even length
  payload.push_back(0);
  // The size field holds the unpadded length. The pad byte added below for odd data is not counted
  // in it, and readers skip it by rounding up.
  jpegfix::PutU32(&payload, static_cast<uint32_t>(data.size()));
  payload.insert(payload.end(), data.begin(), data.end());
  if (data.size() % 2) payload.push_back(0);
  return payload;
}

std::vector<uint8_t> MakeIccSegmentPayload(const std::vector<uint8_t>& profile) {
  std::vector<uint8_t> payload = Ascii("ICC_PROFILE");
  payload.push_back(1);  // chunk 1 of 1
  payload.push_back(1);
  // A segment's 16-bit length includes itself, which leaves 65533 bytes of payload. The header
  // takes 12 + 2 = 14 of them, so a profile may have up to 65519 bytes.
  if (profile.empty() || payload.size() + profile.size() > 65533) return {};
  payload.insert(payload.end(), profile.begin(), profile.end());
  return payload;
}

std::vector<uint8_t> MakeSampleJpeg(const std::vector<uint8_t>& iccProfile,
                                    const SampleOptions& options) {
  jpegfix::EncodeOptions main = jpegfix::Layout("420", options.width, options.height);
  main.quality = options.quality;
  // Without a JFIF segment from the encoder, the Exif APP1 inserted below comes directly after
  // SOI, where Exif expects it.
  main.jfif = false;
  jpegfix::EncodeOptions small = jpegfix::Layout("420", options.thumbWidth, options.thumbHeight);
  small.quality = 75;
  small.jfif = false;

  const std::vector<uint8_t> pixels = jpegfix::MakePixels(options.width, options.height, 3);
  const std::vector<uint8_t> thumbPixels =
      jpegfix::MakePixels(options.thumbWidth, options.thumbHeight, 3);
  std::vector<uint8_t> jpeg = jpegfix::Encode(main, pixels);
  const std::vector<uint8_t> thumbnail = jpegfix::Encode(small, thumbPixels);
  if (jpeg.empty() || thumbnail.empty()) return {};

  // The order of appending is the order in the file: APP1, APP2 if there is a profile, then APP13.
  std::vector<uint8_t> segments = jpegfix::Segment(0xFFE1, MakeSampleExif(thumbnail));
  const std::vector<uint8_t> icc = MakeIccSegmentPayload(iccProfile);
  if (!icc.empty()) {
    const std::vector<uint8_t> app2 = jpegfix::Segment(0xFFE2, icc);
    segments.insert(segments.end(), app2.begin(), app2.end());
  }
  const std::vector<uint8_t> app13 = jpegfix::Segment(0xFFED, MakeSampleIptc());
  segments.insert(segments.end(), app13.begin(), app13.end());
  return jpegfix::InsertAfterSoi(jpeg, segments);
}

}  // namespace zrtest
