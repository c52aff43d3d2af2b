// Writing the image directories and sub-directories, and the writer's new
// images: entry sets by file kind, placeholders, unknown keys in tag order,
// and the values that must be refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "filelib/core/ZrInfoTypes.h"
#include "readers/base/CZrTiffImageRecord.h"
#include "readers/base/IZrImageReader.h"
#include "support/framework/PlavexTestImage.h"
#include "tests/tiffmeta/TiffTestUtil.h"
#include "tiffmeta/CZrImageIfd.h"
#include "tiffmeta/CZrSubIfd.h"
#include "tiffmeta/CZrTiffWriter.h"
#include "plavex/PlavexColorSpace.h"

using namespace tifftest;

namespace {

// One decoded 12-byte entry. The value member keeps the last four bytes as a little-endian number,
// so an inline SHORT sits in its low half, while a value longer than four bytes leaves its file
// offset there.
struct Entry {
  uint16_t tag, type;
  uint32_t count, value;
};

// The directory at offset of a little-endian file.
std::vector<Entry> Entries(const std::vector<uint8_t>& f, uint32_t offset) {
  auto u16 = [&](size_t p) { return static_cast<uint16_t>(f[p] | f[p + 1] << 8); };
  auto u32 = [&](size_t p) { return static_cast<uint32_t>(u16(p) | u16(p + 2) << 16); };
  std::vector<Entry> out;
  const uint16_t n = u16(offset);
  for (uint32_t i = 0; i < n; ++i) {
    // The two-byte entry count comes first and each entry takes 12 bytes, so entry 1 of a
    // directory at 0 starts at 14. The whole directory must lie inside f.
    const size_t p = offset + 2 + 12 * i;
    out.push_back({u16(p), u16(p + 2), u32(p + 4), u32(p + 8)});
  }
  return out;
}

std::vector<uint16_t> Tags(const std::vector<Entry>& e) {
  std::vector<uint16_t> t;
  for (const Entry& x : e) t.push_back(x.tag);
  return t;
}

struct Out {
  Out() : file(std::vector<uint8_t>(), 1u << 16) {}
  MemFile file;
};

TEST(ImageIfdWrite, EntrySetsByFileKind) {
  {
    // A raw IFD0 with three texts: 17 fixed entries, ExifIFD and the texts.
    Out o;
    Store s;
    SetText(s.info, 271, "Zerin");
    SetText(s.info, 272, "ZERIN R7");
    SetText(s.info, 306, "2024:01:01 00:00:00");
    CZrImageIfd ifd;
    ifd.Init(kZrFileRaw, s.info, &o.file.stream, 0);
    CZrTiffImageRecord main, embedded[3];
    embedded[0].width = 8;
    embedded[0].height = 6;
    ASSERT_EQ(0, CodeOf(ifd.Write(0, &main, embedded, 1, 0)));
    std::vector<Entry> e = Entries(o.file.data, 0);
    EXPECT_EQ(21u, e.size());
    EXPECT_EQ(254, e.front().tag);
    EXPECT_EQ(37398, e.back().tag);
    // Writing leaves the embedded image's offset open and records where that field stands, so that
    // it can be filled in later; zero would mean that no field was recorded.
    EXPECT_NE(0u, embedded[0].offsetFieldPosition);
    EXPECT_NE(0u, ifd.firstSubDirectory);
  }
  {
    // The Exif block of a JPEG file without texts.
    Out o;
    Store s;
    CZrImageIfd ifd;
    ifd.Init(kZrFileJpegExif, s.info, &o.file.stream, 0);
    CZrTiffImageRecord main, embedded[3];
    ASSERT_EQ(0, CodeOf(ifd.Write(0, &main, embedded, 1, 0)));
    EXPECT_EQ((std::vector<uint16_t>{274, 282, 283, 296, 531, 34665}), Tags(Entries(o.file.data, 0)));
  }
  {
    // An unknown key of IFD0 lands in tag order; an odd-sized value keeps
    // the next out-of-line value on an even offset.
    Out o;
    Store s;
    SetText(s.info, 305, "sw");
    const uint8_t odd[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(0, CodeOf(s->CreateKey(320, 1, 1)));
    ASSERT_EQ(0, CodeOf(s->SetValue(320, 1, 5, odd, 1)));
    CZrImageIfd ifd;
    ifd.Init(kZrFileTiff, s.info, &o.file.stream, 0);
    CZrTiffImageRecord main, embedded[3];
    main.width = 4;
    main.height = 4;
    main.samplesPerPixel = 1;
    main.bitsPerSample[0] = 8;
    main.photometric = 1;
    ASSERT_EQ(0, CodeOf(ifd.Write(0, &main, embedded, 1, 0)));
    std::vector<Entry> e = Entries(o.file.data, 0);
    std::vector<uint16_t> tags = Tags(e);
    auto at = std::find(tags.begin(), tags.end(), 320);
    ASSERT_NE(tags.end(), at);
    // The text stored under 305 guarantees a lower tag, so stepping back from 320 stays inside the
    // vector. This neighbour shows that the unknown key was merged by tag and not appended.
    EXPECT_EQ(305, *(at - 1));
    for (const Entry& x : e) {
      if (x.tag == 282 || x.tag == 283) {
        // A rational takes eight bytes, so its value field holds an offset, and a clear low bit
        // means that the offset is even.
        EXPECT_EQ(0u, x.value & 1) << x.tag;
      }
    }
  }
}

TEST(ImageIfdWrite, IptcBlockAndOrientation) {
  Out o;
  Store s;
  const uint8_t iptc[5] = {0x1C, 0x02, 0x00, 0x00, 0x00};
  // The store receives this request record and not the block itself, hence sizeof req as the size
  // below instead of 5.
  ZrInfoBlockRequest req = {kZrReqWholeBlock, 5, const_cast<uint8_t*>(iptc)};
  ASSERT_EQ(0, CodeOf(s->DeclareKey(33723)));
  ASSERT_EQ(0, CodeOf(s->SetValue(33723, kZrTypeIptc, sizeof req, &req, 0)));
  const double angle = 270.0;
  const int32_t mirror = 1;
  ASSERT_EQ(0, CodeOf(s->DeclareKey(kZrKeyRotation)));
  ASSERT_EQ(0, CodeOf(s->SetValue(kZrKeyRotation, kZrTypeDoubles, 8, &angle, 0)));
  ASSERT_EQ(0, CodeOf(s->DeclareKey(kZrKeyMirror)));
  ASSERT_EQ(0, CodeOf(s->SetValue(kZrKeyMirror, kZrTypeInts, 4, &mirror, 0)));
  CZrImageIfd ifd;
  ifd.Init(kZrFileTiff, s.info, &o.file.stream, 0);
  CZrTiffImageRecord main, embedded[3];
  main.width = main.height = 2;
  ASSERT_EQ(0, CodeOf(ifd.Write(0, &main, embedded, 1, 0)));
  for (const Entry& x : Entries(o.file.data, 0)) {
    if (x.tag == 274) {
      // Mirror 1 with 270 degrees is orientation 7. The SHORT fills the low half of the field, so
      // the mask drops the two bytes behind it.
      EXPECT_EQ(7u, x.value & 0xFFFF);
    }
    if (x.tag == 33723) {
      // The five bytes are padded with three zeros to eight, which count as two four-byte units.
      EXPECT_EQ(2u, x.count);
      EXPECT_EQ(0, std::memcmp(&o.file.data[x.value], iptc, 5));
      EXPECT_EQ(0, o.file.data[x.value + 5] | o.file.data[x.value + 6] | o.file.data[x.value + 7]);
    }
  }
}

// Entries counted but not written: the count field says what was written
// and the out-of-line values are still where their offsets point.
TEST(ImageIfdWrite, CountFieldMatchesTheEntriesWritten) {
  class Short : public CZrIfd {
   public:
    IPlavexError* Run() {
      IPlavexError* err = WriteEntryCount(3);
      // Room is reserved for the count, the three announced entries and the link to the next
      // directory: 2 + 36 + 4 = 42. Just two entries follow, so FinishDirectory has to bring the
      // count into line with them.
      SetNextOutOfLineOffset(2 + 12 * 3 + 4);
      const uint32_t pair[2] = {7, 3};
      if (!err) err = WriteEntry(282, 5, 1, pair);
      if (!err) err = WriteEntry(283, 5, 1, pair);
      return FinishDirectory(err);
    }
  };
  Out o;
  Short d;
  d.Init(nullptr, &o.file.stream, 0);
  ASSERT_EQ(0, CodeOf(d.Run()));
  std::vector<Entry> e = Entries(o.file.data, 0);
  ASSERT_EQ(2u, e.size());
  EXPECT_EQ(7u, o.file.data[e[0].value]);
  EXPECT_EQ(3u, o.file.data[e[0].value + 4]);
  EXPECT_EQ(7u, o.file.data[e[1].value]);
}

TEST(SubIfdWrite, MosaicPatternFromTheStore) {
  CZrTiffImageRecord r;
  r.width = 4;
  r.height = 2;
  r.colorSpace = plavex::kCsBodyMosaic1;
  r.photometric = 32803;
  r.compression = 34713;
  r.bitsPerSample[0] = 12;
  // Size 0 leaves the key out, 7 gives a pattern without its last byte and 8 the complete one; the
  // first two must both end in 1013.
  for (uint32_t size : {0u, 7u, 8u}) {
    SCOPED_TRACE(size);
    Out o;
    Store s;
    if (size) {
      std::vector<uint8_t> cfa = {0, 2, 0, 2, 0, 1, 1, 2};
      cfa.resize(size);
      ASSERT_EQ(0, CodeOf(s->DeclareKey(41730)));
      ASSERT_EQ(0, CodeOf(s->SetValue(41730, 1, size, cfa.data(), 0)));
    }
    CZrSubIfd sub;
    sub.Init(s.info, &o.file.stream, 0);
    const uint32_t zero = 0;
    ASSERT_EQ(0, CodeOf(o.file.stream.Write(&zero, 4)));
    sub.patchPosition = 0;
    EXPECT_EQ(0, CodeOf(sub.Write(&r, 8)));  // nothing without a patch position
    sub.patchPosition = 1;  // any position of the output
    const long code = CodeOf(sub.Write(&r, 8));
    EXPECT_EQ(size < 8 ? 1013 : 0, code);
    if (size == 8) {
      std::vector<Entry> e = Entries(o.file.data, 4);
      EXPECT_EQ(17u, e.size());
      EXPECT_EQ(33422, e.back().tag);
      // The last four bytes of the stored pattern, 0, 1, 1, 2, are held inline; read as a
      // little-endian number they give 0x02010100.
      EXPECT_EQ(0x02010100u, e.back().value);
    }
  }
}

// The writer's packed mosaic: two samples in three bytes, even rows first.
TEST(TiffWriterImages, MosaicPackingAndOddWidth) {
  IPlavexManager* manager = zrtest::MakeManager(256);
  ASSERT_NE(nullptr, manager);
  for (long width : {4L, 5L}) {
    IPlavexImage* src = zrtest::MakeImage(manager, width, 2, plavex::kCsCompactMosaic, [](long x, long y, uint8_t* p) {
      // Row 0 holds 0x100, 0x111, 0x122, 0x133 and row 1 starts at 0x200, so each sample fits in
      // 12 bits and shows its row and column.
      const uint16_t v = static_cast<uint16_t>(0x100 * (y + 1) + x * 0x11);
      std::memcpy(p, &v, 2);
    });
    ASSERT_NE(nullptr, src);
    Out o;
    Store s;
    CZrTiffWriter writer;
    IPlavexDataSource* sources[1] = {src};
    ASSERT_EQ(0, CodeOf(writer.InitWithImageSources(&o.file.stream, &o.file.stream, sources, 1, s.info, kZrFileRaw,
                                                    0, 0)));
    CZrTiffImageRecord r;
    ASSERT_EQ(0, CodeOf(writer.SetImage(src, &r)));
    const long code = CodeOf(writer.WriteMosaicImage(src, &r));
    if (width == 5) {
      // Samples are packed in pairs, and a row of five would leave one without a partner, so the
      // writer refuses it.
      EXPECT_EQ(1014, code);
    } else {
      ASSERT_EQ(0, code);
      // 0x100 and 0x111 become 10 01 11: the upper eight bits of the first sample, its low four
      // joined to the upper four of the second, then the low eight of the second. Two rows of four
      // samples take 12 bytes.
      const uint8_t expected[12] = {0x10, 0x01, 0x11, 0x12, 0x21, 0x33, 0x20, 0x02, 0x11, 0x22, 0x22, 0x33};
      EXPECT_EQ(0, std::memcmp(o.file.data.data(), expected, 12));
    }
    src->Destroy();
  }
  manager->Release();
}

}  // namespace
