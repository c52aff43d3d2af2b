// The front end with the QuickTime, PNG, WAVE and BMP readers: the
// sniffers' order and the tiles its data-source side hands out.
#include <gtest/gtest.h>

#include <cstring>

#include "filelib/front/CZrImageFile.h"
#include "readers/CZrBmpReader.h"
#include "support/formats/BmpFixture.h"
#include "support/formats/PngFixture.h"
#include "support/formats/QuickTimeFixture.h"
#include "support/formats/WaveFixture.h"
#include "support/jpeg/JpegFixture.h"
#include "tests/filelib/front/FrontEndFixture.h"
#include "tests/readers/ReaderTestUtil.h"

using namespace readertest;

namespace {

using fronttest::FrontEnd;

std::vector<uint8_t> Movie(int width, int height) {
  qtfix::Options o;
  o.preview = jpegfix::Encode(jpegfix::Layout("420", 32, 24));
  o.previewWidth = 32;
  o.previewHeight = 24;
  o.frame = jpegfix::Encode(jpegfix::Layout("420", width, height));
  o.width = static_cast<uint16_t>(width);
  o.height = static_cast<uint16_t>(height);
  return qtfix::Write(o).bytes;
}

std::vector<uint8_t> Bitmap(int width, int height) {
  bmpfix::Options o;
  o.width = width;
  o.height = height;
  return bmpfix::Write(o, bmpfix::PatternPixels(width, height, 24), {});
}

// Locks every tile of the head image in the order given and checks it
// against the reference image.
void ExpectTilesAsReference(CZrImageFile* fe, IPlavexImage* reference, long tileSize,
                            const std::vector<std::pair<long, long>>& order) {
  IPlavexImage* head = fe->GetHeadImage();
  for (const auto& cr : order) {
    void* data = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    ASSERT_OK(fe->LockTile(&data, cr.first, cr.second, &header));
    IPlavexTile* t = nullptr;
    ASSERT_OK(head->GetTile(cr.first, cr.second, &t));
    EXPECT_TRUE(t->IsValid()) << cr.first << "," << cr.second;
    PlavexRect rect;
    ASSERT_OK(t->GetRect(&rect));
    long rb = 0, size = 0;
    ASSERT_OK(reference->GetDataSize(rect, &rb, &size));
    std::vector<uint8_t> expect(static_cast<size_t>(size));
    ASSERT_OK(reference->GetData(expect.data(), rb, rect));
    long tileRow = 0;
    ASSERT_OK(t->GetRowBytes(&tileRow));
    EXPECT_EQ(0, jpegfix::MaxDiff(static_cast<uint8_t*>(data), tileRow, expect.data(), rb, rect.right - rect.left,
                                  rect.bottom - rect.top, 3))
        << cr.first << "," << cr.second << " of tile size " << tileSize;
    ASSERT_OK(fe->UnlockTile(cr.first, cr.second));
  }
}

}  // namespace

// QuickTime, PNG, WAVE and BMP after the JPEG and TIFF sniffers, before the
// dust reference.
TEST(FormatsImageFile, FactoryByKind) {
  struct Row {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t kind;
  } rows[] = {
      {"QuickTime", Movie(16, 16), kZrFileQuickTime},
      {"PNG", pngfix::Write(pngfix::Pattern(4, 4, 8, pngfix::kRgb)), kZrFilePng},
      {"WAVE", wavefix::Riff({wavefix::Format()}), kZrFileWave},
      {"BMP", Bitmap(4, 4), kZrFileBmp},
      // The letters B and M pass every sniffer before the BMP one.
      {"BM text", jpegfix::Bytes("BM, not a bitmap", false), kZrFileBmp},
  };
  for (const Row& r : rows) {
    FrontEnd f(r.bytes);
    EXPECT_EQ(0, f.code) << r.what;
    uint32_t kind = 0;
    EXPECT_OK(f.fe->GetFileKind(&kind));
    EXPECT_EQ(r.kind, kind) << r.what;
    ASSERT_NE(nullptr, f.fe->GetReader()) << r.what;
  }
  FrontEnd memo(wavefix::Riff({wavefix::Format()}));
  uint32_t record[3] = {0, 9, 9};
  EXPECT_OK(memo.fe->GetEmbeddedImageCount(&record));
  EXPECT_EQ(kZrFileWave, record[0]);
  EXPECT_EQ(0u, record[1]);
  FrontEnd movie(Movie(16, 16));
  EXPECT_OK(movie.fe->GetEmbeddedImageCount(&record));
  EXPECT_EQ(1u, record[1]);
}

// A bitmap's tiles pulled in any order are decoded from their rows; its
// bands (64 rows for 3,000 pixels of 3 bytes) are shorter than its tiles.
TEST(FormatsImageFile, BitmapTilesAreDecodedOnDemand) {
  for (long tileSize : {256L, 16L}) {
    const int w = 3000, h = 300;
    const std::vector<uint8_t> file = Bitmap(w, h);
    FrontEnd f(file);
    ASSERT_EQ(0, f.code);
    Manager mgr(tileSize);
    ASSERT_OK(f.fe->SetManager(mgr.get()));
    MemFile refFile(file);
    CZrBmpReader ref(refFile.stream(), nullptr);
    ImagePtr refImg(mgr.NewImage());
    ASSERT_EQ(0, DecodeAll(&ref, refImg.get(), 0));
    const long cols = (w + tileSize - 1) / tileSize, rows = (h + tileSize - 1) / tileSize;
    ExpectTilesAsReference(f.fe, refImg.get(), tileSize,
                           {{cols - 1, rows - 1}, {0, 0}, {cols / 2, rows - 1}, {1, 0}, {cols - 1, 0}});
  }
}

// A movie's frame is decoded once, by the first tile pulled.
TEST(FormatsImageFile, MovieTilesComeFromTheFrame) {
  const std::vector<uint8_t> movie = Movie(300, 200);
  FrontEnd f(movie);
  ASSERT_EQ(0, f.code);
  Manager mgr(64);
  ASSERT_OK(f.fe->SetManager(mgr.get()));
  long w = 0, h = 0;
  ASSERT_OK(f.fe->GetWidth(&w));
  ASSERT_OK(f.fe->GetHeight(&h));
  EXPECT_EQ(300, w);
  EXPECT_EQ(200, h);
  // The reference: the same frame decoded in order by the session's path.
  FrontEnd g(movie);
  ImagePtr refImg(mgr.NewImage());
  ASSERT_OK(g.fe->BeginDecode(refImg.get(), nullptr));
  while (!g.fe->IsDone()) ASSERT_OK(g.fe->Step());
  ExpectTilesAsReference(f.fe, refImg.get(), 64, {{4, 3}, {0, 0}, {2, 1}, {4, 0}});
}

// PNG rows cannot be decoded out of order: a tile pull answers 1013 rather
// than handing out an undecoded tile.
TEST(FormatsImageFile, PngTilesRefuseOutOfOrderDecoding) {
  FrontEnd f(pngfix::Write(pngfix::Pattern(40, 40, 8, pngfix::kRgb)));
  ASSERT_EQ(0, f.code);
  Manager mgr(16);
  ASSERT_OK(f.fe->SetManager(mgr.get()));
  void* data = nullptr;
  BITMAPINFOHEADER* header = nullptr;
  EXPECT_EQ(1013, Code(f.fe->LockTile(&data, 1, 1, &header)));
}
