// Metadata as phones and image editors write it, read through the C entry:
// empty blocks that must not refuse the picture, values that are empty or of
// the wrong type, GPS coordinates written as text, long SubSecTime texts, and
// number texts under a host locale with a decimal comma.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../filelib/SessionProfileFolder.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"
#include "support/rewrite/RewriteFixtures.h"
#include "support/tiff/TiffBuilder.h"
#include "zrwin/zrabi.h"

typedef int(ZR_STDCALL* ZrflEntryFn)(int command, uint32_t* block);

using tifftest::TiffBuilder;
using zrtest::ScopedEnv;
using zrtest::StartBlock;
using zrtest::TempFolder;

namespace {

ZrflEntryFn Entry() {
  static ZrflEntryFn entry = [] {
    void* module = dlopen(ZR_TEST_BIN_DIR "/libZrFileLib.so", RTLD_NOW);
    return module ? reinterpret_cast<ZrflEntryFn>(dlsym(module, "Zrfl_Entry")) : nullptr;
  }();
  return entry;
}

int Call(int command, uint32_t* block) { return Entry()(command, block); }

std::vector<uint8_t> BaseJpeg() { return jpegfix::Encode(jpegfix::Layout("420", 48, 32)); }

// The JPEG with the segment inserted before its first table.
std::vector<uint8_t> With(const std::vector<uint8_t>& segment) {
  return rewritetest::InsertBefore(BaseJpeg(), 0xDB, segment);
}

// A JPEG whose Exif block is the builder's structure.
std::vector<uint8_t> WithExif(TiffBuilder& tiff) { return With(tifftest::ExifSegment(tiff)); }

class MetadataEntry : public ::testing::Test {
 protected:
  MetadataEntry() : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    ASSERT_NE(Entry(), nullptr);
    StartBlock start(StartBlock::kVersion, 64u << 20);
    ASSERT_EQ(Call(1, start.Data()), 0);
  }
  void TearDown() override {
    uint32_t stop[2] = {8, 0};
    Call(2, stop);
  }
  // Command 3 on a copy of bytes in memory; the result in *result.
  uint32_t Open(const std::vector<uint8_t>& bytes, int* result) {
    held = bytes;
    uint32_t block[5] = {20, 0, 4, ZrPtrToWord(held.data()), static_cast<uint32_t>(held.size())};
    *result = Call(3, block);
    return block[1];
  }
  int Close(uint32_t handle) {
    uint32_t block[2] = {8, handle};
    return Call(4, block);
  }
  // The ids command 81 lists.
  std::vector<uint32_t> Ids(uint32_t handle) {
    uint32_t count[4] = {16, handle, 0, 0};
    if (Call(81, count) != 0) return {};
    std::vector<uint32_t> ids(count[2] + 1, 0);
    uint32_t list[4] = {16, handle, 0, ZrPtrToWord(ids.data())};
    if (Call(81, list) != 0) return {};
    ids.resize(list[2]);
    return ids;
  }
  bool Listed(uint32_t handle, uint32_t id) {
    for (uint32_t i : Ids(handle)) {
      if (i == id) return true;
    }
    return false;
  }
  // Command 82 with a buffer of size bytes filled with 0xEE; the result.
  int Read(uint32_t handle, uint32_t id, uint32_t size, std::vector<uint8_t>* buffer, uint32_t* words = nullptr) {
    buffer->assign(size + 16, 0xEE);
    uint32_t block[7] = {28, handle, id, 0xEEEEEEEEu, 0xEEEEEEEEu, size, size ? ZrPtrToWord(buffer->data()) : 0};
    int r = Call(82, block);
    if (words) std::memcpy(words, block, sizeof block);
    return r;
  }
  // A property read the host's way: a query, then a read into a buffer of
  // the size the query reported. The result of the read, or of the query
  // when it fails.
  int ReadAsHost(uint32_t handle, uint32_t id, std::vector<uint8_t>* buffer) {
    uint32_t query[7] = {28, handle, id, 0, 0, 0, 0};
    int r = Call(82, query);
    if (r != 0) return r;
    return Read(handle, id, query[5], buffer);
  }
  std::string Text(uint32_t handle, uint32_t id) {
    std::vector<uint8_t> buffer;
    if (ReadAsHost(handle, id, &buffer) != 0) return "(refused)";
    return reinterpret_cast<const char*>(buffer.data());
  }
  static double DoubleAt(const std::vector<uint8_t>& b, size_t at) {
    double d;
    std::memcpy(&d, &b[at], 8);
    return d;
  }
  static int32_t IntAt(const std::vector<uint8_t>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
  }

  TempFolder tmp;
  ScopedEnv tmpEnv;
  zrtest::SessionProfileFolder profiles;
  std::vector<uint8_t> held;
};

}  // namespace

// An empty block of any kind costs at most its own value: the picture opens,
// decodes and lists its other properties.
TEST_F(MetadataEntry, EmptyBlocksDoNotRefuseThePicture) {
  std::vector<uint8_t> digest(16, 0x5A);
  std::vector<uint8_t> iccEmpty = jpegfix::Bytes("ICC_PROFILE");
  iccEmpty.push_back(1);
  iccEmpty.push_back(1);
  std::vector<uint8_t> xmp = jpegfix::Bytes("http://ns.adobe.com/xap/1.0/");
  TiffBuilder emptyValues;
  {
    int ifd0 = emptyValues.AddIfd(), exif = emptyValues.AddIfd();
    emptyValues.Ascii(ifd0, 271, "Zerin");
    emptyValues.Raw(ifd0, 315, tifftest::kAscii, 0, {});
    emptyValues.IfdPointer(ifd0, 34665, exif);
    emptyValues.Raw(exif, 33437, tifftest::kRational, 0, {});
    emptyValues.Raw(exif, 37510, tifftest::kUndefined, 0, {});
  }
  TiffBuilder emptyNote;
  {
    TiffBuilder note;
    int d = note.AddIfd();
    note.Raw(d, 0x04, tifftest::kAscii, 0, {});
    note.Raw(d, 0x84, tifftest::kRational, 0, {});
    note.Short(d, 0x91, {1, 2, 3});
    int ifd0 = emptyNote.AddIfd(), exif = emptyNote.AddIfd();
    emptyNote.Ascii(ifd0, 271, "Zerin");
    emptyNote.Ascii(ifd0, 272, "ZERIN E1");
    emptyNote.IfdPointer(ifd0, 34665, exif);
    emptyNote.Bytes(exif, 37500, tifftest::kUndefined, tifftest::MakerNoteWithHeader(note));
  }
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    uint32_t absentId;  // a property the empty block must not bring, or 0
  } rows[] = {
      {"IPTC resource of size 0 beside a digest",
       With(rewritetest::PhotoshopSegment(
           {rewritetest::PhotoshopResource(0x0425, digest), rewritetest::PhotoshopResource(0x0404, {})})),
       33723},
      {"IPTC resource of size 0 alone",
       With(rewritetest::PhotoshopSegment({rewritetest::PhotoshopResource(0x0404, {})})), 33723},
      {"ICC profile chunk without data", With(jpegfix::Segment(0xFFE2, iccEmpty)), 0},
      {"XMP segment without a packet", With(jpegfix::Segment(0xFFE1, xmp)), 0},
      {"COM segment without text", With(jpegfix::Segment(0xFFFE, {})), 0},
      {"APP13 without resources", With(jpegfix::Segment(0xFFED, jpegfix::Bytes("Photoshop 3.0"))), 33723},
      {"Exif values of count 0", WithExif(emptyValues), 0},
      {"maker-note entries of count 0", WithExif(emptyNote), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int r = -1;
    uint32_t handle = Open(row.file, &r);
    EXPECT_EQ(r, 0);
    if (r != 0) continue;
    EXPECT_TRUE(Listed(handle, 256));
    if (row.absentId) {
      EXPECT_FALSE(Listed(handle, row.absentId));
    }
    for (uint32_t id : Ids(handle)) {
      std::vector<uint8_t> buffer;
      const int got = ReadAsHost(handle, id, &buffer);
      EXPECT_TRUE(got == 0 || got == 4) << "property " << id << " answered " << got;
    }
    uint32_t describe[10] = {40, handle};
    EXPECT_EQ(Call(17, describe), 0);
    EXPECT_EQ(describe[3], 48u);
    EXPECT_EQ(Close(handle), 0);
  }
}
