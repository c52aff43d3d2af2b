// RIFF/WAVE reader: memos from the test writer against exiftool, the
// layout the reader takes for odd-length chunks, lists in any order, lying
// lengths and cut files.
#include <gtest/gtest.h>

#include <string>

#include "readers/CZrWaveReader.h"
#include "support/filelib/TempFolder.h"
#include "support/formats/WaveFixture.h"
#include "support/tools/ExternalTool.h"
#include "tests/readers/ReaderTestUtil.h"

using namespace readertest;
using namespace wavefix;

namespace {

// The stored text of key, with its size.
std::string Stored(CZrImageInfo* s, uint32_t key) {
  const uint32_t size = s->GetValueSize(key, 0);
  std::string v(size, '?');
  if (Code(s->GetValue(key, kZrTypeText, size, &v[0], 0))) return "<none>";
  return v;
}
std::string Nul(const std::string& s) { return s + std::string(1, '\0'); }
// Bytes of a literal that holds NULs.
template <size_t N>
std::vector<uint8_t> Raw(const char (&s)[N]) {
  return std::vector<uint8_t>(s, s + N - 1);
}

long OpenMemo(const std::vector<uint8_t>& file, CZrImageInfo* store) {
  MemFile f(file);
  CZrWaveReader reader(f.stream(), store);
  return Code(reader.Open());
}

std::vector<uint8_t> FullMemo() {
  return Riff({Format(),
               List("adtl", {Text("labl", "markers")}),
               List("INFO", {Text("INAM", "Lake memo"), Text("IGNR", "Voice"), Text("ICRD", "07 May 2003"),
                             Text("ICMT", "At the lake"), Text("IART", "A. Walker"), Text("ICOP", "(c) 2003 Walker"),
                             Text("ISFT", "skipped")}),
               Samples(400),
               List("exif", {Text("ever", "0210", false), Text("erel", "DSCN001.JPG"),
                             Text("etim", "2003:05:07 09:03:01"), Text("ecor", "ZERIN"), Text("emdl", "ZR-Q1")})});
}

}  // namespace

TEST(WaveSniff, RiffAndWave) {
  struct {
    std::vector<uint8_t> bytes;
    uint32_t kind;
    long code;
  } cases[] = {
      {Riff({}), kZrFileWave, 0},
      {Raw("RIFF\4\0\0\0AVI "), kZrFileUnknown, 0},
      {Raw("RIFX\4\0\0\0WAVE"), kZrFileUnknown, 0},
      {Bytes("RIF"), kZrFileUnknown, 1103},
      {Raw("RIFF\4\0\0\0WAV"), kZrFileUnknown, 1103},
  };
  for (auto& c : cases) {
    MemFile f(c.bytes);
    uint32_t kind = 0;
    EXPECT_EQ(c.code, Code(CZrWaveReader::Sniff(f.stream(), &kind)));
    if (!c.code) {
      EXPECT_EQ(c.kind, kind);
    }
  }
  MemFile f(Riff({}));
  EXPECT_EQ(1014, Code(CZrWaveReader::Sniff(f.stream(), nullptr)));
}

// INFO and exif lists, an "adtl" list skipped whole, a list after "data":
// the texts as exiftool reads them. Every chunk has an even length, so no
// pad byte is due.
TEST(WaveOpen, TextsOfBothListsMatchExiftool) {
  Store store;
  const std::vector<uint8_t> memo = FullMemo();
  ASSERT_EQ(0, OpenMemo(memo, store.get()));
  CZrImageInfo* s = store.get();
  EXPECT_EQ(Nul("Lake memo"), Stored(s, 0x40001));
  EXPECT_EQ(Nul("Voice"), Stored(s, 0x40002));
  EXPECT_EQ(Nul("07 May 2003"), Stored(s, 0x40003));
  EXPECT_EQ(Nul("At the lake"), Stored(s, 0x40004));
  EXPECT_EQ(Nul("A. Walker"), Stored(s, 0x013B));
  EXPECT_EQ(Nul("(c) 2003 Walker"), Stored(s, 0x8298));
  EXPECT_EQ(Nul("DSCN001.JPG"), Stored(s, 0x41002));
  EXPECT_EQ(Nul("2003:05:07 09:03:01"), Stored(s, 0x41003));
  EXPECT_EQ(Nul("ZERIN"), Stored(s, 0x010F));
  EXPECT_EQ(Nul("ZR-Q1"), Stored(s, 0x0110));
  if (!zrtest::HaveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
  zrtest::TempFolder tmp;
  auto tags = zrtest::ExiftoolTags(tmp.Write("memo.wav", memo));
  EXPECT_EQ("Lake memo", tags["RIFF:Title"]);
  EXPECT_EQ("Voice", tags["RIFF:Genre"]);
  EXPECT_EQ("07 May 2003", tags["RIFF:DateCreated"]);
  EXPECT_EQ("At the lake", tags["RIFF:Comment"]);
  EXPECT_EQ("A. Walker", tags["RIFF:Artist"]);
  EXPECT_EQ("(c) 2003 Walker", tags["RIFF:Copyright"]);
  EXPECT_EQ("0210", tags["RIFF:ExifVersion"]);
  EXPECT_EQ("DSCN001.JPG", tags["RIFF:RelatedImageFile"]);
  EXPECT_EQ("2003:05:07 09:03:01", tags["RIFF:TimeCreated"]);
  EXPECT_EQ("ZERIN", tags["RIFF:Make"]);
  EXPECT_EQ("ZR-Q1", tags["RIFF:Model"]);
}

TEST(WaveOpen, StoredTextsAndTheirNul) {
  Store store;
  // A text with its NUL keeps its length; one without gains a NUL; an
  // empty one is a lone NUL.
  ASSERT_EQ(0, OpenMemo(Riff({List("INFO", {Text("INAM", "Memo"), Text("ICMT", "abc", false), Text("IART", "", false)})}),
                        store.get()));
  EXPECT_EQ(5u, store.get()->GetValueSize(0x40001, 0));
  EXPECT_EQ(Nul("Memo"), Stored(store.get(), 0x40001));
  EXPECT_EQ(Nul("abc"), Stored(store.get(), 0x40004));
  EXPECT_EQ(Nul(""), Stored(store.get(), 0x013B));
  // A memo with only "fmt " and "data" sets no key; reading twice gives the
  // same keys.
  Store plain;
  EXPECT_EQ(0, OpenMemo(Riff({Format(), Samples(100)}), plain.get()));
  EXPECT_EQ(0u, plain.get()->GetCount(0));
  MemFile f(FullMemo());
  Store twice;
  CZrWaveReader reader(f.stream(), twice.get());
  ASSERT_OK(reader.Open());
  const uint32_t count = twice.get()->GetCount(0);
  ASSERT_OK(reader.Open());
  EXPECT_EQ(count, twice.get()->GetCount(0));
  EXPECT_EQ(Nul("Lake memo"), Stored(twice.get(), 0x40001));
  EXPECT_STREQ("0210", reader.GetVersion());
}

// Chunks follow one another without RIFF's pad byte after odd lengths, as
// the reader takes them: the next id is read right after the last data byte.
// (exiftool skips a pad byte, so these files are checked against the
// writer's texts.)
TEST(WaveOpen, OddLengthChunksWithoutPadBytes) {
  Store store;
  ASSERT_EQ(0, OpenMemo(Riff({Samples(7), List("INFO", {Text("INAM", "Odd"), Text("ICMT", "Next one")}),
                              List("exif", {Text("ecor", "ZERIN!"), Text("emdl", "Q")})}),
                        store.get()));
  EXPECT_EQ(Nul("Odd"), Stored(store.get(), 0x40001));
  EXPECT_EQ(Nul("Next one"), Stored(store.get(), 0x40004));
  EXPECT_EQ(Nul("ZERIN!"), Stored(store.get(), 0x010F));
  EXPECT_EQ(Nul("Q"), Stored(store.get(), 0x0110));
}

TEST(WaveOpen, VersionChunk) {
  struct {
    std::vector<uint8_t> ever;
    long code;
  } cases[] = {{Text("ever", "0210", false), 0},     {Text("ever", "0210xyz", false), 0},
               {Text("ever", "0210", true), 0},      {Text("ever", "0220", false), 1072},
               {Text("ever", "021", false), 1072},   {Text("ever", "", false), 1072}};
  for (auto& c : cases) {
    Store store;
    const long code = OpenMemo(
        Riff({List("INFO", {Text("INAM", "Before")}), List("exif", {c.ever, Text("emdl", "After")})}), store.get());
    EXPECT_EQ(c.code, code);
    EXPECT_EQ(Nul("Before"), Stored(store.get(), 0x40001)) << "keys read before stay";
    if (!c.code) {
      EXPECT_EQ(Nul("After"), Stored(store.get(), 0x0110)) << "the rest of the chunk is skipped";
    }
  }
}

// Lying lengths: a result code, never a read beyond the list or the file.
TEST(WaveBadInput, LyingLengths) {
  auto withLength = [](std::vector<uint8_t> chunk, uint32_t length) {
    for (int i = 0; i < 4; ++i) chunk[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return chunk;
  };
  const std::vector<uint8_t> info = List("INFO", {Text("INAM", "Title")});
  struct {
    const char* what;
    std::vector<uint8_t> file;
    long code;
  } cases[] = {
      {"LIST shorter than its type", Riff({withLength(Chunk("LIST", Bytes("IN")), 2)}), 1103},
      {"LIST past the file", Riff({withLength(info, 4000)}), 1103},
      {"sub-chunk past its list", Riff({withLength(List("INFO", {withLength(Text("INAM", "Title"), 40)}), 18),
                                        Format()}),
       1103},
      {"sub-chunk header past its list", Riff({List("INFO", {Bytes("INA")}), Format()}), 1103},
      {"data past the file", Riff({withLength(Samples(10), 0xFFFFFFF0u)}), 1103},
      {"not RIFF", Raw("RIFX\4\0\0\0WAVE"), 1072},
      {"not WAVE", Raw("RIFF\4\0\0\0AVI "), 1072},
  };
  for (auto& c : cases) {
    Store store;
    EXPECT_EQ(c.code, OpenMemo(c.file, store.get())) << c.what;
  }
  // A RIFF length beyond the file is bounded by it; a shorter one ends the walk.
  std::vector<uint8_t> memo = Riff({info, List("exif", {Text("emdl", "M")})});
  std::vector<uint8_t> longer = memo;
  longer[4] = 0xFF;
  longer[5] = 0xFF;
  Store a;
  EXPECT_EQ(0, OpenMemo(longer, a.get()));
  EXPECT_EQ(Nul("M"), Stored(a.get(), 0x0110));
  std::vector<uint8_t> shorter = memo;
  const uint32_t body = 4 + static_cast<uint32_t>(info.size());
  for (int i = 0; i < 4; ++i) shorter[4 + i] = static_cast<uint8_t>(body >> (8 * i));
  Store b;
  EXPECT_EQ(0, OpenMemo(shorter, b.get()));
  EXPECT_EQ(Nul("Title"), Stored(b.get(), 0x40001));
  EXPECT_FALSE(b.get()->HasKey(0x0110, 0));
  CZrWaveReader none(nullptr, nullptr);
  EXPECT_EQ(1014, Code(none.Open()));
}

TEST(WaveBadInput, EveryCutGivesAResultCode) {
  const std::vector<uint8_t> memo = FullMemo();
  for (size_t cut = 0; cut < memo.size(); ++cut) {
    std::vector<uint8_t> part(memo.begin(), memo.begin() + static_cast<long>(cut));
    Store store;
    const long code = OpenMemo(part, store.get());
    // The file ends before the body the header claims: a cut inside a chunk
    // gives 1103 (1072 inside the RIFF header); one between chunks ends the
    // walk there, as does a rest too short for a chunk header.
    EXPECT_TRUE(code == 1103 || code == 1072 || code == 0) << cut << " " << code;
    if (cut >= 20 && cut < 36) {
      EXPECT_EQ(1103, code) << "inside \"fmt \", cut at " << cut;
    }
  }
}

TEST(WaveReader, NoImageAndNoEmbeddedImages) {
  MemFile f(FullMemo());
  Store store;
  CZrWaveReader reader(f.stream(), store.get());
  Manager m;
  ImagePtr img(m.NewImage());
  EXPECT_EQ(1003, Code(reader.BeginDecode(img.get(), nullptr)));
  EXPECT_EQ(1003, Code(reader.BeginDecodeScaled(img.get(), 2, nullptr)));
  EXPECT_EQ(1003, Code(reader.DecodeBand()));
  EXPECT_EQ(1003, Code(reader.DecodeBandAt(0)));
  EXPECT_EQ(1003, Code(reader.Rewrite(nullptr)));
  EXPECT_EQ(1003, Code(reader.RewriteWithImageSources(nullptr, nullptr, 0)));
  EXPECT_EQ(1003, Code(reader.RewriteWithImageDescriptors(nullptr, nullptr, 0)));
  EXPECT_TRUE(reader.IsDecodeDone());
  uint32_t done = 7, total = 9;
  reader.GetProgress(&done, &total);
  EXPECT_EQ(7u, done);
  EXPECT_EQ(9u, total);
  EXPECT_EQ(0u, reader.GetEmbeddedImageCount());
  int32_t v = 0;
  EXPECT_EQ(1073, Code(reader.GetEmbeddedImageFormat(1, &v)));
  EXPECT_EQ(1073, Code(reader.GetEmbeddedImageWidth(1, &v)));
  EXPECT_EQ(1073, Code(reader.GetEmbeddedImageHeight(1, &v)));
  ZrEmbeddedImageRequest request = {};
  EXPECT_EQ(1073, Code(reader.GetEmbeddedImageData(1, &request)));
  EXPECT_EQ(1073, Code(reader.DecodeEmbeddedImage(1, img.get())));
}
