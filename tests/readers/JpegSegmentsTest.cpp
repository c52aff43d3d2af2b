// Metadata segments: ICC chunks, Photoshop IPTC and thumbnails, JFIF/JFXX
// thumbnails, COM, Exif bytes and the APP10 image-information block.
#include <gtest/gtest.h>

#include <cstring>

#include "filelib/core/ZrImageInfoBlock.h"
#include "filelib/core/ZrInfoTypes.h"
#include "readers/CZrJpegReader.h"
#include "support/jpeg/JpegFixture.h"
#include "ReaderTestUtil.h"
#include "plavex/PlavexColorSpace.h"

using namespace readertest;
using jpegfix::Bytes;
using jpegfix::PutU16;
using jpegfix::PutU32;
using jpegfix::Segment;

namespace {

// The small 32 x 16 picture that the tests insert segments into. It carries no thumbnail of its
// own, which NoneGives1073 relies on, and its width of 32 later proves that a reader got past a
// bad segment.
std::vector<uint8_t> Base() { return jpegfix::Encode(jpegfix::Layout("420", 32, 16)); }

// The payload is the zero-terminated identifier, one byte of sequence number, one byte of chunk
// count, then the profile bytes. Both numbers are cut to eight bits.
std::vector<uint8_t> IccChunk(int seq, int count, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> p = Bytes("ICC_PROFILE");
  p.push_back(static_cast<uint8_t>(seq));
  p.push_back(static_cast<uint8_t>(count));
  p.insert(p.end(), data.begin(), data.end());
  return Segment(0xFFE2, p);
}

// Concatenates in argument order with nothing between the parts. It builds both runs of whole
// segments and the payload inside one segment.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Opens a reader over the bytes as it is constructed and keeps the result in code, 0 for success.
// The member order matters: members are built in declaration order, so file and store must stand
// above reader, which is given pointers to both, and they are destroyed after it.
struct Opened {
  explicit Opened(const std::vector<uint8_t>& bytes) : file(bytes), reader(file.stream(), store.get()) {
    code = Code(reader.Open());
  }
  MemFile file;
  Store store;
  CZrJpegReader reader;
  long code;
};

// Asks for the size first, then fetches that many bytes. A size of 0 skips the fetch and gives an
// empty vector. The result of the fetch is dropped, so a failure shows up in the caller's
// comparison instead.
std::vector<uint8_t> StoredBytes(CZrImageInfo* s, uint32_t key) {
  std::vector<uint8_t> v(s->GetValueSize(key, 0));
  if (!v.empty()) Code(s->GetValue(key, 1, static_cast<uint32_t>(v.size()), v.data(), 0));
  return v;
}

TEST(JpegIcc, ChunksAreJoinedOnlyWhenConsecutive) {
  const std::vector<uint8_t> a(100, 'a'), b(50, 'b'), c(7, 'c');
  const auto chunks = Join({IccChunk(1, 3, a), IccChunk(2, 3, b), IccChunk(3, 3, c)});
  Opened joined(jpegfix::InsertAfterSoi(Base(), chunks, true));
  ASSERT_EQ(0, joined.code);
  // The stored value is the three payloads without their chunk headers, 100 + 50 + 7 = 157 bytes
  // in sequence order.
  EXPECT_EQ(Join({a, b, c}), StoredBytes(joined.store.get(), 34675));

  // The comment segment separates chunk 1 from chunk 2, which ends the run. The test wants no
  // profile at all then, not the 100 bytes of the first chunk, while the comment itself must still
  // be collected.
  const auto split = Join({IccChunk(1, 3, a), Segment(0xFFFE, Bytes("between", false)),
                           IccChunk(2, 3, b), IccChunk(3, 3, c)});
  Opened broken(jpegfix::InsertAfterSoi(Base(), split, true));
  ASSERT_EQ(0, broken.code);
  EXPECT_FALSE(broken.store.get()->HasKey(34675, 0));
  ASSERT_EQ(1u, broken.reader.GetComments().size());
  EXPECT_EQ("between", broken.reader.GetComments()[0]);

  // Chunk count 0, a segment shorter than the chunk header, and one that
  // starts at number 2: nothing stored, the walk goes on.
  const auto odd = Join({IccChunk(1, 0, a), Segment(0xFFE2, Bytes("ICC", false)), IccChunk(2, 2, b)});
  Opened none(jpegfix::InsertAfterSoi(Base(), odd, true));
  ASSERT_EQ(0, none.code);
  EXPECT_FALSE(none.store.get()->HasKey(34675, 0));
}

// One image resource: signature, id, a two-byte empty name, the length, the data. That puts the
// length at bytes 8 to 11 and the data at byte 12.
std::vector<uint8_t> Resource(uint16_t id, const std::vector<uint8_t>& data, bool pad = true) {
  std::vector<uint8_t> r = Bytes("8BIM", false);
  PutU16(&r, id);
  r.push_back(0);  // empty name
  r.push_back(0);
  PutU32(&r, static_cast<uint32_t>(data.size()));
  r.insert(r.end(), data.begin(), data.end());
  // The length above counts the data alone. An odd block of 15 bytes is declared as 15 but takes
  // 16, and a walk that forgets the pad byte would look for the next signature one byte early.
  if (pad && (data.size() & 1)) r.push_back(0);
  return r;
}

std::vector<uint8_t> Photoshop(const std::vector<uint8_t>& resources) {
  return Segment(0xFFED, Join({Bytes("Photoshop 3.0"), resources}));
}

TEST(JpegPhotoshop, IptcIsStoredPaddedAndReachable) {
  // The last two bytes give the value's length, 0x000A = 10, which has to match the ten letters
  // appended below; 5 + 10 makes the 15 bytes asserted.
  std::vector<uint8_t> iptc = {0x1C, 0x02, 0x05, 0x00, 0x0A};
  const std::vector<uint8_t> name = Bytes("Lighthouse", false);
  iptc.insert(iptc.end(), name.begin(), name.end());
  ASSERT_EQ(15u, iptc.size());
  Opened o(jpegfix::InsertAfterSoi(Base(), Photoshop(Resource(0x0404, iptc)), true));
  ASSERT_EQ(0, o.code);
  // With a null data pointer the request returns just the length. The stored block may be padded,
  // hence the check for at least 15 and not for exactly 15.
  ZrInfoBlockRequest req = {kZrReqWholeBlock, 0, nullptr};
  ASSERT_OK(o.store.get()->GetValue(33723, 263, sizeof req, &req, 0));
  EXPECT_GE(req.length, 15u);
  // Two calls with the same request: the first fills in length, the second copies the text into a
  // buffer of that length. The comparison stops after ten characters, so it does not depend on a
  // terminator.
  ZrInfoBlockRequest nreq = {kZrReqIptcObjectName, 0, nullptr};
  ASSERT_OK(o.store.get()->GetValue(33723, 263, sizeof nreq, &nreq, 0));
  std::vector<char> text(nreq.length);
  nreq.data = text.data();
  ASSERT_OK(o.store.get()->GetValue(33723, 263, sizeof nreq, &nreq, 0));
  EXPECT_EQ(0, std::strncmp(text.data(), "Lighthouse", 10));
}

// Three fields and four zero words, 7 x 4 = 28 bytes of header, followed by the thumbnail data.
// Format 1 goes with a JPEG stream in the test below.
std::vector<uint8_t> PsThumb(uint32_t format, uint32_t w, uint32_t h, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> t;
  PutU32(&t, format);
  PutU32(&t, w);
  PutU32(&t, h);
  for (int i = 0; i < 4; ++i) PutU32(&t, 0);
  t.insert(t.end(), data.begin(), data.end());
  return t;
}

TEST(JpegPhotoshop, ThumbnailLengthsAreChecked) {
  // Shorter than its 28-byte header, and a size whose pixel count wraps.
  const std::vector<uint8_t> tiny(20, 0);
  Opened a(jpegfix::InsertAfterSoi(jpegfix::StripApp0(Base()), Photoshop(Resource(0x040C, tiny))));
  ASSERT_EQ(0, a.code);
  EXPECT_EQ(0u, a.reader.GetEmbeddedImageCount());
  // 0x80000000 x 2 is 2^32, which is 0 in 32 bits. A size check done in 32 bits would find the
  // three data bytes sufficient and accept a thumbnail two rows high and 2^31 pixels wide.
  Opened b(jpegfix::InsertAfterSoi(jpegfix::StripApp0(Base()),
                                   Photoshop(Resource(0x040C, PsThumb(0, 0x80000000u, 2, {1, 2, 3})))));
  ASSERT_EQ(0, b.code);
  EXPECT_EQ(0u, b.reader.GetEmbeddedImageCount());
  // A JPEG thumbnail resource.
  const std::vector<uint8_t> small = jpegfix::Encode(jpegfix::Layout("444", 8, 8));
  Opened c(jpegfix::InsertAfterSoi(jpegfix::StripApp0(Base()),
                                   Photoshop(Resource(0x040C, PsThumb(1, 8, 8, small)))));
  ASSERT_EQ(0, c.code);
  EXPECT_EQ(1u, c.reader.GetEmbeddedImageCount());
  int32_t w = 0;
  EXPECT_OK(c.reader.GetEmbeddedImageWidth(1, &w));
  EXPECT_EQ(8, w);
  // A resource list that runs past the segment ends the walk, not the parse.
  std::vector<uint8_t> lying = Resource(0x0404, {1, 2, 3, 4});
  // Byte 10 is the third byte of the big-endian length, so the declared 4 becomes 0x7F04 = 32516,
  // far more than the segment holds.
  lying[10] = 0x7F;
  Opened d(jpegfix::InsertAfterSoi(Base(), Photoshop(lying), true));
  EXPECT_EQ(0, d.code);
}

// The code byte after the identifier selects the thumbnail kind. The tests use 0x10 for a JPEG
// stream, 0x11 for a palette image and 0x13 for RGB; for the last two the body starts with width
// and height, one byte each.
std::vector<uint8_t> Jfxx(uint8_t code, const std::vector<uint8_t>& body) {
  return Segment(0xFFE0, Join({Bytes("JFXX"), {code}, body}));
}

TEST(JpegThumbnails, JfifAndJfxxKindsAndSizes) {
  const std::vector<uint8_t> bare = jpegfix::StripApp0(Base());
  // JFIF with a 2 x 2 RGB thumbnail: 12 bytes fit, 13 do not.
  auto jfif = [&](int extra) {
    std::vector<uint8_t> p = Bytes("JFIF");
    // Version 1.1, unit 1 for dots per inch, both densities 0x0060 = 96, then the thumbnail's
    // width and height. The 96 comes back from GetResolution below.
    p.insert(p.end(), {1, 1, 1, 0, 96, 0, 96, 2, 2});
    for (int i = 0; i < 12 + extra; ++i) p.push_back(static_cast<uint8_t>(10 + i));
    return jpegfix::InsertAfterSoi(bare, Segment(0xFFE0, p));
  };
  Opened ok(jfif(0));
  ASSERT_EQ(0, ok.code);
  EXPECT_EQ(96.0, ok.reader.GetResolution());
  EXPECT_EQ(1u, ok.reader.GetEmbeddedImageCount());
  // The thumbnail must fill the segment exactly: 2 x 2 x 3 = 12 bytes, so a single byte left over
  // already fails the open with 1303.
  EXPECT_EQ(1303, Opened(jfif(1)).code);

  // Width 4 and height 3, so 4 x 3 x 3 = 36 sample bytes follow.
  std::vector<uint8_t> rgb = {4, 3};
  for (int i = 0; i < 36; ++i) rgb.push_back(static_cast<uint8_t>(i));
  Opened r(jpegfix::InsertAfterSoi(bare, Jfxx(0x13, rgb)));
  ASSERT_EQ(0, r.code);
  EXPECT_EQ(CZrJpegReader::kThumbRgb, r.reader.GetThumbnailKind());
  // The body is the one just accepted under 0x13, so the refusal comes from the code byte alone.
  EXPECT_EQ(1303, Opened(jpegfix::InsertAfterSoi(bare, Jfxx(0x12, rgb))).code);

  // Palette: 768 palette bytes then indices; first index 5 gives 15, 16, 17.
  std::vector<uint8_t> pal = {2, 1};
  // The cast wraps at 256, but palette entry n still starts with 3n for small n: entry 5 is 15,
  // 16, 17 and entry 0 is 0, 1, 2.
  for (int i = 0; i < 768; ++i) pal.push_back(static_cast<uint8_t>(i));
  pal.push_back(5);
  pal.push_back(0);
  Opened p(jpegfix::InsertAfterSoi(bare, Jfxx(0x11, pal)));
  ASSERT_EQ(0, p.code);
  Manager mgr(16);
  ImagePtr img(mgr.NewImage());
  // The zeroed request comes back with the kind the thumbnail can deliver. A palette thumbnail has
  // no JPEG stream to hand out, so asking for the stored bytes afterwards gives 1014.
  ZrEmbeddedImageRequest q = {};
  ASSERT_OK(p.reader.GetEmbeddedImageData(1, &q));
  EXPECT_EQ(ZrEmbeddedImageRequest::kDecode, q.kind);
  q.kind = ZrEmbeddedImageRequest::kStoredJpeg;
  EXPECT_EQ(1014, Code(p.reader.GetEmbeddedImageData(1, &q)));
  ASSERT_OK(p.reader.DecodeEmbeddedImage(3, img.get()));  // any n names the one thumbnail
  long rb = 0;
  std::vector<uint8_t> px = ReadPixels(img.get(), &rb);
  EXPECT_EQ(15, px[0]);
  EXPECT_EQ(16, px[1]);
  EXPECT_EQ(17, px[2]);
  // The second pixel has index 0, whose first byte is 0.
  EXPECT_EQ(0, px[3]);

  // RGB thumbnail decodes to its bytes.
  ImagePtr rimg(mgr.NewImage());
  ASSERT_OK(r.reader.DecodeEmbeddedImage(1, rimg.get()));
  long w = 0;
  rimg->GetWidth(&w);
  EXPECT_EQ(4, w);
  px = ReadPixels(rimg.get(), &rb);
  EXPECT_EQ(0, px[0]);
  EXPECT_EQ(5, px[5]);
  // Rows may be padded, so the second row is found at rb, not at 12. Its first sample is 12
  // because row 0 used the values 0 to 11.
  EXPECT_EQ(12, px[rb]);
}

// Walks through the calls a client makes for a stored JPEG thumbnail: ask for the kind, pass a
// data block without a buffer to learn the size, then pass it again with a buffer to get the
// bytes.
TEST(JpegThumbnails, JfxxJpegThumbnailBytesAndDecode) {
  const std::vector<uint8_t> thumb = jpegfix::Encode(jpegfix::Layout("420", 24, 16));
  Opened o(jpegfix::InsertAfterSoi(jpegfix::StripApp0(Base()), Jfxx(0x10, thumb)));
  ASSERT_EQ(0, o.code);
  ASSERT_EQ(1u, o.reader.GetEmbeddedImageCount());
  int32_t w = 0, h = 0, fmt = 0;
  EXPECT_OK(o.reader.GetEmbeddedImageWidth(1, &w));
  EXPECT_OK(o.reader.GetEmbeddedImageHeight(1, &h));
  EXPECT_OK(o.reader.GetEmbeddedImageFormat(1, &fmt));
  EXPECT_EQ(24, w);
  EXPECT_EQ(16, h);
  EXPECT_EQ(plavex::kCsRgb8, fmt);
  // Thumbnails are numbered from 1, so the width query refuses 0 as a bad argument.
  EXPECT_EQ(1014, Code(o.reader.GetEmbeddedImageWidth(0, &w)));

  ZrEmbeddedImageRequest q = {};
  ASSERT_OK(o.reader.GetEmbeddedImageData(1, &q));  // the caller learns the kind
  EXPECT_EQ(ZrEmbeddedImageRequest::kStoredJpeg, q.kind);
  ZrDataBlock block = {kZrDataBlockTag, 0, nullptr};
  q.pointer = &block;
  ASSERT_OK(o.reader.GetEmbeddedImageData(1, &q));
  EXPECT_EQ(thumb.size(), block.size);
  std::vector<uint8_t> bytes(block.size);
  block.data = bytes.data();
  ASSERT_OK(o.reader.GetEmbeddedImageData(1, &q));
  EXPECT_EQ(thumb, bytes);
  // The tag in the first field is how the reader recognises a data block behind the pointer. With
  // 0 there the request is refused, although the kind and the number are right.
  ZrDataBlock untagged = {0, 0, nullptr};
  q.pointer = &untagged;
  EXPECT_EQ(1014, Code(o.reader.GetEmbeddedImageData(1, &q)));

  Manager mgr(16);
  ImagePtr img(mgr.NewImage());
  ASSERT_OK(o.reader.DecodeEmbeddedImage(1, img.get()));
  jpegfix::Decoded ref = jpegfix::DecodeReference(thumb, 1);
  long rb = 0;
  std::vector<uint8_t> px = ReadPixels(img.get(), &rb);
  // The comparison allows a difference of 2 per sample, since JPEG decoders may round differently
  // in the inverse transform and colour conversion. Reference rows are packed at 24 x 3 bytes,
  // those of the image at rb.
  EXPECT_LE(jpegfix::MaxDiff(px.data(), rb, ref.pixels.data(), 24 * 3, 24, 16, 3), 2);
  // The decode flag with a data block is refused; with an image it decodes.
  ZrEmbeddedImageRequest d = {ZrEmbeddedImageRequest::kAsk, 1, {0, 0, 0}, &block};
  EXPECT_EQ(1014, Code(o.reader.GetEmbeddedImageData(1, &d)));
  ImagePtr img2(mgr.NewImage());
  d.pointer = img2.get();
  ASSERT_OK(o.reader.GetEmbeddedImageData(1, &d));
  // The same thumbnail reported kStoredJpeg when asked without the flag; with the flag set and an
  // image as target the kind is kDecode.
  EXPECT_EQ(ZrEmbeddedImageRequest::kDecode, d.kind);
}

// A missing thumbnail has its own code, 1073, distinct from the 1014 for a number out of range.
// The count is 0 and the open still succeeds.
TEST(JpegThumbnails, NoneGives1073) {
  Opened o(Base());
  ASSERT_EQ(0, o.code);
  EXPECT_EQ(0u, o.reader.GetEmbeddedImageCount());
  int32_t v = 0;
  EXPECT_EQ(1073, Code(o.reader.GetEmbeddedImageFormat(1, &v)));
}

TEST(JpegExif, BlockKeptAsBytesAndXmpSkipped) {
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
  const auto exif = Segment(0xFFE1, Join({{'E', 'x', 'i', 'f', 0, 0}, tiff}));
  // XMP shares the APP1 marker with Exif and differs in its identifier. Placed after the Exif
  // segment, it would overwrite the kept block if the reader went by the marker alone.
  const auto xmp = Segment(0xFFE1, Bytes("http://ns.adobe.com/xap/1.0/"));
  Opened o(jpegfix::InsertAfterSoi(jpegfix::StripApp0(Base()), Join({exif, xmp})));
  ASSERT_EQ(0, o.code);
  EXPECT_EQ(tiff, o.reader.GetExifBlock());
  // The offset is that of the TIFF header in the file: 2 bytes of SOI, 4 of marker and length, 6
  // of Exif identifier. It comes to 12 only because APP0 was stripped and the segment directly
  // follows SOI.
  EXPECT_EQ(2u + 4u + 6u, o.reader.GetExifOffset());
  EXPECT_EQ(1303, Opened(jpegfix::InsertAfterSoi(Base(), Segment(0xFFE1, {'E', 'x'}))).code);
}

std::vector<uint8_t> InfoSegment(uint8_t version, uint8_t number, const std::vector<uint8_t>& body) {
  return Segment(0xFFEA, Join({Bytes("Zerin Image Info"), {version, number}, body}));
}

// A JPEG segment length is 16 bits wide, so 100000 bytes of data have to be split over two
// segments. The test writes them from one store and reads them back into another.
TEST(JpegImageInfo, WriteThenReadBackTwoSegments) {
  Store store;
  ZrImageInfoBlock rec = {};
  std::vector<uint8_t> data(100000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  rec.dataLength = static_cast<uint32_t>(data.size());
  rec.firstWord = 0x1234;
  std::memcpy(rec.fiveBytes, "abcde", 5);
  rec.secondWord = 0x5678;
  rec.thirdWord = 0x9ABC;
  rec.data = data.data();
  ASSERT_OK(store.get()->DeclareKey(0x80E0A));
  ASSERT_OK(store.get()->SetValue(0x80E0A, 270, sizeof rec, &rec, 0));
  std::vector<uint8_t> out(200000);
  MemFile dummy(Base());
  // This reader is never opened; it serves as the writer, and the block comes from the store
  // passed to it.
  CZrJpegReader writer(dummy.stream(), store.get());
  CZrMemoryStream* os = nullptr;
  ASSERT_OK(CZrMemoryStream::Create(&os));
  ASSERT_OK(os->SetBuffer(out.data(), static_cast<uint32_t>(out.size())));
  ASSERT_OK(os->Open(0));
  ASSERT_OK(writer.WriteImageInfoSegments(os));
  int32_t written = 0;
  ASSERT_OK(os->Tell(&written));
  // The stream writes into out's memory, so it is released before the vector is cut to the bytes
  // written.
  os->Release();
  out.resize(static_cast<size_t>(written));
  // Each marker's 2 bytes lie outside its segment length, so the two segments take 65536 and 34526
  // bytes, 100062 in all.
  ASSERT_EQ(2u + 65534u + 2u + 34524u, out.size());
  EXPECT_EQ(0xFF, out[0]);
  EXPECT_EQ(0xEA, out[1]);

  Opened o(jpegfix::InsertAfterSoi(Base(), out, true));
  ASSERT_EQ(0, o.code);
  // Read in two steps like the other blocks: with data null the fixed fields and dataLength are
  // filled in, then a buffer of that length receives the bytes.
  ZrImageInfoBlock back = {};
  ASSERT_OK(o.store.get()->GetValue(0x80E0A, 270, sizeof back, &back, 0));
  EXPECT_EQ(rec.dataLength, back.dataLength);
  EXPECT_EQ(0x1234, back.firstWord);
  EXPECT_EQ(0, std::memcmp(back.fiveBytes, "abcde", 5));
  EXPECT_EQ(0x9ABC, back.thirdWord);
  std::vector<uint8_t> got(back.dataLength);
  back.data = got.data();
  ASSERT_OK(o.store.get()->GetValue(0x80E0A, 270, sizeof back, &back, 0));
  EXPECT_EQ(data, got);
}

TEST(JpegImageInfo, ShortAndUnacceptedSegmentsStoreNothing) {
  // A first segment without room for its 15-byte header, a version-2
  // segment numbered 3, and a block of length 0.
  std::vector<uint8_t> zeroLen(15, 0);
  const auto segs = Join({InfoSegment(1, 1, {0, 0, 0, 5}), InfoSegment(2, 3, std::vector<uint8_t>(20, 1)),
                          InfoSegment(1, 1, zeroLen)});
  Opened o(jpegfix::InsertAfterSoi(Base(), segs, true));
  ASSERT_EQ(0, o.code);
  EXPECT_FALSE(o.store.get()->HasKey(0x80E0A, 0));
  // A segment length includes its own two bytes, so 1 is impossible and the walk cannot find the
  // next marker. That fails the open, unlike the three well-framed segments above, which are
  // skipped.
  EXPECT_EQ(1303, Opened(jpegfix::InsertAfterSoi(Base(), {0xFF, 0xEA, 0x00, 0x01}, true)).code);
}

TEST(JpegImageInfo, BlockLongerThanTheFileIsSkippedWithoutAllocating) {
  // A first segment (found by fuzzing) whose block header declares
  // 0x32211C21 bytes, and one declaring nearly 4 GiB: neither can be met by
  // the rest of the file, so nothing is allocated or stored and the walk
  // goes on to the picture.
  for (uint32_t declared : {0x32211C21u, 0xFFFFFFF0u}) {
    std::vector<uint8_t> header;
    PutU32(&header, declared);
    header.insert(header.end(), {0x21, 0x32, 0x0A, 0x58, 0x86, 0x7A, 0xCE, 0x2E, 0x94, 0x4F, 0, 0});
    // 24 bytes in all: the 15-byte block header and 9 bytes of data, far below either declared
    // length.
    header.resize(15 + 9, 0);
    Opened o(jpegfix::InsertAfterSoi(Base(), InfoSegment(1, 1, header), true));
    EXPECT_EQ(0, o.code) << std::hex << declared;
    EXPECT_FALSE(o.store.get()->HasKey(0x80E0A, 0));
    // The width comes from the frame header behind the bad segment, so 32 shows that the walk
    // really reached the picture.
    EXPECT_EQ(32u, o.reader.GetWidth());
  }
}

}  // namespace
