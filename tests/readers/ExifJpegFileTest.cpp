// JPEG files tagged by exiftool, opened through the JPEG reader: the store
// holds what exiftool reports for IFD0, the Exif, GPS and interoperability
// directories and the UserComment, and the IFD1 thumbnail is counted,
// measured and decoded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "readers/CZrJpegReader.h"
#include "support/jpeg/JpegFixture.h"
#include "tests/readers/ReaderTestUtil.h"
#include "plavex/PlavexColorSpace.h"

using namespace readertest;

namespace {

// The process id in the name keeps test processes running at the same time from overwriting each
// other's files. Process 123 with TMPDIR unset gets "/tmp/zrexif_123_main.jpg" for "main.jpg".
std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/zrexif_" + std::to_string(getpid()) + "_" + name;
}
// The stream's destructor flushes and closes the file before the function returns, so a command
// started afterwards finds all the bytes on disk.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
// Runs the command through the shell and gathers its whole output before splitting it, so a line
// that crosses two 4096-byte reads stays in one piece. The newline at the very end adds no empty
// entry. If the command cannot be started the result is empty, which the caller notices by the
// number of lines.
std::vector<std::string> ToolLines(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}
// "command -v" exits with 0 when the shell can find the program. Its output is discarded, so only
// the exit status counts.
bool HaveExiftool() { return std::system("command -v exiftool >/dev/null 2>&1") == 0; }

std::string Text(CZrImageInfo* s, uint32_t key, uint32_t dir = 0) {
  uint32_t size = s->GetValueSize(key, dir);
  std::vector<char> v(size + 1, 0);
  if (Code(s->GetValue(key, s->GetValueType(key, dir), size, v.data(), dir))) return "<none>";
  return std::string(v.data());
}
// Reads a value as type 3, four bytes to an element, so the vector's length follows from the
// stored size. A failed read gives an empty vector, on which the callers' at(0) throws and fails
// the test instead of reading out of bounds.
std::vector<int32_t> Ints(CZrImageInfo* s, uint32_t key) {
  uint32_t size = s->GetValueSize(key, 0);
  std::vector<int32_t> v(size / 4);
  if (Code(s->GetValue(key, 3, size, v.data(), 0))) return {};
  return v;
}
// The same for type 4 with eight bytes to an element: a GPS coordinate of 24 bytes gives three
// doubles.
std::vector<double> Doubles(CZrImageInfo* s, uint32_t key) {
  uint32_t size = s->GetValueSize(key, 0);
  std::vector<double> v(size / 8);
  if (Code(s->GetValue(key, 4, size, v.data(), 0))) return {};
  return v;
}

// exiftool prints with -n -s3 -f: one line per tag, "-" when missing.
const char* const kTags[] = {
    "IFD0:ImageDescription", "IFD0:Make", "IFD0:Model", "IFD0:Software", "IFD0:Artist",
    "IFD0:Copyright", "ExifIFD:ExposureTime", "ExifIFD:FNumber", "ExifIFD:ExposureProgram",
    "ExifIFD:ISO", "ExifIFD:DateTimeOriginal", "ExifIFD:MeteringMode", "ExifIFD:Flash",
    "ExifIFD:FocalLength", "ExifIFD:ExposureCompensation", "ExifIFD:SubSecTime",
    "ExifIFD:ColorSpace", "ExifIFD:UserComment", "ExifIFD:LensMake", "GPS:GPSVersionID",
    "GPS:GPSLatitude", "GPS:GPSLongitude", "GPS:GPSAltitude", "GPS:GPSTimeStamp",
    "GPS:GPSMapDatum", "InteropIFD:InteropIndex", "InteropIFD:InteropVersion",
    "IFD1:ThumbnailLength", "ExifByteOrder"};
// Indexes into kTags and into the lines exiftool prints, so the order here must match the array
// entry for entry. A new tag goes into both at the same place, which also keeps kTagCount, now 29,
// equal to the array's length.
enum {
  kDesc, kMake, kModel, kSoftware, kArtist, kCopyright, kExposure, kFNumber, kProgram, kIso,
  kDateTime, kMetering, kFlash, kFocal, kBias, kSubSec, kColorSpace, kComment, kLensMake,
  kGpsVersion, kLat, kLon, kAlt, kTime, kDatum, kInteropIndex, kInteropVersion, kThumbLength,
  kOrder, kTagCount
};

// exiftool serves as both writer and reference: it tags two copies of one picture, one in each
// byte order, then reports the values that the store is compared with.
TEST(ExifJpegFile, TaggedByExiftoolReadsThroughTheJpegReader) {
  if (!HaveExiftool()) GTEST_SKIP() << "exiftool missing";
  const std::string mainPath = TempPath("main.jpg"), thumbPath = TempPath("thumb.jpg");
  WriteFile(mainPath, jpegfix::Encode(jpegfix::Layout("420", 64, 48)));
  const std::vector<uint8_t> thumb = jpegfix::Encode(jpegfix::Layout("420", 32, 24));
  WriteFile(thumbPath, thumb);
  const std::string otherPath = TempPath("main_ii.jpg");
  WriteFile(otherPath, ReadFile(mainPath));
  // The byte order applies when exiftool creates the Exif block: each file is
  // tagged from scratch in its order.
  const std::string tagging =
      "-Make=Zerin -Model='ZERIN E1' "
      "-ImageDescription=desc -Software=sw1 -Artist=art -Copyright=cpy -ExposureTime=0.004 "
      "-FNumber=2.8 -ExposureProgram#=2 -ISO=400 -DateTimeOriginal='2024:05:06 07:08:09' "
      "-MeteringMode#=5 -ExifIFD:Flash#=16 -FocalLength=35 -ExposureCompensation=-0.7 "
      "-SubSecTime=12 -ColorSpace#=1 -UserComment=hello -LensMake=LM -GPSVersionID=2.2.0.0 "
      "-GPSLatitude=35.5125 -GPSLatitudeRef=S -GPSLongitude=139.25 -GPSLongitudeRef=E "
      "-GPSAltitude=12.5 -GPSTimeStamp=10:20:30 -GPSMapDatum=WGS-84 -InteropIndex=R98 "
      "-InteropVersion=0100 '-ThumbnailImage<=" + thumbPath + "' ";
  // With -overwrite_original exiftool leaves no backup copies beside the files, which the removal
  // at the end would miss.
  const std::string exiftool = "exiftool -q -overwrite_original -ExifByteOrder=";
  ASSERT_EQ(0, std::system((exiftool + "MM " + tagging + mainPath).c_str()));
  ASSERT_EQ(0, std::system((exiftool + "II " + tagging + otherPath).c_str()));

  // With -f a missing tag still prints a line; without it, the lines after a gap would move up and
  // be compared under the wrong index.
  std::string query = "exiftool -n -s3 -f";
  for (const char* t : kTags) query += std::string(" -") + t;
  for (const std::string& path : {mainPath, otherPath}) {
    SCOPED_TRACE(path);
    std::vector<std::string> tool = ToolLines(query + " " + path);
    // Guards the indexing of tool below: with fewer lines, tool[kOrder] would read past the end.
    ASSERT_EQ(static_cast<size_t>(kTagCount), tool.size());
    EXPECT_EQ(path == mainPath ? "MM" : "II", tool[kOrder]);

    MemFile m(ReadFile(path));
    Store s;
    CZrImageInfo* st = s.get();
    CZrJpegReader reader(m.stream(), st);
    ASSERT_OK(reader.Open());

    // IFD0.
    EXPECT_EQ(tool[kDesc], Text(st, 270));
    EXPECT_EQ(tool[kMake], Text(st, 271));
    EXPECT_EQ(tool[kModel], Text(st, 272));
    EXPECT_EQ(tool[kSoftware], Text(st, 305));
    EXPECT_EQ(tool[kArtist], Text(st, 315));
    EXPECT_EQ(tool[kCopyright], Text(st, 33432));
    // Exif.
    EXPECT_DOUBLE_EQ(std::stod(tool[kExposure]), Doubles(st, 33434).at(0));
    EXPECT_DOUBLE_EQ(std::stod(tool[kFNumber]), Doubles(st, 33437).at(0));
    EXPECT_EQ(std::stoi(tool[kProgram]), Ints(st, 34850).at(0));
    EXPECT_EQ(std::stoi(tool[kIso]), Ints(st, 34855).at(0));
    EXPECT_EQ(tool[kDateTime], Text(st, 36867));
    EXPECT_EQ(std::stoi(tool[kMetering]), Ints(st, 37383).at(0));
    EXPECT_EQ(std::stoi(tool[kFlash]), Ints(st, 37385).at(0));
    EXPECT_DOUBLE_EQ(std::stod(tool[kFocal]), Doubles(st, 37386).at(0));
    // The value is read as six bytes, three 16-bit integers: the first times the second, over the
    // third. For -0.7 the triple -1, 7, 10 would fit. The cast to double comes before the
    // division, which would otherwise cut the fraction off.
    int16_t bias[3] = {};
    ASSERT_OK(st->GetValue(37380, 17, 6, bias, 0));
    EXPECT_NEAR(std::stod(tool[kBias]), bias[0] * static_cast<double>(bias[1]) / bias[2], 1e-9);
    EXPECT_EQ(tool[kSubSec], Text(st, 37520));
    EXPECT_EQ(std::stoi(tool[kColorSpace]), Ints(st, 40961).at(0));
    // UserComment: the "ASCII" code becomes the value type, the text follows.
    EXPECT_EQ(2u, st->GetValueType(37510, 0));
    std::vector<char> comment(st->GetValueSize(37510, 0));
    ASSERT_OK(st->GetValue(37510, 2, static_cast<uint32_t>(comment.size()), comment.data(), 0));
    // The stored comment may run on past the text, so only as many characters as exiftool printed
    // are compared, five for "hello".
    EXPECT_EQ(tool[kComment], std::string(comment.begin(), comment.end()).substr(0, tool[kComment].size()));
    // LensMake is not an Exif tag of the store: it is kept in the Exif
    // directory's store directory under its tag number.
    EXPECT_EQ(tool[kLensMake], Text(st, 42035, 2));
    // GPS.
    std::vector<uint8_t> version(4, 0);
    ASSERT_OK(st->GetValue(0x30000, st->GetValueType(0x30000, 0), 4, version.data(), 0));
    EXPECT_EQ(tool[kGpsVersion], std::to_string(version[0]) + " " + std::to_string(version[1]) + " " +
                                     std::to_string(version[2]) + " " + std::to_string(version[3]));
    // Each coordinate is three doubles: degrees, minutes, seconds. Latitude 35.5125 is 35, 30, 45,
    // as 30/60 + 45/3600 = 0.5125.
    std::vector<double> lat = Doubles(st, 0x30002), lon = Doubles(st, 0x30004);
    ASSERT_EQ(3u, lat.size());
    ASSERT_EQ(3u, lon.size());
    EXPECT_EQ(1, Ints(st, 0x30001).at(0));  // S
    EXPECT_EQ(2, Ints(st, 0x30003).at(0));  // E
    // The GPS group's coordinate is unsigned; the reference gives the sign.
    EXPECT_NEAR(std::stod(tool[kLat]), (lat[0] + lat[1] / 60 + lat[2] / 3600), 1e-6);
    EXPECT_NEAR(std::stod(tool[kLon]), lon[0] + lon[1] / 60 + lon[2] / 3600, 1e-6);
    EXPECT_DOUBLE_EQ(std::stod(tool[kAlt]), Doubles(st, 0x30006).at(0));
    std::vector<double> time = Doubles(st, 0x30007);
    ASSERT_EQ(3u, time.size());
    char hms[64];
    // %g prints whole numbers without a decimal point, so 10, 20, 30 gives "10:20:30". It does not
    // pad to two digits, so the time tagged above has no part below 10.
    std::snprintf(hms, sizeof hms, "%g:%g:%g", time[0], time[1], time[2]);
    EXPECT_EQ(tool[kTime], hms);
    EXPECT_EQ(tool[kDatum], Text(st, 0x30012));
    // Interoperability.
    EXPECT_EQ(tool[kInteropIndex], Text(st, 1));
    // The string is built from exactly the stored bytes, with no search for a terminator, so the
    // comparison also checks the length: four bytes for "0100".
    std::vector<char> interop(st->GetValueSize(2, 0));
    ASSERT_OK(st->GetValue(2, st->GetValueType(2, 0), static_cast<uint32_t>(interop.size()), interop.data(), 0));
    EXPECT_EQ(tool[kInteropVersion], std::string(interop.begin(), interop.end()));

    // The IFD1 thumbnail: counted, measured, its bytes and its pixels.
    ASSERT_EQ(1u, reader.GetEmbeddedImageCount());
    // Embedded images are addressed from 1 here, so index 1 is the only one counted.
    int32_t w = 0, h = 0, format = 0;
    ASSERT_OK(reader.GetEmbeddedImageWidth(1, &w));
    ASSERT_OK(reader.GetEmbeddedImageHeight(1, &h));
    ASSERT_OK(reader.GetEmbeddedImageFormat(1, &format));
    EXPECT_EQ(32, w);
    EXPECT_EQ(24, h);
    EXPECT_EQ(plavex::kCsRgb8, format);
    // The data is fetched in two calls. The first, with a null data pointer, reports the size; the
    // second fills the buffer allocated from it. The request points at the block, so setting
    // block.data is enough to reuse it.
    ZrDataBlock block = {};
    block.tag = kZrDataBlockTag;
    ZrEmbeddedImageRequest request = {};
    request.kind = 0;
    request.pointer = &block;
    ASSERT_OK(reader.GetEmbeddedImageData(1, &request));
    EXPECT_EQ(static_cast<uint32_t>(std::stoul(tool[kThumbLength])), block.size);
    std::vector<uint8_t> bytes(block.size);
    block.data = bytes.data();
    ASSERT_OK(reader.GetEmbeddedImageData(1, &request));
    // The thumbnail must come back byte for byte as the file exiftool embedded.
    EXPECT_EQ(thumb, bytes);

    Manager mgr;
    ImagePtr img(mgr.NewImage());
    ASSERT_OK(reader.DecodeEmbeddedImage(1, img.get()));
    // ReadPixels reports the image's own row length, which need not equal the reference's 32 * 3 =
    // 96 bytes, so MaxDiff takes one for each side.
    long rowBytes = 0;
    std::vector<uint8_t> pixels = ReadPixels(img.get(), &rowBytes);
    jpegfix::Decoded ref = jpegfix::DecodeReference(thumb, 1);
    ASSERT_TRUE(ref.ok);
    // The library's own decoder rounds its colour conversion within 2 of libjpeg's.
    EXPECT_LE(jpegfix::MaxDiff(pixels.data(), rowBytes, ref.pixels.data(), 32 * 3, 32, 24, 3), 2);
  }
  std::remove(mainPath.c_str());
  std::remove(otherPath.c_str());
  std::remove(thumbPath.c_str());
}

}  // namespace
