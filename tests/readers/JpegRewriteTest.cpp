// JPEG files written anew through the JPEG reader's rewrite slots: judged by
// exiftool and exiv2, compared byte for byte where the image data must stay,
// and fed segments that lie about their sizes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "filelib/core/ZrImageInfoBlock.h"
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
using rewritetest::JpegSegment;
using rewritetest::Output;

using rewritetest::InsertBefore;
using rewritetest::Markers;

namespace {

const std::vector<uint8_t>& kIptc = rewritetest::SmallIptc();

std::vector<uint8_t> Resource(uint16_t id, const std::vector<uint8_t>& data, const std::string& name = "") {
  return rewritetest::PhotoshopResource(id, data, name);
}
std::vector<uint8_t> Photoshop(const std::vector<std::vector<uint8_t>>& resources) {
  return rewritetest::PhotoshopSegment(resources);
}
std::vector<uint8_t> ThumbnailFile() { return rewritetest::ThumbnailJpeg(); }
std::vector<uint8_t> InfoData() { return zrtest::PatternBytes(100); }

std::vector<uint8_t> ProfileBytes(const std::string& name = "ZRsRGB.icm") {
  zrtest::TempFolder none;
  std::FILE* f = std::fopen((std::string(ZR_TEST_COMMON_FILES_DIR) + "/Zerin/Profiles/" + name).c_str(), "rb");
  std::vector<uint8_t> bytes;
  if (!f) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

// ICC chunks of a profile split in n parts.
std::vector<uint8_t> IccChunks(const std::vector<uint8_t>& profile, int n) {
  std::vector<uint8_t> out;
  const size_t part = (profile.size() + n - 1) / n;
  for (int i = 0; i < n; ++i) {
    std::vector<uint8_t> payload = jpegfix::Bytes("ICC_PROFILE");
    payload.push_back(static_cast<uint8_t>(i + 1));
    payload.push_back(static_cast<uint8_t>(n));
    const size_t from = i * part, to = std::min(profile.size(), from + part);
    payload.insert(payload.end(), profile.begin() + from, profile.begin() + to);
    std::vector<uint8_t> s = jpegfix::Segment(0xFFE2, payload);
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

// A file exiftool tags with Exif, GPS, an IFD1 thumbnail, ICC, XMP, IPTC and
// a comment; APP14 and a Photoshop block of other resources are added.
std::vector<uint8_t> ExiftoolFile(const zrtest::TempFolder& folder, bool progressive, int iccChunks) {
  jpegfix::EncodeOptions o = jpegfix::Layout("420", 160, 120);
  o.progressive = progressive;
  const std::string path = folder.Write("tagged.jpg", jpegfix::Encode(o));
  const std::string thumb = folder.Write("thumb.jpg", jpegfix::Encode(jpegfix::Layout("420", 32, 24)));
  const std::string icc = folder.Write("profile.icc", ProfileBytes());
  const std::string cmd =
      "exiftool -q -overwrite_original -Make=Zerin -Model='ZERIN E1' -ImageDescription=desc -Software=sw "
      "-Artist=art -ISO=400 -ExposureTime=0.004 -FNumber=2.8 -DateTimeOriginal='2024:05:06 07:08:09' "
      "-WhiteBalance#=1 -GPSVersionID=2.2.0.0 -GPSLatitude=35.5 -GPSLatitudeRef=N -GPSLongitude=139.25 "
      "-GPSLongitudeRef=E -GPSAltitude=12 '-ThumbnailImage<=" + thumb + "' -XMP-dc:Title=xt "
      "-IPTC:Keywords=one -IPTC:Keywords=two -Comment=hello " +
      (iccChunks == 1 ? "'-ICC_Profile<=" + icc + "' " : std::string()) + path;
  if (std::system(cmd.c_str()) != 0) return {};
  std::vector<uint8_t> jpeg = folder.Read("tagged.jpg");
  if (iccChunks > 1) jpeg = InsertBefore(jpeg, 0xDB, IccChunks(ProfileBytes(), iccChunks));
  const std::vector<uint8_t> adobe = {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1};
  jpeg = InsertBefore(jpeg, 0xDB, jpegfix::Segment(0xFFEE, adobe));
  // An image-information block in two APP10 segments.
  jpeg = InsertBefore(jpeg, 0xDB, rewritetest::ImageInfoSegments(InfoData(), 60));
  return jpeg;
}

// The image-information block's data in the store; empty without one.
std::vector<uint8_t> StoredInfo(CZrImageInfo* store) {
  ZrImageInfoBlock rec = {};
  if (!store->HasKey(0x80E0A, 0) || Code(store->GetValue(0x80E0A, 270, sizeof rec, &rec, 0))) return {};
  std::vector<uint8_t> data(rec.dataLength);
  rec.data = data.data();
  if (Code(store->GetValue(0x80E0A, 270, sizeof rec, &rec, 0))) return {};
  return data;
}

struct Rewritten {
  long code = 0;
  std::vector<uint8_t> bytes;
};

Rewritten RewriteBytes(const std::vector<uint8_t>& in, CZrImageInfo* store = nullptr) {
  MemFile m(in);
  Store own;
  CZrJpegReader reader(m.stream(), store ? store : own.get());
  Output out;
  Rewritten r;
  r.code = Code(reader.Rewrite(out.stream()));
  r.bytes = out.Bytes();
  return r;
}

bool IsImageData(uint8_t m) { return m == 0xDB || m == 0xC4 || m == 0xDD || (m >= 0xC0 && m <= 0xCF) || m == 0xDA; }

// Tables, frames, scan headers and what follows the scan header.
std::vector<std::vector<uint8_t>> ImageData(const std::vector<uint8_t>& jpeg) {
  std::vector<JpegSegment> segments;
  std::vector<uint8_t> tail;
  EXPECT_TRUE(rewritetest::SplitJpeg(jpeg, &segments, &tail));
  std::vector<std::vector<uint8_t>> out;
  for (const JpegSegment& s : segments) {
    if (IsImageData(s.marker)) out.push_back(s.bytes);
  }
  out.push_back(tail);
  return out;
}

class JpegRewriteTools : public ::testing::TestWithParam<std::tuple<bool, int>> {};

TEST_P(JpegRewriteTools, UneditedFileKeepsItsDataAndMetadata) {
  if (!rewritetest::HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  zrtest::TempFolder folder;
  const bool progressive = std::get<0>(GetParam());
  const int chunks = std::get<1>(GetParam());
  std::vector<uint8_t> in = ExiftoolFile(folder, progressive, chunks);
  ASSERT_FALSE(in.empty());
  Rewritten r = RewriteBytes(in);
  ASSERT_EQ(0, r.code);
  const std::string before = folder.Write("before.jpg", in), after = folder.Write("after.jpg", r.bytes);
  // Image data byte for byte.
  EXPECT_EQ(ImageData(in), ImageData(r.bytes));
  // exiftool finds nothing new to warn about, and the same metadata.
  std::set<std::string> wa = rewritetest::ExifWarnings(before), wb = rewritetest::ExifWarnings(after);
  for (const std::string& w : wb) EXPECT_TRUE(wa.count(w)) << "new warning:" << w;
  for (const std::string& d : rewritetest::TagDifferences(before, after)) ADD_FAILURE() << d;
  // The segment order: APP14, COM and the rest as they came, the Exif block
  // at its place, the ICC chunks once at the first of them, the
  // image-information block in one segment at the first APP10, no XMP; and
  // exiv2 reads the same order.
  const int iccChunks = static_cast<int>((ProfileBytes().size() + 65516) / 65517);
  const std::vector<uint8_t> m = Markers(r.bytes);
  EXPECT_EQ(rewritetest::RewrittenOrder(in, iccChunks, 1, false), m);
  EXPECT_EQ(1, std::count(m.begin(), m.end(), 0xE1));
  EXPECT_EQ(1, std::count(m.begin(), m.end(), 0xED));
  if (rewritetest::HaveTool("exiv2")) {
    EXPECT_EQ(m, rewritetest::Exiv2Markers(after));
  }
  // The reopened file holds the image-information block.
  {
    MemFile reopened(r.bytes);
    Store s;
    CZrJpegReader reader(reopened.stream(), s.get());
    ASSERT_OK(reader.Open());
    EXPECT_EQ(InfoData(), StoredInfo(s.get()));
  }
  // A second rewrite of the written file gives the same bytes.
  Rewritten again = RewriteBytes(r.bytes);
  ASSERT_EQ(0, again.code);
  EXPECT_EQ(r.bytes, again.bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, JpegRewriteTools,
                         ::testing::Values(std::make_tuple(false, 1), std::make_tuple(true, 1),
                                           std::make_tuple(false, 3)));

// Edited values reach the written file and come back on reading it.
TEST(JpegRewrite, EditedStoreValuesAreWritten) {
  tifftest::TiffBuilder exif(true);
  int ifd0 = exif.AddIfd();
  int sub = exif.AddIfd();
  exif.Ascii(ifd0, 270, "old");
  exif.Ascii(ifd0, 305, "software");
  exif.IfdPointer(ifd0, 34665, sub);
  exif.Short(sub, 34855, {100});
  std::vector<uint8_t> in = jpegfix::InsertAfterSoi(jpegfix::Encode(jpegfix::Layout("420", 64, 48)),
                                                    rewritetest::ExifSegment(exif.Build()), true);
  MemFile m(in);
  Store s;
  CZrJpegReader reader(m.stream(), s.get());
  ASSERT_OK(reader.Open());
  CZrImageInfo* st = s.get();
  ASSERT_OK(st->SetValue(270, kZrTypeText, 4, "new", 0));
  const int32_t iso = 800, program = 2;
  ASSERT_OK(st->SetValue(34855, kZrTypeInts, 4, &iso, 0));
  ASSERT_OK(st->DeclareKey(34850));
  ASSERT_OK(st->SetValue(34850, kZrTypeInts, 4, &program, 0));
  ASSERT_OK(st->RemoveKey(305, 0));
  std::vector<uint8_t> profile = ProfileBytes();
  ASSERT_OK(st->DeclareKey(34675));
  ASSERT_OK(st->SetValue(34675, kZrTypeBytes, static_cast<uint32_t>(profile.size()), profile.data(), 0));
  Output out;
  ASSERT_OK(reader.Rewrite(out.stream()));
  EXPECT_FALSE(st->HasKey(0x800A2, 0));

  MemFile m2(out.Bytes());
  Store s2;
  CZrJpegReader again(m2.stream(), s2.get());
  ASSERT_OK(again.Open());
  CZrImageInfo* st2 = s2.get();
  char text[8] = {0};
  ASSERT_OK(st2->GetValue(270, kZrTypeText, st2->GetValueSize(270, 0), text, 0));
  EXPECT_STREQ("new", text);
  int32_t v = 0;
  ASSERT_OK(st2->GetValue(34855, kZrTypeInts, 4, &v, 0));
  EXPECT_EQ(800, v);
  ASSERT_OK(st2->GetValue(34850, kZrTypeInts, 4, &v, 0));
  EXPECT_EQ(2, v);
  EXPECT_FALSE(st2->HasKey(305, 0));
  ASSERT_EQ(profile.size(), st2->GetValueSize(34675, 0));
  std::vector<uint8_t> back(profile.size());
  ASSERT_OK(st2->GetValue(34675, kZrTypeBytes, static_cast<uint32_t>(back.size()), back.data(), 0));
  EXPECT_EQ(profile, back);
}

// APP13: resources of size 0 stay, lying sizes end the list, other kinds of
// APP13 are copied, and a store without IPTC drops only the IPTC resource.
TEST(JpegRewrite, PhotoshopSegmentRebuild) {
  const std::vector<uint8_t> base = jpegfix::Encode(jpegfix::Layout("420", 32, 16));
  const std::vector<uint8_t> other = Resource(0x03ED, std::vector<uint8_t>(16, 7));
  const std::vector<uint8_t> empty = Resource(0x0421, {}, "n");
  auto app13 = [&](const std::vector<uint8_t>& in) -> std::vector<uint8_t> {
    Rewritten r = RewriteBytes(in);
    EXPECT_EQ(0, r.code);
    std::vector<JpegSegment> segs;
    std::vector<uint8_t> tail;
    EXPECT_TRUE(rewritetest::SplitJpeg(r.bytes, &segs, &tail));
    for (const JpegSegment& s : segs) {
      if (s.marker == 0xED) return std::vector<uint8_t>(s.bytes.begin() + 4, s.bytes.end());
    }
    return {};
  };
  auto contains = [](const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
  };
  // IPTC, a size-0 resource and another: all three come back.
  std::vector<uint8_t> a = app13(InsertBefore(base, 0xDB, Photoshop({Resource(0x0404, kIptc), empty, other})));
  EXPECT_TRUE(contains(a, Resource(0x0404, kIptc)));
  EXPECT_TRUE(contains(a, empty));
  EXPECT_TRUE(contains(a, other));
  // A resource whose size runs past the segment ends the list: what came
  // before it and the store's IPTC stay; the scan follows unharmed.
  std::vector<uint8_t> liar = Resource(0x03F3, std::vector<uint8_t>(8, 1));
  liar[11] = 0xF0;  // data size far past the segment
  std::vector<uint8_t> in = InsertBefore(base, 0xDB, Photoshop({other, liar, Resource(0x0404, kIptc)}));
  std::vector<uint8_t> b = app13(in);
  EXPECT_TRUE(contains(b, other));
  EXPECT_FALSE(contains(b, std::vector<uint8_t>(liar.begin(), liar.begin() + 6)));
  Rewritten r = RewriteBytes(in);
  EXPECT_EQ(ImageData(in), ImageData(r.bytes));
  // A name longer than the segment: the same.
  std::vector<uint8_t> longName = {'8', 'B', 'I', 'M', 0x03, 0xF4, 0xFF, 'x'};
  EXPECT_TRUE(contains(app13(InsertBefore(base, 0xDB, Photoshop({other, longName}))), other));
  // Another kind of APP13 is copied unchanged.
  std::vector<uint8_t> foreign = jpegfix::Segment(0xFFED, jpegfix::Bytes("Other 1.0 data"));
  std::vector<uint8_t> c = app13(InsertBefore(base, 0xDB, foreign));
  EXPECT_EQ(std::vector<uint8_t>(foreign.begin() + 4, foreign.end()), c);
  // The store without IPTC: only 0x0404 goes.
  MemFile m(InsertBefore(base, 0xDB, Photoshop({Resource(0x0404, kIptc), other})));
  Store s;
  CZrJpegReader reader(m.stream(), s.get());
  ASSERT_OK(reader.Open());
  ASSERT_OK(s.get()->RemoveKey(33723, 0));
  Output out;
  ASSERT_OK(reader.Rewrite(out.stream()));
  std::vector<uint8_t> d = out.Bytes();
  EXPECT_TRUE(contains(d, other));
  EXPECT_FALSE(contains(d, kIptc));
}

// Photoshop's empty IPTC resource beside its digest: the file opens without
// an IPTC key, an unedited rewrite copies the segment unchanged, and an IPTC
// block set afterwards takes the empty resource's place.
TEST(JpegRewrite, EmptyIptcResourceIsCopiedUnlessIptcIsSet) {
  const std::vector<uint8_t> base = jpegfix::Encode(jpegfix::Layout("420", 32, 16));
  const std::vector<uint8_t> digest = Resource(0x0425, std::vector<uint8_t>(16, 0x5A));
  const std::vector<uint8_t> segment = Photoshop({digest, Resource(0x0404, {}), Resource(0x03ED, {1, 2, 3, 4})});
  const std::vector<uint8_t> in = InsertBefore(base, 0xDB, segment);
  auto app13 = [](const std::vector<uint8_t>& jpeg) {
    std::vector<JpegSegment> segs;
    std::vector<uint8_t> tail;
    EXPECT_TRUE(rewritetest::SplitJpeg(jpeg, &segs, &tail));
    for (const JpegSegment& s : segs) {
      if (s.marker == 0xED) return s.bytes;
    }
    return std::vector<uint8_t>();
  };
  MemFile m(in);
  Store s;
  CZrJpegReader reader(m.stream(), s.get());
  ASSERT_OK(reader.Open());
  EXPECT_FALSE(s.get()->HasKey(33723, 0));
  Output out;
  ASSERT_OK(reader.Rewrite(out.stream()));
  EXPECT_EQ(app13(out.Bytes()), segment);
  EXPECT_EQ(ImageData(in), ImageData(out.Bytes()));

  ZrInfoBlockRequest req = {kZrReqWholeBlock, static_cast<uint32_t>(kIptc.size()), const_cast<uint8_t*>(kIptc.data())};
  ASSERT_OK(s.get()->DeclareKey(33723));
  ASSERT_OK(s.get()->SetValue(33723, kZrTypeIptc, sizeof req, &req, 0));
  Output edited;
  ASSERT_OK(reader.Rewrite(edited.stream()));
  EXPECT_EQ(app13(edited.Bytes()), Photoshop({digest, Resource(0x0404, kIptc), Resource(0x03ED, {1, 2, 3, 4})}));
}

// A phone's GPS directory with values the reader cannot convert: exiftool
// finds every GPS entry of the input in the rewritten file, the text
// coordinate with one reading as the numbers it reads, the others as they
// were.
TEST(JpegRewrite, GpsEntriesNotConvertedAreKept) {
  if (!rewritetest::HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  zrtest::TempFolder folder;
  const std::string in = folder.Write("in.jpg", InsertBefore(jpegfix::Encode(jpegfix::Layout("420", 32, 16)), 0xDB,
                                                             rewritetest::ExifSegment(rewritetest::PhoneGpsExif(false))));
  Rewritten r = RewriteBytes(folder.Read("in.jpg"));
  ASSERT_EQ(0, r.code);
  const std::string out = folder.Write("out.jpg", r.bytes);
  auto gpsTags = [](const std::map<std::string, std::string>& tags) {
    std::map<std::string, std::string> g;
    for (const auto& kv : tags) {
      if (kv.first.compare(0, 4, "GPS:") == 0) g.insert(kv);
    }
    return g;
  };
  const std::map<std::string, std::string> before = gpsTags(rewritetest::ExifTags(in));
  const std::map<std::string, std::string> after = gpsTags(rewritetest::ExifTags(out));
  ASSERT_EQ(before.size(), 10u);
  EXPECT_EQ(after.size(), before.size());
  for (const auto& kv : before) {
    if (kv.first == "GPS:GPSLatitude") continue;
    EXPECT_EQ(after.count(kv.first) ? after.at(kv.first) : "(dropped)", kv.second) << kv.first;
  }
  ASSERT_TRUE(after.count("GPS:GPSLatitude"));
  EXPECT_NEAR(std::atof(after.at("GPS:GPSLatitude").c_str()), 52 + 50 / 60.0 + 34.0118 / 3600, 1e-6);
}

TEST(JpegRewrite, BadSegmentLengthsAndOversizedBlocks) {
  const std::vector<uint8_t> base = jpegfix::Encode(jpegfix::Layout("420", 32, 16));
  // APP1 of length 0 and 1, an APP0 too short for its identifier.
  for (uint8_t length : {0, 1}) {
    std::vector<uint8_t> in = base;
    const std::vector<uint8_t> bad = {0xFF, 0xE1, 0x00, length};
    in.insert(in.begin() + 2, bad.begin(), bad.end());
    Store s;
    MemFile m(in);
    CZrJpegReader reader(m.stream(), s.get());
    Output out;
    const long code = Code(reader.Rewrite(out.stream()));
    EXPECT_TRUE(code == 1303 || code == 1302) << code;
  }
  // A store with an IPTC block too large for one APP13, or an ICC profile of
  // more than 255 chunks, is refused rather than written with a wrapped length.
  {
    MemFile m(base);
    Store s;
    CZrJpegReader reader(m.stream(), s.get());
    ASSERT_OK(reader.Open());
    std::vector<uint8_t> profile(255u * 65517u + 1u, 1);
    ASSERT_OK(s.get()->DeclareKey(34675));
    ASSERT_OK(s.get()->SetValue(34675, kZrTypeBytes, static_cast<uint32_t>(profile.size()), profile.data(), 0));
    Output out(32u << 20);
    EXPECT_EQ(1324, Code(reader.Rewrite(out.stream())));
  }
  {
    std::vector<uint8_t> iptc;
    for (int i = 0; i < 300; ++i) {
      const uint8_t head[5] = {0x1C, 0x02, 0x19, 0x00, 250};
      iptc.insert(iptc.end(), head, head + 5);
      iptc.insert(iptc.end(), 250, 'k');
    }
    MemFile m(InsertBefore(base, 0xDB, Photoshop({Resource(0x0404, kIptc)})));
    Store s;
    CZrJpegReader reader(m.stream(), s.get());
    ASSERT_OK(reader.Open());
    ZrInfoBlockRequest req = {kZrReqWholeBlock, static_cast<uint32_t>(iptc.size()), iptc.data()};
    ASSERT_OK(s.get()->SetValue(33723, kZrTypeIptc, sizeof req, &req, 0));
    Output out;
    EXPECT_EQ(1324, Code(reader.Rewrite(out.stream())));
  }
}

// An Exif block with a camera maker note whose tag 0xA2 records the length of
// the image data: the written file's tag holds the new length and the check
// on reading it gives the same verdict.
TEST(JpegRewrite, ImageDataLengthIsPatched) {
  const std::vector<uint8_t> base = jpegfix::Encode(jpegfix::Layout("420", 48, 32));
  for (bool intact : {true, false}) {
    SCOPED_TRACE(intact);
    tifftest::TiffBuilder note(false);
    int nd = note.AddIfd();
    const long sos = jpegfix::FindMarker(base, 0xDA);
    const uint32_t sosLength = static_cast<uint32_t>(base[sos + 2] << 8 | base[sos + 3]);
    const uint32_t dataLength = static_cast<uint32_t>(base.size() - (sos + 2 + sosLength));
    note.Long(nd, 0xA2, {intact ? dataLength : dataLength + 5});
    tifftest::TiffBuilder exif(false);
    int ifd0 = exif.AddIfd();
    int sub = exif.AddIfd();
    exif.Ascii(ifd0, 271, "Zerin");
    exif.Ascii(ifd0, 272, "ZERIN E1");
    exif.IfdPointer(ifd0, 34665, sub);
    exif.Bytes(sub, 37500, tifftest::kUndefined, tifftest::MakerNoteWithHeader(note));
    std::vector<uint8_t> in = jpegfix::InsertAfterSoi(base, rewritetest::ExifSegment(exif.Build()), true);
    Rewritten r = RewriteBytes(in);
    ASSERT_EQ(0, r.code);
    MemFile m(r.bytes);
    Store s;
    CZrJpegReader reader(m.stream(), s.get());
    ASSERT_OK(reader.Open());
    int32_t verdict[2] = {0, 0};
    ASSERT_OK(s.get()->GetValue(0x80E04, 269, 8, verdict, 0));
    EXPECT_EQ(intact ? 100 : 0, verdict[0]);
  }
}

}  // namespace

namespace {

// The JPEG of each thumbnail place of a written file.
struct Thumbnails {
  std::vector<uint8_t> jfxx, exif, photoshop;
};
Thumbnails FindThumbnails(const std::vector<uint8_t>& file) {
  Thumbnails t;
  std::vector<JpegSegment> segs;
  std::vector<uint8_t> tail;
  EXPECT_TRUE(rewritetest::SplitJpeg(file, &segs, &tail));
  for (const JpegSegment& s : segs) {
    if (s.marker == 0xE0 && s.bytes.size() > 10 && std::memcmp(&s.bytes[4], "JFXX", 5) == 0) {
      t.jfxx.assign(s.bytes.begin() + 10, s.bytes.end());
    }
    if (s.marker == 0xED) {
      const uint8_t sig[6] = {'8', 'B', 'I', 'M', 0x04, 0x0C};
      auto at = std::search(s.bytes.begin(), s.bytes.end(), sig, sig + 6);
      if (at != s.bytes.end() && s.bytes.end() - at > 40) {
        const size_t size = static_cast<size_t>(at[8]) << 24 | at[9] << 16 | at[10] << 8 | at[11];
        t.photoshop.assign(at + 40, at + 12 + std::min<size_t>(size, s.bytes.end() - at - 12));
      }
    }
  }
  MemFile m(file);
  Store s;
  CZrJpegReader reader(m.stream(), s.get());
  if (Code(reader.Open()) || reader.GetEmbeddedImageCount() < 1) return t;
  t.exif = rewritetest::StoredJpeg(&reader, 1);
  return t;
}

TEST(JpegRewriteThumbnails, FromSourcesAtBothTileSizes) {
  for (long tile : {16L, 256L}) {
    SCOPED_TRACE(tile);
    readertest::Manager mgr(tile);
    std::vector<uint8_t> px;
    ImagePtr src(rewritetest::MakeSource(mgr.get(), 160, 120, &px));
    MemFile m(ThumbnailFile());
    Store s;
    CZrJpegReader reader(m.stream(), s.get());
    Output out;
    IPlavexDataSource* sources[1] = {src.get()};
    ASSERT_OK(reader.RewriteWithImageSources(out.stream(), sources, 1));
    Thumbnails t = FindThumbnails(out.Bytes());
    EXPECT_GE(rewritetest::DecodedPsnr(t.jfxx, px, 160, 120), 30.0);
    EXPECT_GE(rewritetest::DecodedPsnr(t.exif, px, 160, 120), 30.0);
    EXPECT_GE(rewritetest::DecodedPsnr(t.photoshop, px, 160, 120), 30.0);
    // The image data stays.
    EXPECT_EQ(ImageData(m.bytes()), ImageData(out.Bytes()));
  }
}

TEST(JpegRewriteThumbnails, FromReadyJpegDescriptors) {
  std::vector<uint8_t> px = jpegfix::MakePixels(96, 72, 3, 5);
  jpegfix::EncodeOptions o = jpegfix::Layout("444", 96, 72);
  o.quality = 95;
  // A ready JPEG with an APP1 of its own: the JFXX copy keeps it, the Exif
  // thumbnail loses it, and the caller's bytes stay as they were.
  std::vector<uint8_t> ready = jpegfix::InsertAfterSoi(jpegfix::Encode(o, px), jpegfix::Segment(0xFFE1, jpegfix::Bytes("Other APP1 data")));
  const std::vector<uint8_t> copy = ready;
  ZrDataBlock block = {kZrDataBlockTag, static_cast<uint32_t>(ready.size()), ready.data()};
  ZrImageDescriptor d = {ZrImageDescriptor::kDataBlock, 0, &block};
  MemFile m(ThumbnailFile());
  Store s;
  CZrJpegReader reader(m.stream(), s.get());
  Output out;
  ASSERT_OK(reader.RewriteWithImageDescriptors(out.stream(), &d, 1));
  EXPECT_EQ(copy, ready);
  EXPECT_EQ(copy.size(), block.size);
  Thumbnails t = FindThumbnails(out.Bytes());
  EXPECT_EQ(ready, t.jfxx);
  EXPECT_EQ(ready, t.photoshop);
  EXPECT_GE(rewritetest::DecodedPsnr(t.exif, px, 96, 72), 30.0);
  EXPECT_EQ(-1, jpegfix::FindMarker(t.exif, 0xE1));
  // A second rewrite strips the same bytes again.
  Output out2;
  ASSERT_OK(reader.RewriteWithImageDescriptors(out2.stream(), &d, 1));
  EXPECT_EQ(out.Bytes(), out2.Bytes());
}

// A thumbnail too large for the Exif segment at code 11 is made again at
// lower codes; when even code 1 does not fit, the rewrite fails with 1324.
TEST(JpegRewriteThumbnails, ExifThumbnailTooLargeRetriesDown) {
  readertest::Manager mgr(256);
  std::vector<uint8_t> px;
  ImagePtr fits(rewritetest::MakeSource(mgr.get(), 640, 480, &px));
  ImagePtr noise(rewritetest::MakeNoise(mgr.get(), 1200, 900));
  std::vector<uint8_t> base = ThumbnailFile();
  // Only the Exif block carries a thumbnail here: JFXX and APP13 go.
  std::vector<JpegSegment> segs;
  std::vector<uint8_t> tail, in;
  ASSERT_TRUE(rewritetest::SplitJpeg(base, &segs, &tail));
  for (const JpegSegment& sg : segs) {
    if (sg.marker != 0xED && !(sg.marker == 0xE0 && sg.bytes[4] == 'J' && sg.bytes[5] == 'F' && sg.bytes[6] == 'X')) {
      in.insert(in.end(), sg.bytes.begin(), sg.bytes.end());
    }
  }
  in.insert(in.end(), tail.begin(), tail.end());
  {
    MemFile m(in);
    Store s;
    CZrJpegReader reader(m.stream(), s.get());
    Output out;
    IPlavexDataSource* sources[1] = {fits.get()};
    ASSERT_OK(reader.RewriteWithImageSources(out.stream(), sources, 1));
    std::vector<uint8_t> bytes = out.Bytes();
    Thumbnails t = FindThumbnails(bytes);
    EXPECT_GT(rewritetest::DecodedPsnr(t.exif, px, 640, 480), 20.0);
    EXPECT_EQ(ImageData(in), ImageData(bytes));
  }
  {
    MemFile m(in);
    Store s;
    CZrJpegReader reader(m.stream(), s.get());
    Output out;
    IPlavexDataSource* sources[1] = {noise.get()};
    EXPECT_EQ(1324, Code(reader.RewriteWithImageSources(out.stream(), sources, 1)));
  }
}

}  // namespace

namespace {

// An output that fails at its n-th write, for every n a rewrite makes: each
// fails cleanly, thumbnails and Photoshop rebuild included.
TEST(JpegRewriteFailures, OutputFailingAtEveryWrite) {
  readertest::Manager mgr(16);
  std::vector<uint8_t> px;
  ImagePtr src(rewritetest::MakeSource(mgr.get(), 48, 32, &px));
  const std::vector<uint8_t> in = ThumbnailFile();
  uint32_t total = 0;
  {
    MemFile m(in);
    Store s;
    CZrJpegReader reader(m.stream(), s.get());
    rewritetest::FailingOutput counting(4u << 20, 0);
    IPlavexDataSource* sources[1] = {src.get()};
    ASSERT_OK(reader.RewriteWithImageSources(&counting, sources, 1));
    total = counting.Writes();
  }
  ASSERT_GT(total, 10u);
  for (uint32_t n = 1; n <= total; ++n) {
    MemFile m(in);
    Store s;
    CZrJpegReader reader(m.stream(), s.get());
    rewritetest::FailingOutput out(4u << 20, n);
    IPlavexDataSource* sources[1] = {src.get()};
    EXPECT_NE(0, Code(reader.RewriteWithImageSources(&out, sources, 1))) << n;
    EXPECT_FALSE(s.get()->HasKey(0x800A2, 0));
  }
}

}  // namespace

namespace {

// APP1 segments other than the file's own Exif block and XMP are copied; an
// Exif block the open could not read is copied unchanged too.
TEST(JpegRewrite, OtherApp1SegmentsAreKept) {
  const std::vector<uint8_t> base = jpegfix::Encode(jpegfix::Layout("420", 32, 16));
  const std::vector<uint8_t> other = jpegfix::Segment(0xFFE1, jpegfix::Bytes("Other APP1 segment"));
  std::vector<uint8_t> broken = {'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 1, 2, 3, 4, 5, 6};
  const std::vector<uint8_t> unreadable = jpegfix::Segment(0xFFE1, broken);
  for (const std::vector<uint8_t>* segment : {&other, &unreadable}) {
    const std::vector<uint8_t> in = InsertBefore(base, 0xDB, *segment);
    Rewritten r = RewriteBytes(in);
    ASSERT_EQ(0, r.code);
    EXPECT_NE(r.bytes.end(), std::search(r.bytes.begin(), r.bytes.end(), segment->begin(), segment->end()));
    EXPECT_EQ(ImageData(in), ImageData(r.bytes));
  }
  // Slot 12 with no descriptor treats the Photoshop block as slot 14 does.
  const std::vector<uint8_t> in = InsertBefore(base, 0xDB, Photoshop({Resource(0x0404, kIptc)}));
  MemFile m(in);
  Store s;
  CZrJpegReader reader(m.stream(), s.get());
  Output out;
  ZrImageDescriptor none = {0, 0, nullptr};
  ASSERT_OK(reader.RewriteWithImageDescriptors(out.stream(), &none, 0));
  EXPECT_EQ(RewriteBytes(in).bytes, out.Bytes());
}

}  // namespace

namespace {

std::vector<uint8_t> SmallExifJpeg() {
  tifftest::TiffBuilder exif(false);
  int ifd0 = exif.AddIfd();
  int sub = exif.AddIfd();
  exif.Ascii(ifd0, 270, "desc");
  exif.IfdPointer(ifd0, 34665, sub);
  exif.Short(sub, 34855, {100});
  return jpegfix::InsertAfterSoi(jpegfix::Encode(jpegfix::Layout("420", 32, 16)),
                                 rewritetest::ExifSegment(exif.Build()), true);
}

template <typename Edit>
long RewriteEdited(const std::vector<uint8_t>& in, Edit edit, std::vector<uint8_t>* bytes = nullptr) {
  MemFile m(in);
  Store s;
  CZrJpegReader reader(m.stream(), s.get());
  if (const long code = Code(reader.Open())) return code;
  edit(s.get());
  Output out(2u << 20);
  const long code = Code(reader.Rewrite(out.stream()));
  if (bytes) *bytes = out.Bytes();
  return code;
}

// Blocks that do not fit one segment are refused, never written with a
// wrapped length: the Exif block of slot 14 and a new Photoshop segment
// (the file has none).
TEST(JpegRewrite, BlocksTooLargeForTheirSegment) {
  const std::string text(70000, 'x');
  EXPECT_EQ(1324, RewriteEdited(SmallExifJpeg(), [&](CZrImageInfo* s) {
    EXPECT_OK(s->SetValue(270, kZrTypeText, static_cast<uint32_t>(text.size() + 1), text.c_str(), 0));
  }));
  // Just below the limit the segment is written and reads back.
  const std::string fits(65000, 'y');
  std::vector<uint8_t> bytes;
  ASSERT_EQ(0, RewriteEdited(SmallExifJpeg(), [&](CZrImageInfo* s) {
    EXPECT_OK(s->SetValue(270, kZrTypeText, static_cast<uint32_t>(fits.size() + 1), fits.c_str(), 0));
  }, &bytes));
  {
    MemFile m(bytes);
    Store s;
    CZrJpegReader reader(m.stream(), s.get());
    ASSERT_OK(reader.Open());
    EXPECT_EQ(fits.size() + 1, s.get()->GetValueSize(270, 0));
  }
  std::vector<uint8_t> iptc;
  for (int i = 0; i < 300; ++i) {
    const uint8_t head[5] = {0x1C, 0x02, 0x19, 0x00, 250};
    iptc.insert(iptc.end(), head, head + 5);
    iptc.insert(iptc.end(), 250, 'k');
  }
  EXPECT_EQ(1324, RewriteEdited(jpegfix::Encode(jpegfix::Layout("420", 32, 16)), [&](CZrImageInfo* s) {
    ZrInfoBlockRequest req = {kZrReqWholeBlock, static_cast<uint32_t>(iptc.size()), iptc.data()};
    EXPECT_OK(s->DeclareKey(33723));
    EXPECT_OK(s->SetValue(33723, kZrTypeIptc, sizeof req, &req, 0));
  }));
}

// Segment lengths that cannot hold the segment's own fields end the rewrite
// with 1303, whichever handler meets them; a reader without store writes
// nothing and says so.
TEST(JpegRewrite, ShortSegmentsAndNoStore) {
  const std::vector<uint8_t> base = jpegfix::StripApp0(jpegfix::Encode(jpegfix::Layout("420", 32, 16)));
  readertest::Manager mgr(16);
  std::vector<uint8_t> px;
  ImagePtr src(rewritetest::MakeSource(mgr.get(), 16, 16, &px));
  struct Case {
    std::vector<uint8_t> segment;
    bool newThumbnail;
  } cases[] = {
      {{0xFF, 0xE0, 0x00, 0x05, 'J', 'F', 'X'}, true},   // APP0 shorter than its identifier
      {{0xFF, 0xE0, 0x00, 0x01}, true},
      {{0xFF, 0xED, 0x00, 0x01}, false},                 // APP13
      {{0xFF, 0xFE, 0x00, 0x01}, false},                 // COM, copied
      {{0xFF, 0xE2, 0x00, 0x00}, false},                 // APP2, skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(c.segment[1]) << " " << int(c.segment[3]));
    std::vector<uint8_t> in = base;
    in.insert(in.begin() + 2, c.segment.begin(), c.segment.end());
    MemFile m(in);
    Store s;
    CZrJpegReader reader(m.stream(), s.get());
    Output out;
    IPlavexDataSource* sources[1] = {src.get()};
    const long code = Code(c.newThumbnail ? reader.RewriteWithImageSources(out.stream(), sources, 1)
                                          : reader.Rewrite(out.stream()));
    // The open may already refuse the segment (a comment with 1304).
    EXPECT_TRUE(code == 1302 || code == 1303 || code == 1304) << code;
  }
  MemFile m(base);
  CZrJpegReader storeless(m.stream(), nullptr);
  Output out;
  EXPECT_EQ(1014, Code(storeless.Rewrite(out.stream())));
  EXPECT_TRUE(out.Bytes().empty());
}

// A store that still holds an image-check position from elsewhere: it goes
// when the rewrite starts, and nothing is patched through it.
TEST(JpegRewrite, StaleImageCheckPositionIsDropped) {
  const std::vector<uint8_t> in = SmallExifJpeg();
  std::vector<uint8_t> plain, stale;
  ASSERT_EQ(0, RewriteEdited(in, [](CZrImageInfo*) {}, &plain));
  ASSERT_EQ(0, RewriteEdited(in, [](CZrImageInfo* s) {
    const uint8_t rec[8] = {8, 0, 0, 0, 0, 1, 0, 0};  // the first IFD0 entry
    EXPECT_OK(s->DeclareKey(0x800A2));
    EXPECT_OK(s->SetValue(0x800A2, 268, 8, rec, 0));
  }, &stale));
  EXPECT_EQ(plain, stale);
}

// A second Exif APP1 is copied as it stands; the file's Exif block (the
// first, which other readers take too) is written once, at its place, with
// the edited values.
TEST(JpegRewrite, SecondExifSegmentIsCopied) {
  tifftest::TiffBuilder other(true);
  other.Ascii(other.AddIfd(), 270, "second");
  const std::vector<uint8_t> second = rewritetest::ExifSegment(other.Build());
  const std::vector<uint8_t> in = InsertBefore(SmallExifJpeg(), 0xDB, second);
  std::vector<uint8_t> out;
  ASSERT_EQ(0, RewriteEdited(in, [](CZrImageInfo* s) { EXPECT_OK(s->SetValue(270, kZrTypeText, 4, "new", 0)); },
                             &out));
  std::vector<JpegSegment> segs;
  std::vector<uint8_t> tail;
  ASSERT_TRUE(rewritetest::SplitJpeg(out, &segs, &tail));
  std::vector<std::vector<uint8_t>> app1;
  for (const JpegSegment& s : segs) {
    if (s.marker == 0xE1) app1.push_back(s.bytes);
  }
  ASSERT_EQ(2u, app1.size());
  EXPECT_EQ(second, app1[1]);
  const std::string text = "new";
  EXPECT_NE(app1[0].end(), std::search(app1[0].begin(), app1[0].end(), text.begin(), text.end()));
  // exiftool, which reads the first Exif block, sees the edit.
  if (rewritetest::HaveTool("exiftool")) {
    zrtest::TempFolder folder;
    EXPECT_EQ("\"new\"", rewritetest::ExifTags(folder.Write("two.jpg", out))["IFD0:ImageDescription"]);
  }
}

// An ICC profile the store names by its file: the file's bytes are written
// as the chunks; a file over the bound fails the rewrite.
TEST(JpegRewrite, ProfileNamedByItsFile) {
  zrtest::TempFolder folder;
  const std::vector<uint8_t> profile = ProfileBytes();
  ASSERT_FALSE(profile.empty());
  const std::string path = folder.Write("p.icc", profile);
  const std::string big = folder.Write("big.icc", {});
  ASSERT_EQ(0, ::truncate(big.c_str(), (64L << 20) + 1));
  const std::vector<uint8_t> in = jpegfix::Encode(jpegfix::Layout("420", 32, 16));
  auto named = [](const std::string& name) {
    return [name](CZrImageInfo* s) {
      EXPECT_OK(s->DeclareKey(34675));
      EXPECT_OK(s->SetValue(34675, kZrTypeFileName, static_cast<uint32_t>(name.size() + 1), name.c_str(), 0));
    };
  };
  std::vector<uint8_t> out;
  ASSERT_EQ(0, RewriteEdited(in, named(path), &out));
  MemFile m(out);
  Store s;
  CZrJpegReader reader(m.stream(), s.get());
  ASSERT_OK(reader.Open());
  ASSERT_EQ(profile.size(), s.get()->GetValueSize(34675, 0));
  std::vector<uint8_t> back(profile.size());
  ASSERT_OK(s.get()->GetValue(34675, kZrTypeBytes, static_cast<uint32_t>(back.size()), back.data(), 0));
  EXPECT_EQ(profile, back);
  EXPECT_EQ(1014, RewriteEdited(in, named(big)));
}

}  // namespace
namespace {

// A file without the maker's Make (none here, or another maker's) and
// without maker note gets none of the maker's: it would come back as opaque
// bytes that point at directories no longer written. A second rewrite gives
// the same bytes.
TEST(JpegRewrite, NoMakerNoteForAnotherMaker) {
  for (const char* make : {"", "Other"}) {
    SCOPED_TRACE(make);
    auto setMake = [make](CZrImageInfo* s) {
      if (*make) {
        EXPECT_OK(s->DeclareKey(271));
        EXPECT_OK(s->SetValue(271, kZrTypeText, static_cast<uint32_t>(std::strlen(make) + 1), make, 0));
      }
    };
    std::vector<uint8_t> first, second;
    ASSERT_EQ(0, RewriteEdited(SmallExifJpeg(), setMake, &first));
    ASSERT_EQ(0, RewriteEdited(first, [](CZrImageInfo*) {}, &second));
    EXPECT_EQ(first, second);
    const std::string zerin = "Zerin";
    EXPECT_EQ(first.end(), std::search(first.begin(), first.end(), zerin.begin(), zerin.end()));
  }
}

}  // namespace

namespace {

// A JPEG without the APP1 segments it holds (marker 0xE1), for comparing
// everything else byte for byte.
std::vector<uint8_t> WithoutApp1(const std::vector<uint8_t>& jpeg) {
  std::vector<rewritetest::JpegSegment> segments;
  std::vector<uint8_t> tail, out;
  if (!rewritetest::SplitJpeg(jpeg, &segments, &tail)) return out;
  for (const rewritetest::JpegSegment& s : segments) {
    if (s.marker != 0xE1) out.insert(out.end(), s.bytes.begin(), s.bytes.end());
  }
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

long RewriteJpeg(const std::vector<uint8_t>& in, const std::vector<std::pair<uint32_t, std::string>>& texts,
                 std::vector<uint8_t>* out) {
  MemFile m(in);
  Store s;
  CZrJpegReader reader(m.stream(), s.get());
  if (long code = Code(reader.Open())) return code;
  for (const auto& t : texts) {
    if (!s.get()->HasKey(t.first, 0) && Code(s.get()->DeclareKey(t.first))) return -1;
    if (long code = Code(s.get()->SetValue(t.first, kZrTypeText, static_cast<uint32_t>(t.second.size() + 1),
                                           t.second.c_str(), 0))) {
      return code;
    }
  }
  Output o;
  const long code = Code(reader.Rewrite(o.stream()));
  *out = o.Bytes();
  return code;
}

std::string StoredText(const std::vector<uint8_t>& jpeg, uint32_t key) {
  MemFile m(jpeg);
  Store s;
  CZrJpegReader reader(m.stream(), s.get());
  if (Code(reader.Open()) || !s.get()->HasKey(key, 0)) return "<none>";
  std::vector<char> v(s.get()->GetValueSize(key, 0) + 1, 0);
  if (Code(s.get()->GetValue(key, kZrTypeText, static_cast<uint32_t>(v.size() - 1), v.data(), 0))) return "<none>";
  return v.data();
}

// A JPEG without an Exif block (JFIF, a comment and an ICC profile) whose
// Artist and ImageDescription are edited gets a new Exif APP1 right after
// its APP0, holding the edits and the JFIF density; every other byte stays.
// Without an edit the file is written as it was, and a second rewrite of
// the new file edits its block in place.
TEST(JpegRewrite, FileWithoutExifGetsANewBlockForAnEditedExifKey) {
  std::vector<uint8_t> comment = jpegfix::Bytes("a comment", false);
  const std::vector<uint8_t> jfif = jpegfix::InsertAfterSoi(
      jpegfix::WithJfifDensity(jpegfix::Encode(jpegfix::Layout("420", 64, 48)), 1, 300, 300),
      jpegfix::Segment(0xFFFE, comment), true);
  const std::vector<uint8_t> in = InsertBefore(jfif, 0xDB, IccChunks(ProfileBytes(), 1));
  std::vector<uint8_t> out;
  ASSERT_EQ(0, RewriteJpeg(in, {}, &out));
  EXPECT_EQ(in, out);

  ASSERT_EQ(0, RewriteJpeg(in, {{315, "X"}, {270, "Y"}}, &out));
  const std::vector<uint8_t> markers = Markers(out);
  ASSERT_GE(markers.size(), 3u);
  EXPECT_EQ(0xD8, markers[0]);
  EXPECT_EQ(0xE0, markers[1]);
  EXPECT_EQ(0xE1, markers[2]);
  EXPECT_EQ(1, std::count(markers.begin(), markers.end(), 0xE1));
  EXPECT_EQ(in, WithoutApp1(out));
  EXPECT_EQ("X", StoredText(out, 315));
  EXPECT_EQ("Y", StoredText(out, 270));
  if (rewritetest::HaveTool("exiftool")) {
    zrtest::TempFolder folder;
    const std::string path = folder.Write("new.jpg", out);
    std::map<std::string, std::string> tags = rewritetest::ExifTags(path);
    EXPECT_EQ("\"X\"", tags["IFD0:Artist"]);
    EXPECT_EQ("\"Y\"", tags["IFD0:ImageDescription"]);
    EXPECT_EQ("300", tags["IFD0:XResolution"]);
    EXPECT_TRUE(rewritetest::ExifWarnings(path).empty());
  }

  // The new file's own block takes the next edit; unedited it stays as is.
  std::vector<uint8_t> again;
  ASSERT_EQ(0, RewriteJpeg(out, {{315, "Z"}}, &again));
  const std::vector<uint8_t> second = Markers(again);
  EXPECT_EQ(1, std::count(second.begin(), second.end(), 0xE1));
  EXPECT_EQ("Z", StoredText(again, 315));
  EXPECT_EQ("Y", StoredText(again, 270));
  EXPECT_EQ(in, WithoutApp1(again));
  std::vector<uint8_t> unedited;
  ASSERT_EQ(0, RewriteJpeg(again, {}, &unedited));
  EXPECT_EQ(again, unedited);

  // A file without APP0 gets the block right after SOI.
  ASSERT_EQ(0, RewriteJpeg(jpegfix::StripApp0(in), {{315, "X"}}, &out));
  EXPECT_EQ(0xE1, Markers(out).at(1));
}

// An Exif APP1 whose block cannot be read: "Exif", two NULs and a TIFF
// header whose first directory lies past the segment.
std::vector<uint8_t> UnreadableExifSegment() {
  std::vector<uint8_t> broken = jpegfix::Bytes("Exif");
  broken.push_back(0);
  const std::vector<uint8_t> junk = {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
  broken.insert(broken.end(), junk.begin(), junk.end());
  return jpegfix::Segment(0xFFE1, broken);
}

// The JPEG exiftool extracts as the file's Exif thumbnail; empty without.
std::vector<uint8_t> ExiftoolThumbnail(const std::vector<uint8_t>& jpeg) {
  zrtest::TempFolder folder;
  const std::string path = folder.Write("file.jpg", jpeg);
  const std::string out = rewritetest::Run("exiftool -b -ThumbnailImage '" + path + "'");
  return std::vector<uint8_t>(out.begin(), out.end());
}

// New thumbnails for a JFIF file: into the places the file has (a JFXX
// segment, a Photoshop thumbnail resource); a file with none of them gets
// a new Exif block after its APP0 with the thumbnail, as an edit of an Exif
// key does, and a second rewrite keeps it. A file whose Exif block could not
// be read, and has no other place, refuses them (1013) rather than report a
// success that wrote no thumbnail.
TEST(JpegRewriteThumbnails, FileWithoutAPlaceGetsANewExifBlock) {
  const std::vector<uint8_t> jfif =
      jpegfix::WithJfifDensity(jpegfix::Encode(jpegfix::Layout("420", 96, 64)), 1, 300, 300);
  const std::vector<uint8_t> small = jpegfix::Encode(jpegfix::Layout("420", 32, 24));
  std::vector<uint8_t> jfxx = jpegfix::Bytes("JFXX");
  jfxx.push_back(0x10);
  jfxx.insert(jfxx.end(), small.begin(), small.end());
  // The thumbnail resource: format 1, 32 x 24, 96 bytes a row, the sizes,
  // 24 bits in one plane, then the JPEG.
  std::vector<uint8_t> resource = {0, 0, 0, 1, 0, 0, 0, 32, 0, 0, 0, 24, 0, 0, 0, 96,
                                   0, 0, 9, 0, 0, 0, 0, 0, 0, 24, 0, 1};
  resource.insert(resource.end(), small.begin(), small.end());
  struct Case {
    const char* name;
    std::vector<uint8_t> segments;  // inserted after APP0
    long code;
    bool newExif;                   // else the thumbnail goes into JFXX or APP13
  };
  const Case cases[] = {
      {"JFIF only", {}, 0, true},
      {"Photoshop block without thumbnail", Photoshop({Resource(0x0404, kIptc)}), 0, true},
      {"JFXX segment", jpegfix::Segment(0xFFE0, jfxx), 0, false},
      {"Photoshop thumbnail", Photoshop({Resource(0x040C, resource)}), 0, false},
      {"unreadable Exif block", UnreadableExifSegment(), 1013, false},
  };
  readertest::Manager mgr(256);
  std::vector<uint8_t> px;
  ImagePtr src(rewritetest::MakeSource(mgr.get(), 160, 120, &px));
  IPlavexDataSource* sources[1] = {src.get()};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> in = InsertBefore(jfif, 0xDB, c.segments);
    MemFile m(in);
    Store s;
    CZrJpegReader reader(m.stream(), s.get());
    Output out;
    ASSERT_EQ(c.code, Code(reader.RewriteWithImageSources(out.stream(), sources, 1)));
    if (c.code) continue;
    const std::vector<uint8_t> markers = Markers(out.Bytes());
    ASSERT_GE(markers.size(), 3u);
    EXPECT_EQ(c.newExif ? 1 : 0, std::count(markers.begin(), markers.end(), 0xE1));
    const Thumbnails t = FindThumbnails(out.Bytes());
    if (!c.newExif) {
      EXPECT_GE(rewritetest::DecodedPsnr(c.segments[1] == 0xE0 ? t.jfxx : t.photoshop, px, 160, 120), 30.0);
      continue;
    }
    EXPECT_EQ(0xE1, markers[2]);
    EXPECT_EQ(in, WithoutApp1(out.Bytes()));
    EXPECT_GE(rewritetest::DecodedPsnr(t.exif, px, 160, 120), 30.0);
    if (rewritetest::HaveTool("exiftool")) EXPECT_EQ(t.exif, ExiftoolThumbnail(out.Bytes()));
    // A second rewrite keeps the new block's thumbnail.
    Rewritten again = RewriteBytes(out.Bytes());
    ASSERT_EQ(0, again.code);
    EXPECT_EQ(t.exif, FindThumbnails(again.bytes).exif);
  }
}

// A new Exif block does not call an image sRGB unless it is: a file with an
// embedded profile, or a grey one, gets ColorSpace 65535 and no
// interoperability index, and a second rewrite keeps them so. A file whose
// own Exif block has no ColorSpace keeps getting sRGB and "R98" whatever
// profile it carries.
TEST(JpegRewrite, NewExifBlockIsUncalibratedForAProfileOrGrey) {
  const std::vector<uint8_t> colour =
      jpegfix::WithJfifDensity(jpegfix::Encode(jpegfix::Layout("420", 64, 48)), 1, 72, 72);
  const std::vector<uint8_t> grey =
      jpegfix::WithJfifDensity(jpegfix::Encode(jpegfix::Layout("grey", 64, 48)), 1, 72, 72);
  const std::vector<uint8_t> profile = IccChunks(ProfileBytes("ZRAdobe.icm"), 1);
  ASSERT_GT(profile.size(), 18u);
  tifftest::TiffBuilder exif;
  exif.Ascii(exif.AddIfd(), 271, "Maker");
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    int32_t colourSpace;
    bool r98;
  };
  const Case cases[] = {
      {"colour", colour, 1, true},
      {"colour with a profile", InsertBefore(colour, 0xDB, profile), 65535, false},
      {"grey", grey, 65535, false},
      {"own Exif block and a profile",
       InsertBefore(jpegfix::InsertAfterSoi(colour, rewritetest::ExifSegment(exif.Build()), true), 0xDB, profile),
       1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> out, again;
    ASSERT_EQ(0, RewriteJpeg(c.file, {{315, "X"}}, &out));
    ASSERT_EQ(0, RewriteJpeg(out, {{315, "Y"}}, &again));
    for (const std::vector<uint8_t>* written : {&out, &again}) {
      MemFile m(*written);
      Store s;
      CZrJpegReader reader(m.stream(), s.get());
      ASSERT_OK(reader.Open());
      int32_t value = 0;
      ASSERT_OK(s.get()->GetValue(40961, kZrTypeInts, 4, &value, 0));
      EXPECT_EQ(c.colourSpace, value);
      if (!rewritetest::HaveTool("exiftool")) continue;
      zrtest::TempFolder folder;
      const std::string path = folder.Write("new.jpg", *written);
      std::map<std::string, std::string> tags = rewritetest::ExifTags(path);
      EXPECT_EQ(std::to_string(c.colourSpace), tags["ExifIFD:ColorSpace"]);
      EXPECT_EQ(c.r98 ? "\"R98\"" : "", tags["InteropIFD:InteropIndex"]);
      EXPECT_EQ("\"0100\"", tags["InteropIFD:InteropVersion"]);
      EXPECT_TRUE(rewritetest::ExifWarnings(path).empty());
    }
  }
}

// An Exif APP1 that could not be read is copied as it stands: an edit of an
// Exif key cannot be carried and the rewrite says so (1013); without one
// the file is written as before.
TEST(JpegRewrite, EditThatAnUnreadableExifBlockCannotCarryIsRefused) {
  const std::vector<uint8_t> in = jpegfix::InsertAfterSoi(jpegfix::Encode(jpegfix::Layout("420", 32, 16)),
                                                          UnreadableExifSegment(), true);
  std::vector<uint8_t> out;
  ASSERT_EQ(0, RewriteJpeg(in, {}, &out));
  EXPECT_EQ(in, out);
  EXPECT_EQ(1013, RewriteJpeg(in, {{315, "X"}}, &out));
}

}  // namespace
