// Sniffer, marker walk, table and header parsing, and the keys the parse writes.
#include <gtest/gtest.h>

#include <cstring>

#include "readers/CZrDustReferenceReader.h"
#include "readers/CZrJpegReader.h"
#include "support/jpeg/JpegFixture.h"
#include "ReaderTestUtil.h"
#include "plavex/PlavexColorSpace.h"

using namespace readertest;
using jpegfix::Bytes;
using jpegfix::Segment;

namespace {

std::vector<uint8_t> SmallJpeg(const char* layout = "420", int w = 40, int h = 24) {
  return jpegfix::Encode(jpegfix::Layout(layout, w, h));
}

uint32_t SniffKind(const std::vector<uint8_t>& bytes, long* code) {
  MemFile f(bytes);
  uint32_t kind = 0;
  *code = Code(CZrJpegReader::Sniff(f.stream(), &kind));
  return kind;
}

// Each call gets its own stream and store, so a table of faulty files can run through it without
// one row affecting the next.
long OpenCode(const std::vector<uint8_t>& bytes) {
  MemFile f(bytes);
  Store store;
  CZrJpegReader r(f.stream(), store.get());
  return Code(r.Open());
}

TEST(JpegSniff, KindsByFirstDecisiveSegment) {
  const std::vector<uint8_t> jfif = SmallJpeg();
  const std::vector<uint8_t> bare = jpegfix::StripApp0(jfif);
  jpegfix::EncodeOptions po = jpegfix::Layout("420", 40, 24);
  po.progressive = true;
  const std::vector<uint8_t> prog = jpegfix::Encode(po);
  // The segment goes into the file without APP0, so APP1 is the first segment the sniffer meets.
  // Its payload is no Exif identifier: the marker alone decides.
  const std::vector<uint8_t> app1 = jpegfix::InsertAfterSoi(bare, Segment(0xFFE1, Bytes("http://ns")));
  // Input that is no JPEG, down to a single byte, succeeds with the unknown kind. The last row
  // does start as a JPEG, but its APP3 has length 1, and a length counts its own two bytes, so
  // less than 2 is an error.
  struct Row {
    std::vector<uint8_t> bytes;
    uint32_t kind;
    long code;
  } rows[] = {
      {jfif, kZrFileJpeg, 0},
      {bare, kZrFileJpeg, 0},  // no APP0: SOF0 is skipped while undecided, SOS decides
      {prog, kZrFileJpegProgressive, 0},
      {app1, kZrFileJpegExif, 0},  // APP1 first, whatever it holds
      {{'B', 'M', 0, 0, 0, 0, 0, 0}, kZrFileUnknown, 0},
      {{0xFF}, kZrFileUnknown, 0},
      {{0xFF, 0xD8, 0xFF, 0xE3, 0x00, 0x01}, kZrFileUnknown, 1303},
  };
  for (const Row& r : rows) {
    long code = 0;
    EXPECT_EQ(r.kind, SniffKind(r.bytes, &code));
    EXPECT_EQ(r.code, code);
  }
  EXPECT_EQ(1014, Code(CZrJpegReader::Sniff(nullptr, nullptr)));
  MemFile f(jfif);
  uint32_t dust = 0;
  // A sniffer that does not recognise a valid file reports success and the unknown kind, not an
  // error code.
  EXPECT_OK(CZrDustReferenceReader::Sniff(f.stream(), &dust));
  EXPECT_EQ(kZrFileUnknown, dust);
}

TEST(JpegOpen, WritesMainImageKeysAndDataCheckDefault) {
  // Neither side is a multiple of the 16-pixel blocks of 4:2:0, so a reader that stored the padded
  // size, 48 x 32, would fail here.
  const std::vector<uint8_t> jpeg = SmallJpeg("420", 41, 23);
  MemFile f(jpeg);
  Store store;
  CZrJpegReader r(f.stream(), store.get());
  ASSERT_OK(r.Open());
  uint32_t v = 0;
  double d = 0;
  EXPECT_OK(store.get()->GetValue(0x10000, 3, 4, &v, 0));
  EXPECT_EQ(41u, v);
  EXPECT_OK(store.get()->GetValue(0x10001, 3, 4, &v, 0));
  EXPECT_EQ(23u, v);
  EXPECT_OK(store.get()->GetValue(0x10002, 3, 4, &v, 0));
  EXPECT_EQ(plavex::kCsRgb8, v);
  EXPECT_OK(store.get()->GetValue(0x10003, 4, 8, &d, 0));
  EXPECT_EQ(72.0, d);  // JFIF written by libjpeg has unit 0
  EXPECT_OK(store.get()->GetValue(0x10004, 3, 4, &v, 0));
  EXPECT_EQ(0u, v);
  uint32_t check[2] = {};
  // ImageDataLengthIsPatched gets 100 or 0 in the first word, as the length in the maker note
  // matches or not. This file has no maker note, and the word is 50.
  EXPECT_OK(store.get()->GetValue(0x80E04, 269, 8, check, 0));
  EXPECT_EQ(50u, check[0]);
  EXPECT_EQ(100u, check[1]);
  // Two hex digits for each component, its horizontal and vertical sampling: 2 x 2 for luminance,
  // 1 x 1 for both chroma components.
  EXPECT_EQ(0x221111u, r.GetSamplingCode());
  EXPECT_EQ(31u, r.GetParseState());
  // A second Open does nothing, wherever the stream stands.
  EXPECT_OK(f.stream()->Seek(5, 0));
  EXPECT_OK(r.Open());
}

TEST(JpegOpen, JfifDensityPerCentimetre) {
  std::vector<uint8_t> jpeg = SmallJpeg();
  ASSERT_EQ(0xE0, jpeg[3]);
  jpeg[13] = 2;  // unit: dots per centimetre
  jpeg[14] = 0;
  jpeg[15] = 118;
  MemFile f(jpeg);
  Store store;
  CZrJpegReader r(f.stream(), store.get());
  ASSERT_OK(r.Open());
  // 118 dots per centimetre are 118 * 2.54 = 299.72 per inch, so the exact 300 needs rounding to a
  // whole number. Only the horizontal density was changed, so the result follows that one.
  EXPECT_EQ(300.0, r.GetResolution());
}

// Header faults, each a small change of a valid file.
TEST(JpegOpen, MalformedHeadersGiveTheirCodes) {
  // The offsets below count from the FF of a marker: +1 is its code, +2 and +3 the segment length,
  // +4 the first byte of the payload.
  const std::vector<uint8_t> base = SmallJpeg();
  const long sof = jpegfix::FindMarker(base, 0xC0);
  const long sos = jpegfix::FindMarker(base, 0xDA);
  const long dqt = jpegfix::FindMarker(base, 0xDB);
  const long dht = jpegfix::FindMarker(base, 0xC4);
  ASSERT_GT(sof, 0);
  ASSERT_GT(sos, 0);

  std::vector<uint8_t> fill = base;  // FF FF before a marker
  fill.insert(fill.begin() + sof, 0xFF);
  std::vector<uint8_t> sof1 = base;
  sof1[sof + 1] = 0xC1;
  std::vector<uint8_t> precision = base;
  precision[sof + 4] = 12;
  std::vector<uint8_t> quant16 = base;
  // The high four bits of this byte give the precision of the table, the low four its number.
  // Setting 0x10 declares 16-bit entries and leaves the number alone.
  quant16[dqt + 4] |= 0x10;
  std::vector<uint8_t> eoiFirst(base.begin(), base.begin() + sof);
  eoiFirst.push_back(0xFF);
  eoiFirst.push_back(0xD9);
  std::vector<uint8_t> noFrame = base;  // SOF0 renamed to an APP segment
  // The length stays valid, so the walk steps over the renamed segment and reaches SOS without
  // having seen a frame.
  noFrame[sof + 1] = 0xE5;
  std::vector<uint8_t> badComponent = base;
  badComponent[sos + 5] = 9;
  std::vector<uint8_t> progression = base;
  // Marker, length, component count and three component pairs take 11 bytes. The start of the
  // spectral range is at sos + 11 and its end at sos + 12, which a sequential scan needs to be 63.
  const size_t progAt = sos + 2 + 2 + 1 + 2 * 3;
  progression[progAt + 1] = 62;
  std::vector<uint8_t> oversubscribed = base;  // 3 codes of length 1
  // The counts start at dht + 5 with length 1, so these two are for lengths 2 and 3. They take 3/4
  // + 2/8 = 1, the whole code space, and any longer code left in the table is one too many.
  oversubscribed[dht + 5 + 1] = 3;
  oversubscribed[dht + 5 + 2] = 2;
  std::vector<uint8_t> shortApp = base;
  shortApp[4] = 0;
  shortApp[5] = 1;
  // A length below 2 gives 1304 in a comment but 1303 in an APP segment, so the two rows need
  // different codes.
  std::vector<uint8_t> comShort = jpegfix::InsertAfterSoi(base, {0xFF, 0xFE, 0x00, 0x01});
  std::vector<uint8_t> motion = jpegfix::InsertAfterSoi(jpegfix::StripApp0(base),
                                                        Segment(0xFFE0, Bytes("AVI1")));

  struct Row {
    const char* what;
    const std::vector<uint8_t>* bytes;
    long code;
  } rows[] = {
      {"fill bytes", &fill, 1302},        {"SOF1", &sof1, 1302},
      {"precision 12", &precision, 1314}, {"16-bit DQT", &quant16, 1310},
      {"EOI before SOS", &eoiFirst, 1306}, {"no SOF", &noFrame, 1317},
      {"unknown component", &badComponent, 1319}, {"progression", &progression, 1318},
      {"oversubscribed DHT", &oversubscribed, 1311}, {"APP0 length 1", &shortApp, 1303},
      {"COM length 1", &comShort, 1304},  {"APP0 AVI1", &motion, 1303},
  };
  for (const Row& r : rows) EXPECT_EQ(r.code, OpenCode(*r.bytes)) << r.what;
}

TEST(JpegOpen, FailedParseCanBeRepeated) {
  std::vector<uint8_t> bytes = SmallJpeg();
  bytes.resize(bytes.size() / 3);
  MemFile f(bytes);
  CZrJpegReader r(f.stream(), nullptr);
  EXPECT_NE(0, Code(r.Open()));
  EXPECT_EQ(0u, r.GetParseState());
  // A failed parse leaves state 0, so this call parses again and fails again. Only after a success
  // does a repeated Open return at once.
  EXPECT_NE(0, Code(r.Open()));
}

TEST(JpegDecode, ScaleArgumentsAndBandRows) {
  const std::vector<uint8_t> jpeg = SmallJpeg("444", 1001, 40);
  MemFile f(jpeg);
  CZrJpegReader r(f.stream(), nullptr);
  Manager mgr(256);
  ImagePtr img(mgr.NewImage());
  EXPECT_EQ(1014, Code(r.BeginDecodeScaled(img.get(), 3, nullptr)));
  EXPECT_EQ(1014, Code(r.BeginDecodeScaled(img.get(), 0, nullptr)));
  EXPECT_EQ(1014, Code(r.BeginDecodeScaled(nullptr, 2, nullptr)));
  ASSERT_OK(r.BeginDecodeScaled(img.get(), 2, nullptr));
  long w = 0;
  img->GetWidth(&w);
  // Halving rounds down: 1001 columns become 500, and the 40 rows become the 20 that GetProgress
  // reports as the total.
  EXPECT_EQ(500, w);
  r.GetProgress(nullptr, nullptr);
  // The starting values differ from both expected results, so an output left unwritten would show.
  uint32_t done = 9, total = 9;
  r.GetProgress(&done, &total);
  EXPECT_EQ(0u, done);
  EXPECT_EQ(20u, total);

  // 3000 pixels of RGB (9000 bytes a row) with tiles of 256 give 64-row bands.
  const std::vector<uint8_t> wide = jpegfix::Encode(jpegfix::Layout("444", 3000, 8));
  MemFile wf(wide);
  CZrJpegReader wr(wf.stream(), nullptr);
  ImagePtr wimg(mgr.NewImage());
  ASSERT_OK(wr.BeginDecode(wimg.get(), nullptr));
  // The band height comes from row size and tile size alone; it is not cut to the 8 rows this
  // image has.
  EXPECT_EQ(64u, wr.GetBandRows());
}

TEST(JpegDecode, MissingRestartMarkerFailsOnDemand) {
  jpegfix::EncodeOptions o = jpegfix::Layout("444", 32, 16);
  // At 4:4:4 the image has 4 x 2 blocks of 8 x 8, so an interval of 2 puts restart markers after
  // blocks 2, 4 and 6. Only the first is destroyed.
  o.restartInterval = 2;
  std::vector<uint8_t> jpeg = jpegfix::Encode(o);
  const long sos = jpegfix::FindMarker(jpeg, 0xDA);
  bool changed = false;
  for (size_t i = sos + 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xD0) {
      jpeg[i + 1] = 0x00;  // the marker becomes a stuffed FF
      changed = true;
      break;
    }
  }
  ASSERT_TRUE(changed);
  MemFile f(jpeg);
  CZrJpegReader r(f.stream(), nullptr);
  Manager mgr(16);
  ImagePtr img(mgr.NewImage());
  ASSERT_OK(r.BeginDecode(img.get(), nullptr));
  // BeginDecode succeeds because it does not check the compressed data; the lost marker shows only
  // when the band holding it is decoded.
  EXPECT_EQ(1322, Code(r.DecodeBandAt(0)));
}

// The context word carries a pointer to the caller's vector, which must outlive the decode since
// the reader writes into its storage.
void* ZR_STDCALL Allocate(uint32_t size, uint32_t context) {
  std::vector<uint8_t>* v = ZrWordToPtr<std::vector<uint8_t>>(context);
  v->resize(size);
  return v->data();
}

TEST(JpegDecode, CompressedDataRequestHasNoAppSegments) {
  const std::vector<uint8_t> jpeg = jpegfix::InsertAfterSoi(SmallJpeg(), Segment(0xFFEC, {1, 2, 3}), true);
  MemFile f(jpeg);
  CZrJpegReader r(f.stream(), nullptr);
  Manager mgr(16);
  ImagePtr img(mgr.NewImage());
  ZrCompressedDataRequest req = {};
  // A request without an allocate callback is refused, and the same reader then accepts the
  // completed one.
  EXPECT_EQ(1014, Code(r.BeginDecode(img.get(), &req)));
  std::vector<uint8_t> out;
  req.allocate = Allocate;
  req.context = ZrPtrToWord(&out);
  ASSERT_OK(r.BeginDecode(img.get(), &req));
  EXPECT_EQ(8u, req.bits);
  ASSERT_GT(req.size, 4u);
  out.resize(req.size);
  EXPECT_EQ(-1, jpegfix::FindMarker(out, 0xE0));
  EXPECT_EQ(-1, jpegfix::FindMarker(out, 0xEC));
  EXPECT_GT(jpegfix::FindMarker(out, 0xDA), 0);
  // The JFIF APP0 takes 18 bytes with its marker, and the APP12 takes 7: marker, length and three
  // bytes of payload. Everything else must be kept.
  EXPECT_EQ(jpeg.size() - 18 - 7, out.size());
}

TEST(JpegDecode, DecodeBandWithoutBeginFails) {
  const std::vector<uint8_t> jpeg = SmallJpeg();
  MemFile f(jpeg);
  CZrJpegReader r(f.stream(), nullptr);
  EXPECT_NE(0, Code(r.DecodeBand()));
  EXPECT_NE(0, Code(r.DecodeBandAt(0)));
}

}  // namespace

namespace {

// A progressive colour file whose first scan holds only the luminance, and a
// grey file whose one component says 2 x 2: both decode.
TEST(JpegOpen, NonInterleavedFirstScansAndGreySampling) {
  jpegfix::EncodeOptions g = jpegfix::Layout("grey", 40, 24);
  // A scan of one component holds single 8 x 8 blocks in raster order whatever its sampling
  // factors say, here 5 x 3 of them. Applying the 2 x 2 would put blocks in the wrong places.
  g.hSamp[0] = 2;
  g.vSamp[0] = 2;
  const std::vector<uint8_t> grey = jpegfix::Encode(g);
  MemFile f(grey);
  CZrJpegReader r(f.stream(), nullptr);
  Manager mgr(16);
  ImagePtr img(mgr.NewImage());
  ASSERT_EQ(0, DecodeAll(&r, img.get(), 1));
  ImagePtr img2(mgr.NewImage());
  ASSERT_OK(r.BeginDecode(img2.get(), nullptr));
  ASSERT_OK(r.DecodeBandAt(0));
  long rb1 = 0, rb2 = 0;
  std::vector<uint8_t> a = ReadPixels(img.get(), &rb1), b = ReadPixels(img2.get(), &rb2);
  // All 24 rows are compared after a single DecodeBandAt(0), so that one band has to cover the
  // whole image and match DecodeAll exactly.
  EXPECT_EQ(0, jpegfix::MaxDiff(a.data(), rb1, b.data(), rb2, 40, 24, 1));

  jpegfix::EncodeOptions po = jpegfix::Layout("420", 40, 24);
  po.progressive = true;
  po.separateDcScans = true;
  const std::vector<uint8_t> prog = jpegfix::Encode(po);
  ASSERT_FALSE(prog.empty());
  MemFile pf(prog);
  Store store;
  CZrJpegReader pr(pf.stream(), store.get());
  ImagePtr pimg(mgr.NewImage());
  ASSERT_EQ(0, DecodeAll(&pr, pimg.get(), 4));
  ImagePtr pimg1(mgr.NewImage());
  ASSERT_EQ(0, DecodeAll(&pr, pimg1.get(), 1));
  jpegfix::Decoded ref = jpegfix::DecodeReference(prog, 1);
  long rb = 0;
  std::vector<uint8_t> px = ReadPixels(pimg1.get(), &rb);
  // Another decoder may round differently in the inverse transform and colour conversion, so
  // samples may differ by up to 2.
  EXPECT_LE(jpegfix::MaxDiff(px.data(), rb, ref.pixels.data(), 40 * 3, 40, 24, 3), 2);
  // The format follows the three components of the frame, not the single one in the first scan.
  EXPECT_EQ(plavex::kCsRgb8, pr.GetPixelFormat());
}

}  // namespace
