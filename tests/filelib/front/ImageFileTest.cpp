// The image-file front end: reader factory, forwarding, and the data-source
// side that pulls tiles from the reader.
#include <gtest/gtest.h>

#include <cstring>

#include "filelib/front/CZrImageFile.h"
#include "readers/CZrJpegReader.h"
#include "support/jpeg/JpegFixture.h"
#include "tests/filelib/front/FrontEndFixture.h"
#include "tests/readers/ReaderTestUtil.h"

using namespace readertest;

namespace {

using fronttest::FrontEnd;

TEST(ImageFile, FactoryByKind) {
  const std::vector<uint8_t> jpeg = jpegfix::Encode(jpegfix::Layout("420", 32, 16));
  jpegfix::EncodeOptions po = jpegfix::Layout("420", 32, 16);
  po.progressive = true;
  // Removing the APP0 segment lets the APP1 "Exif" segment stand directly after SOI, the only
  // difference in layout from the plain JPEG case.
  std::vector<uint8_t> exif = jpegfix::InsertAfterSoi(jpegfix::StripApp0(jpeg),
                                                      jpegfix::Segment(0xFFE1, jpegfix::Bytes("Exif")));
  std::vector<uint8_t> dust = exif;
  // These four bytes replace FF D8 FF E1, the SOI and the APP1 marker. The rest is still the Exif
  // file, so the kind has to come from the leading bytes.
  std::memcpy(dust.data(), "DMQ0", 4);
  struct Row {
    std::vector<uint8_t> bytes;
    uint32_t kind;
    long code;
  } rows[] = {
      {jpeg, kZrFileJpeg, 0},
      {jpegfix::Encode(po), kZrFileJpegProgressive, 0},
      {exif, kZrFileJpegExif, 0},
      {dust, kZrFileDustReference, 0},
      {jpegfix::Bytes("plain text", false), kZrFileUnknown, 1072},
      {{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0}, kZrFileTiff, 0},
  };
  for (const Row& r : rows) {
    FrontEnd f(r.bytes);
    EXPECT_EQ(r.code, f.code);
    uint32_t kind = 0;
    // GetFileKind answers without error even when Open failed: the plain text case gives 1072 from
    // Open and the unknown kind here, with no reader behind it.
    EXPECT_OK(f.fe->GetFileKind(&kind));
    EXPECT_EQ(r.kind, kind);
    EXPECT_EQ(r.code == 0, f.fe->GetReader() != nullptr);
  }
  CZrImageFile* fe = nullptr;
  ASSERT_OK(CZrImageFile::Create(&fe));
  EXPECT_EQ(1014, Code(fe->Open(nullptr, nullptr, 0, 0)));
  fe->Release();
}

TEST(ImageFile, DataSourceBeforeManagerAndRequests) {
  FrontEnd f(jpegfix::Encode(jpegfix::Layout("420", 32, 16)));
  ASSERT_EQ(0, f.code);
  long w = 0;
  // An opened file is not enough for the data-source side: until SetManager has been given a
  // manager, the width answers 1007.
  EXPECT_EQ(1007, Code(f.fe->GetWidth(&w)));
  EXPECT_EQ(1014, Code(f.fe->SetManager(nullptr)));
  EXPECT_EQ(1014, Code(f.fe->GetEmbeddedImage(1, nullptr)));
  ZrDataBlock block = {kZrDataBlockTag, 0, nullptr};
  ZrEmbeddedImageRequest req = {0, 1, {0, 0, 0}, &block};
  EXPECT_EQ(1014, Code(f.fe->GetEmbeddedImage(1, &req)));
  // The nines make sure that the 0 expected in the second word was written by the call and not
  // left over.
  uint32_t rec[3] = {9, 9, 9};
  EXPECT_OK(f.fe->GetEmbeddedImageCount(&rec));
  EXPECT_EQ(kZrFileJpeg, rec[0]);
  EXPECT_EQ(0u, rec[1]);
  EXPECT_OK(f.fe->Parse());
}

// Pulls tiles in random order after invalidating them, on an image whose
// bands (64 rows) are shorter than its tiles (256): each tile must come out
// as the in-order decode has it.
TEST(ImageFile, TilePullDecodesTheBandsOfTheTile) {
  // 600 rows make ten bands of 64, the last with 24 rows, and a full tile of 256 rows needs four
  // of them.
  const std::vector<uint8_t> jpeg = jpegfix::Encode(jpegfix::Layout("444", 2800, 600));
  FrontEnd f(jpeg);
  ASSERT_EQ(0, f.code);
  Manager mgr(256);
  ASSERT_OK(f.fe->SetManager(mgr.get()));
  ASSERT_EQ(64u, f.fe->GetReader()->GetBandRows());

  // The reference decoder gets a stream of its own, so reading there cannot move the position of
  // the reader under test. Its image comes from the same manager.
  MemFile file2(jpeg);
  CZrJpegReader ref(file2.stream(), nullptr);
  ImagePtr refImg(mgr.NewImage());
  ASSERT_EQ(0, DecodeAll(&ref, refImg.get(), 1));

  void* data = nullptr;
  BITMAPINFOHEADER* hdr = nullptr;
  ASSERT_OK(f.fe->LockTile(&data, 0, 0, &hdr));  // the first pull decodes everything
  ASSERT_OK(f.fe->UnlockTile(0, 0));
  IPlavexImage* head = f.fe->GetHeadImage();
  // Rounded up: 11 columns, the last 240 pixels wide, and 3 rows, the last 88 pixels high.
  const long cols = (2800 + 255) / 256, rows = (600 + 255) / 256;
  for (long r = 0; r < rows; ++r) {
    for (long c = 0; c < cols; ++c) {
      IPlavexTile* t = nullptr;
      ASSERT_OK(head->GetTile(c, r, &t));
      // Without this the tiles would still be valid from the first pull, and the locks below would
      // not have to decode anything.
      ASSERT_OK(t->Invalidate());
    }
  }
  // Column, then row. The first tile lies in the bottom row, which starts at 512 and so needs
  // bands 8 and 9; later ones go back up, and column 10 is the narrow right edge.
  const long order[][2] = {{3, 2}, {10, 1}, {0, 2}, {5, 0}, {7, 1}};
  for (const auto& cr : order) {
    ASSERT_OK(f.fe->LockTile(&data, cr[0], cr[1], &hdr));
    IPlavexTile* t = nullptr;
    ASSERT_OK(head->GetTile(cr[0], cr[1], &t));
    EXPECT_TRUE(t->IsValid()) << cr[0] << "," << cr[1];
    PlavexRect rect;
    ASSERT_OK(t->GetRect(&rect));
    long rb = 0, size = 0;
    ASSERT_OK(refImg->GetDataSize(rect, &rb, &size));
    std::vector<uint8_t> expect(size);
    ASSERT_OK(refImg->GetData(expect.data(), rb, rect));
    long tileRow = 0;
    ASSERT_OK(t->GetRowBytes(&tileRow));
    // The locked tile and the copied rectangle may have different row lengths, so each side is
    // compared with its own.
    EXPECT_EQ(0, jpegfix::MaxDiff(static_cast<uint8_t*>(data), tileRow, expect.data(), rb,
                                  rect.right - rect.left, rect.bottom - rect.top, 3));
    ASSERT_OK(f.fe->UnlockTile(cr[0], cr[1]));
  }

  // By tile id, and by grid cell with rectangles clipped at the right edge.
  ASSERT_OK(f.fe->LockTile(&data, IPlavexTileID(cols * 1 + 10), &hdr));
  ASSERT_OK(f.fe->UnlockTile(IPlavexTileID(cols * 1 + 10)));
  IPlavexTileGrid* grid = nullptr;
  // The left edge 2700 falls in tile column 10, which starts at 2560, so cell 0,0 of the grid is
  // tile 10,0. The tile rectangle ends at the image edge 2800, not at 2816, and the clipped one
  // starts at 2700,10.
  PlavexRect all = {2700, 10, 2800, 300};
  ASSERT_OK(f.fe->MapRect(&grid, all));
  PlavexRect tr, cl;
  long rowBytes = 0;
  ASSERT_OK(f.fe->LockTile(&data, &tr, &cl, &rowBytes, grid, 0, 0, &hdr));
  EXPECT_EQ(2560, tr.left);
  EXPECT_EQ(2800, tr.right);
  EXPECT_EQ(2700, cl.left);
  EXPECT_EQ(10, cl.top);
  ASSERT_OK(f.fe->UnlockTile(grid, 0, 0));
  grid->Release();
}

}  // namespace

namespace {

TEST(ImageFile, EmbeddedBytesAndBandSteps) {
  const std::vector<uint8_t> thumb = jpegfix::Encode(jpegfix::Layout("420", 16, 16));
  std::vector<uint8_t> body = jpegfix::Bytes("JFXX");
  // The byte after the identifier gives the thumbnail's coding; 0x10 means JPEG, hence the stored
  // JPEG kind expected below.
  body.push_back(0x10);
  body.insert(body.end(), thumb.begin(), thumb.end());
  const std::vector<uint8_t> jpeg = jpegfix::InsertAfterSoi(
      jpegfix::StripApp0(jpegfix::Encode(jpegfix::Layout("422", 48, 40))), jpegfix::Segment(0xFFE0, body));
  FrontEnd f(jpeg);
  ASSERT_EQ(0, f.code);
  uint32_t rec[3] = {};
  EXPECT_OK(f.fe->GetEmbeddedImageCount(&rec));
  EXPECT_EQ(1u, rec[1]);
  // The block goes in empty; the call fills in the size, which must be exactly that of the
  // thumbnail's bytes.
  ZrDataBlock block = {kZrDataBlockTag, 0, nullptr};
  ZrEmbeddedImageRequest req = {0, 0, {0, 0, 0}, &block};
  ASSERT_OK(f.fe->GetEmbeddedImage(1, &req));
  EXPECT_EQ(ZrEmbeddedImageRequest::kStoredJpeg, req.kind);
  EXPECT_EQ(thumb.size(), block.size);
  int32_t w = 0;
  EXPECT_OK(f.fe->GetEmbeddedImageWidth(1, &w));
  EXPECT_EQ(16, w);

  Manager mgr(16);
  ImagePtr img(mgr.NewImage());
  ASSERT_OK(f.fe->BeginDecode(img.get(), nullptr));
  int steps = 0;
  // The limit turns a decode that never finishes into a failed step count instead of a hanging
  // test.
  while (!f.fe->IsDone() && steps < 1000) {
    ASSERT_OK(f.fe->Step());
    ++steps;
  }
  EXPECT_EQ(3, steps);  // 40 rows in bands of 16
  // Both start at 1, so a total of 0 after the last band shows that GetProgress wrote it.
  uint32_t done = 1, total = 1;
  f.fe->GetProgress(&done, &total);
  EXPECT_EQ(0u, total);
}

}  // namespace
