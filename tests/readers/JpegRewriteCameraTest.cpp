// Camera JPEG files with a maker note in each layout the reader knows (and
// one of another maker, kept as opaque bytes), GPS, an IFD1 thumbnail, ICC,
// XMP, APP10, APP13, COM and APP14, rewritten through slot 14: exiftool
// finds no new warning and the same tags, exiv2 the segment order of the
// rewrite, and the reopened file holds the same maker-note values. Edited
// store values show up in exiftool's reading and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "filelib/core/ZrInfoTypes.h"
#include "readers/CZrJpegReader.h"
#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"
#include "support/rewrite/RewriteFixtures.h"
#include "support/rewrite/RewriteTools.h"
#include "support/tiff/TiffBuilder.h"
#include "tests/readers/ReaderTestUtil.h"
#include "tests/readers/RewriteTestUtil.h"

using namespace readertest;
using rewritetest::InsertBefore;
using rewritetest::NoteLayout;
using rewritetest::Output;

namespace {

// Layouts of the reader, and a maker note of another maker.
enum class Note { kPlain, kOwnHeader, kUnknownVersion, kCompact, kImplausible, kOtherMaker };

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

std::vector<uint8_t> Profile(const char* name) {
  return ReadFile(std::string(ZR_TEST_COMMON_FILES_DIR) + "/Zerin/Profiles/" + name);
}

std::vector<uint8_t> CameraExif(Note note, bool big) {
  static const std::map<Note, NoteLayout> kLayouts = {
      {Note::kPlain, NoteLayout::kPlain},       {Note::kOwnHeader, NoteLayout::kOwnHeader},
      {Note::kOtherMaker, NoteLayout::kOwnHeader}, {Note::kUnknownVersion, NoteLayout::kUnknownVersion},
      {Note::kCompact, NoteLayout::kCompact},   {Note::kImplausible, NoteLayout::kImplausible}};
  return rewritetest::CameraExif(kLayouts.at(note), big, note == Note::kOtherMaker ? "Other" : "Zerin");
}

std::vector<uint8_t> Resource(uint16_t id, const std::vector<uint8_t>& data, const std::string& name = "") {
  return rewritetest::PhotoshopResource(id, data, name);
}

// The whole file: JFIF, the Exif block, XMP, ICC, the image-information
// block in two APP10 segments, APP13 with IPTC, another and a size-0
// resource, COM and APP14 before the tables.
std::vector<uint8_t> CameraJpeg(Note note, bool big) {
  std::vector<uint8_t> jpeg = jpegfix::Encode(jpegfix::Layout("420", 96, 64));
  jpeg = InsertBefore(jpeg, 0xDB, rewritetest::ExifSegment(CameraExif(note, big)));
  std::vector<uint8_t> xmp = jpegfix::Bytes("http://ns.adobe.com/xap/1.0/");
  const std::vector<uint8_t> packet = jpegfix::Bytes(
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/jpeg</dc:format>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>",
      false);
  xmp.insert(xmp.end(), packet.begin(), packet.end());
  jpeg = InsertBefore(jpeg, 0xDB, jpegfix::Segment(0xFFE1, xmp));
  std::vector<uint8_t> icc = jpegfix::Bytes("ICC_PROFILE");
  icc.push_back(1);
  icc.push_back(1);
  const std::vector<uint8_t> profile = Profile("ZRsRGB.icm");
  icc.insert(icc.end(), profile.begin(), profile.end());
  jpeg = InsertBefore(jpeg, 0xDB, jpegfix::Segment(0xFFE2, icc));
  jpeg = InsertBefore(jpeg, 0xDB, rewritetest::ImageInfoSegments(zrtest::PatternBytes(90), 50));
  jpeg = InsertBefore(jpeg, 0xDB,
                      rewritetest::PhotoshopSegment({Resource(0x0404, rewritetest::SmallIptc()),
                                                     Resource(0x03ED, std::vector<uint8_t>(16, 7)),
                                                     Resource(0x0421, {}, "n")}));
  jpeg = InsertBefore(jpeg, 0xDB, jpegfix::Segment(0xFFFE, jpegfix::Bytes("a comment", false)));
  const std::vector<uint8_t> adobe = {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1};
  return InsertBefore(jpeg, 0xDB, jpegfix::Segment(0xFFEE, adobe));
}

struct Rewritten {
  long code = 0;
  std::vector<uint8_t> bytes;
};

template <typename Edit>
Rewritten RewriteBytes(const std::vector<uint8_t>& in, Edit edit) {
  MemFile m(in);
  Store s;
  CZrJpegReader reader(m.stream(), s.get());
  Rewritten r;
  if ((r.code = Code(reader.Open()))) return r;
  edit(s.get());
  Output out;
  r.code = Code(reader.Rewrite(out.stream()));
  r.bytes = out.Bytes();
  return r;
}
Rewritten RewriteBytes(const std::vector<uint8_t>& in) {
  return RewriteBytes(in, [](CZrImageInfo*) {});
}

// The maker-note values of the file opened anew.
std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> ReopenedMakerNote(const std::vector<uint8_t>& file) {
  MemFile m(file);
  Store s;
  CZrJpegReader reader(m.stream(), s.get());
  EXPECT_OK(reader.Open());
  return rewritetest::MakerNoteValues(s.get());
}

// exiftool's reading of a maker note it does not know: tag name to value.
std::map<std::string, std::string> UnknownMakerTags(const std::string& path) {
  std::map<std::string, std::string> tags;
  std::istringstream in(rewritetest::Run("exiftool -u -a -s -MakerUnknown:all '" + path + "'"));
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(" : ");
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    name.erase(name.find_last_not_of(' ') + 1);
    tags[name] = line.substr(colon + 3);
  }
  return tags;
}

bool IsImageData(uint8_t m) { return m == 0xDB || m == 0xC4 || m == 0xDD || (m >= 0xC0 && m <= 0xCF) || m == 0xDA; }

std::vector<std::vector<uint8_t>> ImageData(const std::vector<uint8_t>& jpeg) {
  std::vector<rewritetest::JpegSegment> segments;
  std::vector<uint8_t> tail;
  EXPECT_TRUE(rewritetest::SplitJpeg(jpeg, &segments, &tail));
  std::vector<std::vector<uint8_t>> out;
  for (const rewritetest::JpegSegment& s : segments) {
    if (IsImageData(s.marker)) out.push_back(s.bytes);
  }
  out.push_back(tail);
  return out;
}

class CameraFiles : public ::testing::TestWithParam<std::tuple<Note, bool>> {};

TEST_P(CameraFiles, ToolsFindTheSameMetadataAfterARewrite) {
  if (!rewritetest::HaveTool("exiftool") || !rewritetest::HaveTool("exiv2")) GTEST_SKIP() << "exiftool or exiv2 missing";
  const Note note = std::get<0>(GetParam());
  const std::vector<uint8_t> in = CameraJpeg(note, std::get<1>(GetParam()));
  const Rewritten r = RewriteBytes(in);
  ASSERT_EQ(0, r.code);
  zrtest::TempFolder folder;
  const std::string before = folder.Write("before.jpg", in), after = folder.Write("after.jpg", r.bytes);
  EXPECT_EQ(ImageData(in), ImageData(r.bytes));
  std::set<std::string> wa = rewritetest::ExifWarnings(before), wb = rewritetest::ExifWarnings(after);
  for (const std::string& w : wb) EXPECT_TRUE(wa.count(w)) << "new warning:" << w;
  for (const std::string& d : rewritetest::TagDifferences(before, after)) ADD_FAILURE() << d;
  // exiftool reads the maker note's entries as before: that of another
  // maker unchanged, a written one with the version and scanner-pointer
  // entries every written maker note has. (The compact layout is written in
  // the current one, on other tags; exiftool reads no entry of an
  // implausible one.)
  if (note != Note::kCompact && note != Note::kImplausible) {
    const std::map<std::string, std::string> a = UnknownMakerTags(before);
    std::map<std::string, std::string> b = UnknownMakerTags(after);
    EXPECT_EQ(6u, a.size());
    if (note != Note::kOtherMaker) {
      EXPECT_EQ("0200", b["Unknown_0x0001"]);
      b.erase("Unknown_0x0001");
      EXPECT_EQ(1u, b.erase("Unknown_0x0e10"));
    }
    EXPECT_EQ(a, b);
  }
  const std::vector<uint8_t> m = rewritetest::Markers(r.bytes);
  EXPECT_EQ(rewritetest::RewrittenOrder(in, 1, 1, false), m);
  EXPECT_EQ(m, rewritetest::Exiv2Markers(after));
  // The maker-note values, or the opaque block, come back from the written
  // file; a second rewrite gives the same bytes.
  EXPECT_EQ(ReopenedMakerNote(in), ReopenedMakerNote(r.bytes));
  EXPECT_FALSE(ReopenedMakerNote(r.bytes).empty());
  const Rewritten again = RewriteBytes(r.bytes);
  ASSERT_EQ(0, again.code);
  EXPECT_EQ(r.bytes, again.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CameraFiles,
    ::testing::Values(std::make_tuple(Note::kPlain, false), std::make_tuple(Note::kPlain, true),
                      std::make_tuple(Note::kOwnHeader, false), std::make_tuple(Note::kOwnHeader, true),
                      std::make_tuple(Note::kUnknownVersion, false), std::make_tuple(Note::kCompact, false),
                      std::make_tuple(Note::kImplausible, false), std::make_tuple(Note::kOtherMaker, true)));

// Values edited in the store: exiftool reads the edited tags with their new
// values and every other tag as before.
TEST(CameraFilesEdited, OnlyTheEditedTagsDiffer) {
  if (!rewritetest::HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  const std::vector<uint8_t> in = CameraJpeg(Note::kOwnHeader, false);
  const std::vector<uint8_t> profile = Profile("ZRAdobe.icm");
  ASSERT_FALSE(profile.empty());
  const Rewritten r = RewriteBytes(in, [&](CZrImageInfo* s) {
    EXPECT_OK(s->SetValue(270, kZrTypeText, 4, "new", 0));
    const int32_t iso = 800;
    EXPECT_OK(s->SetValue(34855, kZrTypeInts, 4, &iso, 0));
    // White balance is an Exif tag the store keeps as it came (directory 2).
    const uint16_t balance = 0;
    EXPECT_OK(s->SetValue(41987, tifftest::kShort, 2, &balance, 2));
    EXPECT_OK(s->RemoveKey(315, 0));
    const double altitude = 250.0;
    EXPECT_OK(s->SetValue(0x30006, kZrTypeDoubles, 8, &altitude, 0));
    const uint8_t iptc[] = {0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04, 0x1C, 0x02, 0x19, 0x00, 0x05, 't', 'h', 'r', 'e', 'e'};
    ZrInfoBlockRequest req = {kZrReqWholeBlock, sizeof iptc, const_cast<uint8_t*>(iptc)};
    EXPECT_OK(s->SetValue(33723, kZrTypeIptc, sizeof req, &req, 0));
    EXPECT_OK(s->SetValue(34675, kZrTypeBytes, static_cast<uint32_t>(profile.size()), profile.data(), 0));
  });
  ASSERT_EQ(0, r.code);
  zrtest::TempFolder folder;
  const std::string before = folder.Write("before.jpg", in), after = folder.Write("after.jpg", r.bytes);
  std::set<std::string> wa = rewritetest::ExifWarnings(before), wb = rewritetest::ExifWarnings(after);
  for (const std::string& w : wb) EXPECT_TRUE(wa.count(w)) << "new warning:" << w;
  const std::map<std::string, std::string> edited = {
      {"IFD0:ImageDescription", "\"new\""}, {"ExifIFD:ISO", "800"},          {"ExifIFD:WhiteBalance", "0"},
      {"IFD0:Artist", "<absent>"},          {"GPS:GPSAltitude", "250"},      {"IPTC:Keywords", "\"three\""}};
  std::set<std::string> seen;
  for (const std::string& d : rewritetest::TagDifferences(before, after)) {
    const std::string tag = d.substr(0, d.find(": "));
    if (tag.rfind("ICC", 0) == 0) {
      seen.insert("ICC");
      continue;
    }
    auto e = edited.find(tag);
    if (e == edited.end()) {
      ADD_FAILURE() << "not edited: " << d;
      continue;
    }
    seen.insert(tag);
    EXPECT_EQ(e->second, d.substr(d.find(" -> ") + 4)) << d;
  }
  for (const auto& e : edited) EXPECT_TRUE(seen.count(e.first)) << e.first;
  EXPECT_TRUE(seen.count("ICC"));
}

}  // namespace

namespace {

// Slots 13 and 12 (a new thumbnail from a source, from a ready JPEG): only
// the thumbnails differ in exiftool's reading, and exiv2 finds the same
// segment order as slot 14 gives.
TEST(CameraFilesThumbnails, NewThumbnailsChangeOnlyTheThumbnails) {
  if (!rewritetest::HaveTool("exiftool") || !rewritetest::HaveTool("exiv2")) GTEST_SKIP() << "exiftool or exiv2 missing";
  const std::vector<uint8_t> in = CameraJpeg(Note::kOwnHeader, false);
  readertest::Manager mgr(16);
  std::vector<uint8_t> px;
  ImagePtr src(rewritetest::MakeSource(mgr.get(), 120, 80, &px));
  const std::vector<uint8_t> ready = jpegfix::Encode(jpegfix::Layout("420", 64, 48));
  ZrDataBlock block = {kZrDataBlockTag, static_cast<uint32_t>(ready.size()), const_cast<uint8_t*>(ready.data())};
  ZrImageDescriptor d = {ZrImageDescriptor::kDataBlock, 0, &block};
  zrtest::TempFolder folder;
  const std::string before = folder.Write("before.jpg", in);
  for (int slot : {13, 12}) {
    SCOPED_TRACE(slot);
    MemFile m(in);
    Store s;
    CZrJpegReader reader(m.stream(), s.get());
    Output out;
    IPlavexDataSource* sources[1] = {src.get()};
    ASSERT_OK(slot == 13 ? reader.RewriteWithImageSources(out.stream(), sources, 1)
                         : reader.RewriteWithImageDescriptors(out.stream(), &d, 1));
    const std::vector<uint8_t> bytes = out.Bytes();
    const std::string after = folder.Write("after.jpg", bytes);
    EXPECT_EQ(ImageData(in), ImageData(bytes));
    std::set<std::string> wa = rewritetest::ExifWarnings(before), wb = rewritetest::ExifWarnings(after);
    for (const std::string& w : wb) EXPECT_TRUE(wa.count(w)) << "new warning:" << w;
    static const std::set<std::string> kThumbnail = {"IFD1:ThumbnailLength", "IFD1:ThumbnailImage",
                                                     "Photoshop:PhotoshopThumbnail"};
    for (const std::string& diff : rewritetest::TagDifferences(before, after)) {
      EXPECT_TRUE(kThumbnail.count(diff.substr(0, diff.find(": ")))) << diff;
    }
    // The Exif thumbnail is the new one (a ready JPEG without its APPn
    // segments).
    {
      MemFile w(bytes);
      Store ws;
      CZrJpegReader written(w.stream(), ws.get());
      ASSERT_OK(written.Open());
      const std::vector<uint8_t> thumb = rewritetest::StoredJpeg(&written, 1);
      if (slot == 13) {
        EXPECT_GE(rewritetest::DecodedPsnr(thumb, px, 120, 80), 30.0);
      } else {
        EXPECT_EQ(jpegfix::StripApp0(ready), thumb);
      }
    }
    const std::vector<uint8_t> markers = rewritetest::Markers(bytes);
    EXPECT_EQ(rewritetest::RewrittenOrder(in, 1, 1, false), markers);
    EXPECT_EQ(markers, rewritetest::Exiv2Markers(after));
  }
}

}  // namespace
