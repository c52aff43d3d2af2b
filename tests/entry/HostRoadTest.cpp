// The host's whole road through the C entry alone: commands with good and
// bad handles, block sizes, sub-codes and indices; properties against
// exiftool; the main image at every decode scale and orientation against
// libjpeg; colour management against LittleCMS; thumbnails; guard bytes
// after host buffers; and repeated open, decode and close.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../filelib/SessionProfileFolder.h"
#include "support/filelib/EntryModule.h"
#include "support/icc/LcmsReference.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/jpeg/JpegFixture.h"
#include "support/sample/MakeSample.h"
#include "support/session/SessionFixture.h"
#include "support/tiff/LibtiffReference.h"
#include "support/tiff/TiffBuilder.h"
#include "support/tools/ExternalTool.h"
#include "zrwin/zrabi.h"

using zrtest::ScopedEnv;
using zrtest::StartBlock;
using zrtest::TempFolder;

namespace {

// ReadAll gives an empty vector when this file is absent. The profile property test and the
// LittleCMS test skip in that case, while the repetition test hands the empty vector on and works
// with a sample that has no profile.
const char kAdobeProfile[] = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
// These must equal the size of the picture MakeSampleJpeg produces: the tests compare them with
// the described size and derive buffer sizes from them, for example 320 * 240 * 3 = 230400 bytes
// for a full decode.
const int kWidth = 320, kHeight = 240;

zrtest::ZrflEntryFn Entry() { return zrtest::EntryModule(); }

// A block is an array of 32-bit words. In the blocks written out below, word 0 is the block's size
// in bytes and word 1 the handle, so five words start with 20. The library writes its answers into
// the same array, which therefore has to be writable and is read again after the call. There is no
// null check on the entry; SetUp asserts it first.
int Call(int command, uint32_t* block) { return Entry()(command, block); }

// A file that cannot be opened yields an empty vector and not an error, since the stream iterator
// is at its end at once. Callers use that to decide whether to skip.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The count includes the entries "." and ".." and the descriptor opendir itself holds, so the
// number means something only when compared with another result of this function. It is 0 when
// /proc cannot be read.
size_t OpenDescriptors() {
  size_t n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return 0;
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

// The first two fields of statm are the total and the resident size in pages. The factor 4 takes a
// page as 4 KiB, so 2500 resident pages give 10000. A file that cannot be opened or parsed gives
// 0.
long ResidentKiB() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * 4;
}

using zrtest::ExiftoolTags;
using zrtest::RunTool;
using zrtest::ToolRun;

// A host buffer followed by guard bytes.
class GuardedBuffer {
 public:
  // The data part starts with the same fill as the guard, so bytes that a decode leaves out stay
  // 0xA5 and show up in a pixel comparison. A buffer of size 0 is valid: Data() then points at the
  // guard itself and a write of another value there is noticed.
  enum { kGuard = 64, kFill = 0xA5 };
  explicit GuardedBuffer(size_t size) : m_size(size), m_bytes(size + kGuard, kFill) {}
  uint8_t* Data() { return m_bytes.data(); }
  size_t Size() const { return m_size; }
  bool GuardIntact() const {
    for (size_t i = m_size; i < m_bytes.size(); ++i)
      if (m_bytes[i] != kFill) return false;
    return true;
  }
  // Copies the first width * height * channels bytes as rows without padding. The product has to
  // stay within the size given to the constructor, otherwise guard bytes are taken for pixels. The
  // return type needs its namespace because the method's own name hides the type inside the class.
  sessionfix::Picture Picture(int width, int height, int channels) const {
    sessionfix::Picture p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.pixels.assign(m_bytes.begin(), m_bytes.begin() + static_cast<long>(width) * height * channels);
    return p;
  }

 private:
  size_t m_size;
  std::vector<uint8_t> m_bytes;
};

// Orientation code to (mirror, then clockwise angle) of the delivered image.
void CodeToTransform(int code, bool* flip, int* angle) {
  // Codes 5 to 8 swap width and height, so 320 x 240 becomes 240 x 320. Codes 6 and 8 turn the
  // opposite way from the Exif values of the same number: the test that stores Exif orientation 6
  // expects 90 degrees, while code 6 here means 270. Code 1 and values outside the table leave the
  // picture as it is.
  switch (code) {
    case 2: *flip = true; *angle = 0; break;
    case 3: *flip = false; *angle = 180; break;
    case 4: *flip = true; *angle = 180; break;
    case 5: *flip = true; *angle = 270; break;
    case 6: *flip = false; *angle = 270; break;
    case 7: *flip = true; *angle = 90; break;
    case 8: *flip = false; *angle = 90; break;
    default: *flip = false; *angle = 0; break;
  }
}

// The ok flag is not carried over, so a failed reference decode has to be caught by the caller
// before the picture is compared.
sessionfix::Picture FromDecoded(const jpegfix::Decoded& d) {
  sessionfix::Picture p;
  p.width = d.width;
  p.height = d.height;
  p.channels = d.components;
  p.pixels = d.pixels;
  return p;
}

// Every call of the progress callback, and the answer to give at a call.
struct ProgressLog {
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  // An index into calls, counted from 0. The default is the largest size_t, which no real call
  // count reaches, so a log that is left alone lets the decode run to its end.
  size_t stopAt = static_cast<size_t>(-1);
  int stopValue = 0;
};

// The host's user word carries the address of the log. The call is recorded before the comparison,
// so size() - 1 is the index of the current call: with stopAt 1 the second call makes the size 2,
// 2 - 1 equals 1, and stopValue is returned. Other calls return 0, which means carry on. Decode
// passes no callback when it has no log, so user is not null here.
int ZR_STDCALL OnProgress(uint32_t step, uint32_t total, uint32_t user) {
  ProgressLog* log = ZrWordToPtr<ProgressLog>(user);
  log->calls.emplace_back(step, total);
  return log->calls.size() - 1 == log->stopAt ? log->stopValue : 0;
}

class HostRoad : public ::testing::Test {
 protected:
  // TMPDIR points into the fixture's own folder while a test runs, so temporary files that follow
  // this variable land where the repetition test can list them.
  HostRoad() : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests may call the entry
    // without checking the pointer again.
    ASSERT_NE(Entry(), nullptr);
    StartBlock start(StartBlock::kVersion, 64u << 20);
    // Command 1 has to succeed before the other commands are used, and TearDown answers it with
    // command 2. Each test thus runs in a start and stop pair of its own and inherits no handles
    // or settings from another.
    ASSERT_EQ(Call(1, start.Data()), 0);
    // The empty vector means a sample without an embedded colour profile. Tests that need one
    // build a second JPEG from the profile's bytes.
    sample = zrtest::MakeSampleJpeg(std::vector<uint8_t>());
    ASSERT_FALSE(sample.empty());
    samplePath = tmp.Write("sample.jpg", sample);
  }
  void TearDown() override {
    uint32_t stop[2] = {8, 0};
    Call(2, stop);
  }
  // Source kind 1 in word 2 means that word 3 is the address of a path; the new handle comes back
  // in word 1. Without a result pointer a failed open is reported as a test failure. With one, the
  // caller judges the code itself, and the returned word may then be no usable handle.
  uint32_t Open(const std::string& path, int* result = nullptr) {
    uint32_t block[5] = {20, 0, 1, ZrPtrToWord(path.c_str()), 0};
    int r = Call(3, block);
    if (result) *result = r;
    else EXPECT_EQ(r, 0) << path;
    return block[1];
  }
  // Source kind 4 takes an address in word 3 and a byte count in word 4. The tests keep the vector
  // alive until after Close, and new callers should do the same, because the block hands over an
  // address and not the bytes.
  uint32_t OpenMemory(const std::vector<uint8_t>& bytes) {
    uint32_t block[5] = {20, 0, 4, ZrPtrToWord(bytes.data()), static_cast<uint32_t>(bytes.size())};
    EXPECT_EQ(Call(3, block), 0);
    return block[1];
  }
  // The result is returned and not checked here, because some tests close a handle that must
  // already be dead and expect 4.
  int Close(uint32_t handle) {
    uint32_t block[2] = {8, handle};
    return Call(4, block);
  }
  // Options travel in a record of their own whose address sits in word 3 of the block; sub-code 1
  // in word 2 selects this record. Command 23 with the same sub-code reads it back.
  int SetDecodeOptions(uint32_t handle, uint32_t quality, uint32_t scale, uint32_t mode) {
    uint32_t record[5] = {20, 0, quality, scale, mode};
    uint32_t block[4] = {16, handle, 1, ZrPtrToWord(record)};
    return Call(279, block);
  }
  // Width and height are the size before turning: 320 x 240 with orientation 6 is described as 240
  // x 320. Two zeros ask for the full size. The bytes field is the sample width, and 2 is refused
  // for an 8-bit image.
  int SetGeometry(uint32_t handle, uint32_t width, uint32_t height, uint32_t bytes, uint32_t orientation) {
    uint32_t block[8] = {32, handle, 0, width, height, bytes, 0, orientation};
    return Call(273, block);
  }
  // The record has 68 words, which is 272 bytes: size and mode take 8 bytes, the path 260 bytes
  // from word 2, and the intent stands at byte 268, which is word 67. The copy stops at 259 bytes,
  // so the zero fill leaves at least one terminator even for an over-long path.
  int SetColour(uint32_t handle, uint32_t mode, const std::string& profile, uint32_t intent) {
    std::vector<uint32_t> record(68, 0);
    record[0] = 272;
    record[1] = mode;
    std::memcpy(&record[2], profile.c_str(), std::min<size_t>(profile.size(), 259));
    record[67] = intent;
    uint32_t block[4] = {16, handle, 257, ZrPtrToWord(record.data())};
    return Call(279, block);
  }
  // Command 17; false when it fails.
  bool Describe(uint32_t handle, uint32_t* width, uint32_t* height, uint32_t* bytes, uint32_t* channels) {
    // Words left out of the initialiser are zero. The four outputs are stored only after a result
    // of 0, so on failure the caller's variables keep what they had and must not be read unless
    // they were initialised.
    uint32_t block[10] = {40, handle};
    if (Call(17, block) != 0) return false;
    *width = block[3];
    *height = block[4];
    *bytes = block[5];
    *channels = block[6];
    return true;
  }
  // Right and bottom are exclusive: the region 10, 20, 110, 70 is 100 x 50 pixels, or 15000 bytes
  // in RGB. A null buffer turns the call into a size query that answers in word 7. The block has
  // no field for the buffer's size, so the caller must allocate enough for the rectangle. Negative
  // coordinates go through as the same 32 bits.
  int Decode(uint32_t handle, int left, int top, int right, int bottom, GuardedBuffer* buffer, uint32_t* written,
             ProgressLog* log = nullptr) {
    uint32_t block[11] = {44, handle, 0, static_cast<uint32_t>(left), static_cast<uint32_t>(top),
                          static_cast<uint32_t>(right), static_cast<uint32_t>(bottom), 0,
                          ZrPtrToWord(buffer ? buffer->Data() : nullptr),
                          log ? ZrPtrToWord(reinterpret_cast<const void*>(&OnProgress)) : 0, ZrPtrToWord(log)};
    int r = Call(18, block);
    // Stored even when the call failed, so a test can also check what a refused or stopped decode
    // reports as written.
    if (written) *written = block[7];
    return r;
  }

  // A property held as one double (resolution, for one); -1 when it fails.
  double DoubleProperty(uint32_t handle, uint32_t id) {
    // The first call, with no buffer, reports the size in word 5. Anything but 8 bytes is refused
    // before the second call, which hands over the address of a single double and would otherwise
    // overrun it.
    uint32_t query[7] = {28, handle, id, 0, 0, 0, 0};
    if (Call(82, query) != 0 || query[5] != 8) return -1;
    double value = -1;
    uint32_t read[7] = {28, handle, id, 0, 0, 8, ZrPtrToWord(&value)};
    return Call(82, read) == 0 ? value : -1;
  }
  // A property held in the block's inline word (width, for one).
  int64_t WordProperty(uint32_t handle, uint32_t id) {
    // The wider return type keeps -1 distinct from the inline value 0xFFFFFFFF, which turns into
    // 4294967295 here.
    uint32_t query[7] = {28, handle, id, 0, 0, 0, 0};
    return Call(82, query) == 0 ? static_cast<int64_t>(query[4]) : -1;
  }
  // The whole main image as delivered at its described size.
  bool DeliverAll(uint32_t handle, sessionfix::Picture* picture) {
    // Meant for pictures of three 8-bit channels. A grey image of 64 x 48 needs 3072 bytes and not
    // 9216, so the size check makes this return false. The picture is assigned only when the byte
    // counts of query and decode agree and the guard is whole.
    uint32_t w, ht, b, ch;
    if (!Describe(handle, &w, &ht, &b, &ch)) return false;
    uint32_t needed = 0;
    if (Decode(handle, 0, 0, w, ht, nullptr, &needed) != 0 || needed != w * ht * 3) return false;
    GuardedBuffer buffer(needed);
    uint32_t written = 0;
    if (Decode(handle, 0, 0, w, ht, &buffer, &written) != 0 || written != needed || !buffer.GuardIntact()) return false;
    *picture = buffer.Picture(w, ht, 3);
    return true;
  }

  // Members are constructed in the order written and destroyed in reverse. The folder must come
  // before tmpEnv, whose initialiser asks for its path, and it outlives tmpEnv when the test ends.
  // Reordering these lines would use the path of an object not yet built.
  TempFolder tmp;
  ScopedEnv tmpEnv;
  zrtest::SessionProfileFolder profiles;
  // The same bytes lie on disk at samplePath, so a test can open the picture by path or from
  // memory and still decode its reference from this vector.
  std::vector<uint8_t> sample;
  std::string samplePath;
};

// ---------------------------------------------------------------------------
// The command table

TEST_F(HostRoad, CommandsAnswerForGoodAndBadHandlesSizesSubCodesAndIndices) {
  const uint32_t h = Open(samplePath);
  ASSERT_NE(h, 0u);
  // One handle is open at this point, so a number this far from it stands for a handle that was
  // not given out.
  const uint32_t bad = h + 1000;
  uint32_t decodeRecord[5] = {20, 0, 4, 1, 2};
  // Its size word says 16 while the array still has all five words. The declared size is thus the
  // one thing that differs from a valid record.
  uint32_t shortRecord[5] = {16, 0, 4, 1, 2};
  uint32_t colourRecord[68] = {272};
  uint32_t rawInfo[2] = {8, 0};
  // The rows run from top to bottom on one handle, and their order matters: a table cell asked for
  // before the table size answers 5, and the same request after a successful command 65 is judged
  // by its row and column. The expected codes are 0 for success, 3 for an unknown command or
  // sub-code and 4 for a bad handle, block size, index or pointer.
  struct Case {
    const char* what;
    int command;
    std::vector<uint32_t> block;  // word 1 holds the handle
    int expected;
  } cases[] = {
      {"unknown code 0", 0, {8, h}, 3},
      {"unknown code 6", 6, {8, h}, 3},
      {"unknown code 19", 19, {8, h}, 3},
      {"unknown code 50", 50, {8, h}, 3},
      {"unknown code 280", 280, {8, h}, 3},
      {"unknown code 290", 290, {8, h}, 3},
      {"negative code", -5, {8, h}, 3},
      {"kind, unknown handle", 5, {12, bad, 0}, 4},
      {"kind", 5, {12, h, 0}, 0},
      {"describe, unknown handle", 17, {40, bad, 0, 0, 0, 0, 0, 0, 0, 0}, 4},
      {"describe", 17, {40, h, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"size, unknown handle", 18, {44, bad, 0, 0, 0, kWidth, kHeight, 0, 0, 0, 0}, 4},
      {"size", 18, {44, h, 0, 0, 0, kWidth, kHeight, 0, 0, 0, 0}, 0},
      {"get options, unknown handle", 23, {16, bad, 1, ZrPtrToWord(decodeRecord)}, 4},
      {"get options", 23, {16, h, 1, ZrPtrToWord(decodeRecord)}, 0},
      {"get options, null record", 23, {16, h, 1, 0}, 4},
      {"get options, short record", 23, {16, h, 1, ZrPtrToWord(shortRecord)}, 4},
      {"get options, unknown sub-code", 23, {16, h, 2, ZrPtrToWord(decodeRecord)}, 3},
      {"get raw-format class", 23, {16, h, 4096, ZrPtrToWord(rawInfo)}, 0},
      {"get colour options", 23, {16, h, 257, ZrPtrToWord(colourRecord)}, 0},
      {"embedded info, unknown handle", 33, {32, bad, 1, 0, 0, 0, 0, 0}, 4},
      {"embedded info n = 0", 33, {32, h, 0, 0, 0, 0, 0, 0}, 4},
      {"embedded info n = 2", 33, {32, h, 2, 0, 0, 0, 0, 0}, 4},
      {"embedded info n = 1", 33, {32, h, 1, 0, 0, 0, 0, 0}, 0},
      {"embedded decode, unknown handle", 34, {36, bad, 1, 0, 0, 1, 1, 0, 0}, 4},
      {"embedded decode n = 0", 34, {36, h, 0, 0, 0, 1, 1, 0, 0}, 4},
      {"embedded decode n = 2", 34, {36, h, 2, 0, 0, 1, 1, 0, 0}, 4},
      {"embedded count, unknown handle", 37, {12, bad, 0}, 4},
      {"embedded count", 37, {12, h, 0}, 0},
      {"file info, unknown handle", 49, {40, bad, 0, 0, 0, 0, 0, 0, 0, 0}, 4},
      {"file info", 49, {40, h, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"table size, unknown handle", 65, {16, bad, 0, 0}, 4},
      {"table size, block of 20", 65, {20, h, 0, 0, 0}, 4},
      {"table size, block of 12", 65, {12, h, 0, 0}, 4},
      {"table cell, unknown handle", 66, {28, bad, 0, 0, 0, 0, 0}, 4},
      {"table cell, block of 24", 66, {24, h, 0, 0, 0, 0, 0}, 4},
      {"table cell before the table size", 66, {28, h, 0, 0, 0, 0, 0}, 5},
      {"table size", 65, {16, h, 0, 0}, 0},
      {"table cell, row out of range", 66, {28, h, 100000, 0, 0, 0, 0}, 4},
      {"table cell, column out of range", 66, {28, h, 0, 100000, 0, 0, 0}, 4},
      {"table cell", 66, {28, h, 0, 0, 0, 0xFFFFFFFFu, 0}, 0},
      {"property ids, unknown handle", 81, {16, bad, 0, 0}, 4},
      {"property count", 81, {16, h, 0, 0}, 0},
      {"property, unknown handle", 82, {28, bad, 256, 0, 0, 0, 0}, 4},
      {"property, unknown id", 82, {28, h, 12345, 0, 0, 0, 0}, 4},
      {"property width", 82, {28, h, 256, 0, 0, 0, 0}, 0},
      {"geometry, unknown handle", 273, {32, bad, 0, 0, 0, 1, 0, 1}, 4},
      {"geometry, 2 bytes on an 8-bit image", 273, {32, h, 0, 0, 0, 2, 0, 1}, 4},
      {"geometry", 273, {32, h, 0, 0, 0, 1, 0, 1}, 0},
      {"set options, unknown handle", 279, {16, bad, 1, ZrPtrToWord(decodeRecord)}, 4},
      {"set options, unknown sub-code", 279, {16, h, 2, ZrPtrToWord(decodeRecord)}, 3},
      {"set options, null record", 279, {16, h, 1, 0}, 4},
      {"embedded geometry, unknown handle", 289, {32, bad, 1, 0, 0, 0, 0, 1}, 4},
      {"embedded geometry n = 0", 289, {32, h, 0, 0, 0, 0, 0, 1}, 4},
      {"embedded geometry n = 2", 289, {32, h, 2, 0, 0, 0, 0, 1}, 4},
      {"embedded geometry n = 1", 289, {32, h, 1, 0, 0, 0, 0, 1}, 0},
  };
  // The loop variable is not const because the library writes answers into the block. Several rows
  // also point at the local records above, which must live until the loop is done and are checked
  // afterwards.
  for (Case& c : cases) {
    EXPECT_EQ(Call(c.command, c.block.data()), c.expected) << c.what;
  }
  // A null block must be answered with 4, as a bad argument, and not be read.
  EXPECT_EQ(Call(66, nullptr), 4);
  EXPECT_EQ(Call(65, nullptr), 4);
  EXPECT_EQ(rawInfo[1], 26u) << "raw-format class of a JPEG";
  EXPECT_EQ(decodeRecord[2], 4u) << "initial De-Bayer quality";
  EXPECT_EQ(decodeRecord[3], 1u);
  EXPECT_EQ(decodeRecord[4], 2u);
  EXPECT_EQ(colourRecord[1], 0u);
  EXPECT_EQ(Close(h), 0);
  EXPECT_EQ(Close(h), 4) << "closed twice";
}

TEST_F(HostRoad, SettingsRecordsAreCheckedField_by_Field) {
  const uint32_t h = Open(samplePath);
  // The accepted rows cover quality 3, 4 and 6, the scales 1, 2, 4 and 8, and the modes 1 to 3.
  // Each refused row breaks one field and keeps the others valid, so a result of 4 points at that
  // field: quality 2 or 7, scale 3 or 16, mode 0 or 4.
  struct Case {
    uint32_t quality, scale, mode;
    int expected;
  } decodeCases[] = {
      {3, 1, 1, 0}, {6, 8, 3, 0}, {4, 2, 2, 0}, {4, 4, 2, 0}, {2, 1, 2, 4}, {7, 1, 2, 4},
      {4, 3, 2, 4}, {4, 16, 2, 4}, {4, 1, 0, 4}, {4, 1, 4, 4},
  };
  for (const Case& c : decodeCases) {
    EXPECT_EQ(SetDecodeOptions(h, c.quality, c.scale, c.mode), c.expected) << c.quality << " " << c.scale << " " << c.mode;
  }
  // Scale 0 means 1 and is written back.
  uint32_t record[5] = {20, 0, 4, 0, 2};
  uint32_t block[4] = {16, h, 1, ZrPtrToWord(record)};
  EXPECT_EQ(Call(279, block), 0);
  EXPECT_EQ(record[3], 1u);
  uint32_t read[5] = {20, 0, 0, 0, 0};
  uint32_t get[4] = {16, h, 1, ZrPtrToWord(read)};
  ASSERT_EQ(Call(23, get), 0);
  // Just the low byte of word 1 is compared; the upper three bytes are left open.
  EXPECT_EQ(read[1] & 0xFF, 1u);
  EXPECT_EQ(read[3], 1u);
  // A wrong size changes nothing.
  uint32_t wrong[5] = {24, 0, 4, 8, 2};
  uint32_t wrongBlock[4] = {16, h, 1, ZrPtrToWord(wrong)};
  EXPECT_EQ(Call(279, wrongBlock), 4);
  // The refused record asked for scale 8. Reading 1 again shows that its fields were not taken
  // over before the size was rejected.
  ASSERT_EQ(Call(23, get), 0);
  EXPECT_EQ(read[3], 1u);

  const std::string srgb = profiles.Profile("ZRsRGB.icm");
  // Modes 0, 1, 3 and 4 are accepted and 2, 5 and 6 refused. With mode 1, intents 0 and 3 pass and
  // 4 does not. The profile path is the same in all rows, so the results differ by mode and intent
  // alone.
  struct ColourCase {
    uint32_t mode, intent;
    int expected;
  } colourCases[] = {{0, 0, 0}, {1, 0, 0}, {1, 3, 0}, {3, 0, 0}, {4, 1, 0},
                     {2, 0, 4}, {5, 0, 4}, {6, 0, 4}, {1, 4, 4}};
  for (const ColourCase& c : colourCases) {
    EXPECT_EQ(SetColour(h, c.mode, srgb, c.intent), c.expected) << c.mode << " " << c.intent;
  }
  std::vector<uint32_t> shortColour(68, 0);
  // One word less than the 272 bytes of a full record, with the vector itself still full length,
  // so the declared size alone is wrong.
  shortColour[0] = 268;
  uint32_t colourBlock[4] = {16, h, 257, ZrPtrToWord(shortColour.data())};
  EXPECT_EQ(Call(279, colourBlock), 4);
  EXPECT_EQ(Close(h), 0);
}

TEST_F(HostRoad, OpenAnswersForEveryKindOfSource) {
  const std::string missing = tmp.File("missing.jpg");
  int r = 0;
  // Passing a result pointer keeps Open from reporting the expected failure as an error.
  uint32_t h = Open(missing, &r);
  EXPECT_NE(r, 0) << "missing file";
  std::vector<uint8_t> text(200, 'x');
  const std::string junk = tmp.Write("junk.jpg", text);
  h = Open(junk, &r);
  // A readable file with unknown content answers 3, while the unusable arguments below answer 4,
  // so a host can tell the two apart.
  EXPECT_EQ(r, 3) << "not an image";
  // A path that does not fit the 260-byte buffer of the file name.
  std::string longPath = tmp.Path() + "/" + std::string(300, 'a') + ".jpg";
  // The file name alone has 304 characters, so the path is too long whatever folder the test runs
  // in.
  h = Open(longPath, &r);
  EXPECT_EQ(r, 4) << "over-long path";
  uint32_t nullPath[5] = {20, 0, 1, 0, 0};
  EXPECT_EQ(Call(3, nullPath), 4);
  uint32_t nullBuffer[5] = {20, 0, 4, 0, 100};
  EXPECT_EQ(Call(3, nullBuffer), 4);
  // The buffer is real and complete, but the block declares only its first 100 bytes. The exact
  // error code is left open; success is what must not happen.
  uint32_t truncatedBlock[5] = {20, 0, 4, ZrPtrToWord(sample.data()), 100};
  EXPECT_NE(Call(3, truncatedBlock), 0) << "a JPEG cut after 100 bytes";
  if (truncatedBlock[1] != 0) Close(truncatedBlock[1]);

  // An unknown source kind opens nothing, and a failed open leaves no live
  // handle behind.
  uint32_t kind3[5] = {20, 0, 3, ZrPtrToWord(samplePath.c_str()), 0};
  EXPECT_EQ(Call(3, kind3), 4);
  // A number may be left in word 1 after the failure. If so, it must behave as a dead handle,
  // which the next two calls check by expecting 4 from the kind query and from the close.
  if (kind3[1] != 0) {
    uint32_t kind[3] = {12, kind3[1], 0};
    EXPECT_EQ(Call(5, kind), 4);
    EXPECT_EQ(Close(kind3[1]), 4) << "the failed open left a handle";
  }

  // From memory the same file answers like from its path.
  h = OpenMemory(sample);
  uint32_t w = 0, ht = 0, b = 0, ch = 0;
  ASSERT_TRUE(Describe(h, &w, &ht, &b, &ch));
  EXPECT_EQ(w, static_cast<uint32_t>(kWidth));
  EXPECT_EQ(ht, static_cast<uint32_t>(kHeight));
  EXPECT_EQ(Close(h), 0);
}

TEST_F(HostRoad, FileKindOfBaselineAndProgressiveJpegs) {
  // The 64 x 48 picture differs from a baseline one in the progressive flag, and that is what
  // moves command 5 from result 0 to result 4.
  jpegfix::EncodeOptions progressive = jpegfix::Layout("420", 64, 48);
  progressive.progressive = true;
  // A baseline JPEG answers the host's JPEG code; a progressive one has no
  // host code and answers 4, but still opens and decodes.
  const struct {
    std::string path;
    int result;
    uint32_t kind;
  } files[] = {{samplePath, 0, 0x20u}, {tmp.Write("progressive.jpg", jpegfix::Encode(progressive)), 4, 0u}};
  for (const auto& file : files) {
    uint32_t h = Open(file.path);
    uint32_t kind[3] = {12, h, 0};
    EXPECT_EQ(Call(5, kind), file.result) << file.path;
    // With result 4 the kind word has to stay at the 0 it was given, so a host that reads it
    // anyway finds no JPEG code there.
    EXPECT_EQ(kind[2], file.kind) << file.path;
    EXPECT_EQ(Close(h), 0);
  }
}

TEST_F(HostRoad, OutputDescriptionOfTheSample) {
  const uint32_t h = Open(samplePath);
  uint32_t d17[10] = {40, h};
  ASSERT_EQ(Call(17, d17), 0);
  EXPECT_EQ(d17[3], static_cast<uint32_t>(kWidth));
  EXPECT_EQ(d17[4], static_cast<uint32_t>(kHeight));
  EXPECT_EQ(d17[5], 1u);
  // 0x20 is the channel code of a three-channel picture; the grey JPEG further down answers 2. It
  // is a code and not a count, so buffer sizes are computed from the number of channels instead.
  EXPECT_EQ(d17[6], 0x20u);
  EXPECT_EQ(d17[7], 1u);
  // Words 8 and 9 together hold one double, here the resolution. That is why a block of ten words
  // carries nine fields.
  EXPECT_DOUBLE_EQ(ZrWordsToDouble(&d17[8]), 300.0);
  uint32_t d49[10] = {40, h};
  ASSERT_EQ(Call(49, d49), 0);
  // As long as no geometry is set, commands 17 and 49 agree in words 3 to 9. The turned case below
  // separates them.
  for (int i = 3; i < 10; ++i) EXPECT_EQ(d49[i], d17[i]) << i;
  uint32_t written = 0;
  ASSERT_EQ(Decode(h, 0, 0, kWidth, kHeight, nullptr, &written), 0);
  EXPECT_EQ(written, static_cast<uint32_t>(kWidth * kHeight * 3));
  // Turned output: 17 swaps, 49 follows the file alone.
  ASSERT_EQ(SetGeometry(h, 0, 0, 1, 6), 0);
  ASSERT_EQ(Call(17, d17), 0);
  EXPECT_EQ(d17[3], static_cast<uint32_t>(kHeight));
  EXPECT_EQ(d17[4], static_cast<uint32_t>(kWidth));
  ASSERT_EQ(Call(49, d49), 0);
  EXPECT_EQ(d49[3], static_cast<uint32_t>(kWidth));
  EXPECT_EQ(Close(h), 0);
}

// ---------------------------------------------------------------------------
// Properties

TEST_F(HostRoad, PropertiesListAscendingWithTheValuesExiftoolReports) {
  const std::map<std::string, std::string> tags = ExiftoolTags(samplePath);
  if (tags.empty()) GTEST_SKIP() << "exiftool not available";
  const uint32_t h = Open(samplePath);
  uint32_t count[4] = {16, h, 0, 0};
  ASSERT_EQ(Call(81, count), 0);
  ASSERT_GT(count[2], 0u);
  // The listing call is given an address but no capacity. Four extra words with a known pattern
  // reveal a list longer than the count reported by the first call.
  std::vector<uint32_t> ids(count[2] + 4, 0xEEEEEEEEu);
  uint32_t list[4] = {16, h, 0, ZrPtrToWord(ids.data())};
  ASSERT_EQ(Call(81, list), 0);
  ASSERT_EQ(list[2], count[2]);
  for (size_t i = count[2]; i < ids.size(); ++i) EXPECT_EQ(ids[i], 0xEEEEEEEEu) << "written past the count";
  ids.resize(count[2]);
  // Strictly ascending also rules out an id that is listed twice.
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << i;

  // Reads a property with the query-then-buffer protocol.
  struct Value {
    int result = -1;
    uint32_t type = 0, inlineWord = 0, size = 0;
    std::vector<uint8_t> bytes;
  };
  // Word 3 returns the type, word 4 an inline value and word 5 the size. Values of up to four
  // bytes are complete after the first call. A larger one needs a second call with the size in
  // word 5 and a buffer address in word 6, and leaves bytes filled, which is how the helpers below
  // tell the two forms apart.
  auto read = [&](uint32_t id) {
    Value v;
    uint32_t q[7] = {28, h, id, 0, 0, 0, 0};
    v.result = Call(82, q);
    v.type = q[3];
    v.inlineWord = q[4];
    v.size = q[5];
    if (v.result == 0 && q[5] > 4) {
      GuardedBuffer buffer(q[5]);
      uint32_t b[7] = {28, h, id, 0, 0, q[5], ZrPtrToWord(buffer.Data())};
      v.result = Call(82, b);
      EXPECT_TRUE(buffer.GuardIntact()) << id;
      v.bytes.assign(buffer.Data(), buffer.Data() + q[5]);
      v.type = b[3];
    }
    return v;
  };
  // A short text sits in the four bytes of the inline word, read in memory order. If no zero byte
  // is found, find gives npos and substr keeps the whole string, so a text of exactly four
  // characters is not cut.
  auto text = [](const Value& v) {
    if (v.bytes.empty()) {
      std::string s(reinterpret_cast<const char*>(&v.inlineWord), 4);
      return s.substr(0, s.find('\0'));
    }
    std::string s(v.bytes.begin(), v.bytes.end());
    return s.substr(0, s.find('\0'));
  };
  // The bytes are copied because an offset into the vector need not be aligned for a double. A
  // value that is too short gives 0 and is not read past its end; the integer helper below follows
  // the same rule.
  auto dbl = [](const Value& v, size_t offset) {
    double d = 0;
    if (v.bytes.size() >= offset + 8) std::memcpy(&d, &v.bytes[offset], 8);
    return d;
  };
  auto i32 = [](const Value& v, size_t offset) {
    int32_t x = 0;
    if (v.bytes.size() >= offset + 4) std::memcpy(&x, &v.bytes[offset], 4);
    return x;
  };
  // A missing tag becomes a text that no property should equal, so its row fails visibly and does
  // not match an empty value.
  auto tag = [&](const std::string& name) {
    auto it = tags.find(name);
    return it == tags.end() ? std::string("<missing>") : it->second;
  };
  auto num = [&](const std::string& name) { return std::atof(tag(name).c_str()); };

  // One row per property the sample carries: how the host value reads, and
  // what exiftool says of the same tag.
  struct Row {
    uint32_t id;
    std::string expected;  // from exiftool
    std::function<std::string(const Value&)> got;
  };
  auto intWord = [](const Value& v) { return std::to_string(static_cast<int32_t>(v.inlineWord)); };
  auto asText = [&](const Value& v) { return text(v); };
  // Both sides pass through the same rounding to six decimals and are compared as text, so
  // differences beyond the sixth decimal do not count.
  auto fmt = [](double d) {
    char s[64];
    std::snprintf(s, sizeof s, "%.6f", d);
    return std::string(s);
  };
  // GPS references are stored as codes 0 to 3 for N, S, E, W.
  auto reference = [](const Value& v) { return v.inlineWord < 4 ? std::string(1, "NSEW"[v.inlineWord]) : "?"; };
  // The doubles at offsets 8, 16 and 24 are degrees, minutes and seconds. For 40, 26 and 46 the
  // sum is 40 + 26 / 60 + 46 / 3600 = 40.446111, which is the decimal form exiftool's composite
  // tag is compared in.
  auto gpsDegrees = [&](const Value& v) { return fmt(dbl(v, 8) + dbl(v, 16) / 60 + dbl(v, 24) / 3600); };
  char exposure[32];
  // An exposure of 0.004 s becomes "1/250". Rounding is needed because the floating-point quotient
  // may fall just below 250, and a plain cast would then give 249.
  std::snprintf(exposure, sizeof exposure, "1/%d", static_cast<int>(std::lround(1.0 / num("ExifIFD:ExposureTime"))));
  char fnumber[32];
  std::snprintf(fnumber, sizeof fnumber, "F%2.1f", num("ExifIFD:FNumber"));
  // The date record's seconds carry the sub-seconds.
  const std::string dateText = tag("Composite:SubSecModifyDate");
  std::vector<Row> rows = {
      {256, tag("File:ImageWidth"), intWord},
      {257, tag("File:ImageHeight"), intWord},
      {270, tag("IFD0:ImageDescription"), asText},
      {271, tag("IFD0:Make"), asText},
      {272, tag("IFD0:Model"), asText},
      {282, fmt(num("IFD0:XResolution")), [&](const Value& v) { return fmt(dbl(v, 0)); }},
      {283, fmt(num("IFD0:YResolution")), [&](const Value& v) { return fmt(dbl(v, 0)); }},
      {305, tag("IFD0:Software"), asText},
      {306, dateText,
       [&](const Value& v) {
         char s[64];
         // The date record has year, month, day, hour and minute as 32-bit integers at offsets 4
         // to 20, then the seconds as a double at offset 24. Two decimals and zero padding turn
         // 7.5 seconds into "07.50", the layout of the composite tag.
         std::snprintf(s, sizeof s, "%04d:%02d:%02d %02d:%02d:%05.2f", i32(v, 4), i32(v, 8), i32(v, 12), i32(v, 16),
                       i32(v, 20), dbl(v, 24));
         return std::string(s);
       }},
      {315, tag("IFD0:Artist"), asText},
      {33432, tag("IFD0:Copyright"), asText},
      {33434, exposure, asText},
      {33437, fnumber, asText},
      {34850, tag("ExifIFD:ExposureProgram"), intWord},
      {36864, tag("ExifIFD:ExifVersion"), asText},
      {37380, fmt(num("ExifIFD:ExposureCompensation")), [&](const Value& v) { return fmt(dbl(v, 0)); }},
      {37383, tag("ExifIFD:MeteringMode"), intWord},
      {37385, tag("ExifIFD:Flash"), intWord},
      {37386, fmt(num("ExifIFD:FocalLength")), [&](const Value& v) { return fmt(dbl(v, 0)); }},
      {0x30001, tag("GPS:GPSLatitudeRef"), reference},
      {0x30002, fmt(num("Composite:GPSLatitude")), gpsDegrees},
      {0x30003, tag("GPS:GPSLongitudeRef"), reference},
      {0x30004, fmt(num("Composite:GPSLongitude")), gpsDegrees},
      {0x30006, fmt(num("Composite:GPSAltitude")), [&](const Value& v) { return fmt(dbl(v, 0)); }},
      {0x30007, tag("GPS:GPSTimeStamp"),
       [&](const Value& v) {
         char s[32];
         std::snprintf(s, sizeof s, "%02d:%02d:%02d", i32(v, 4), i32(v, 8), i32(v, 12));
         return std::string(s);
       }},
      {0x30008, tag("GPS:GPSSatellites"), asText},
      {0x30012, tag("GPS:GPSMapDatum"), asText},
  };
  // exiftool -n prints the GPS time with fractional seconds when it has them.
  {
    // The search result is dereferenced without a check, so the table above must keep its row for
    // id 0x30007.
    Row& gpsTime = *std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.id == 0x30007; });
    std::string t = gpsTime.expected;
    int hh = 0, mm = 0;
    double ss = 0;
    if (std::sscanf(t.c_str(), "%d:%d:%lf", &hh, &mm, &ss) == 3) {
      char s[32];
      // The fraction is cut off and not rounded, because the record is read as whole seconds:
      // "12:34:56.78" becomes "12:34:56". A text that does not parse as three numbers stays as it
      // was.
      std::snprintf(s, sizeof s, "%02d:%02d:%02d", hh, mm, static_cast<int>(ss));
      gpsTime.expected = s;
    }
  }
  for (const Row& row : rows) {
    // An unlisted id or a failed read ends the test at that row, since its value would mean
    // nothing. A differing value is merely reported, so one run shows all the mismatches.
    ASSERT_NE(std::find(ids.begin(), ids.end(), row.id), ids.end()) << "not listed: " << row.id;
    Value v = read(row.id);
    ASSERT_EQ(v.result, 0) << row.id;
    EXPECT_EQ(row.got(v), row.expected) << "property " << row.id;
  }
  // IPTC: the block carries what exiftool reads from it.
  Value iptc = read(33723);
  ASSERT_EQ(iptc.result, 0);
  EXPECT_EQ(iptc.type, 1u);
  // The block is searched as plain text. That proves the three texts are present without depending
  // on how the records around them are laid out.
  const std::string block(iptc.bytes.begin(), iptc.bytes.end());
  for (const char* name : {"IPTC:Caption-Abstract", "IPTC:ObjectName", "IPTC:By-line"}) {
    EXPECT_NE(block.find(tag(name)), std::string::npos) << name;
  }
  EXPECT_EQ(Close(h), 0);
}

TEST_F(HostRoad, IccPropertyOfTheEmbeddedProfile) {
  const std::vector<uint8_t> adobe = ReadAll(kAdobeProfile);
  if (adobe.empty()) GTEST_SKIP() << kAdobeProfile << " not installed";
  const std::string path = tmp.Write("adobe.jpg", zrtest::MakeSampleJpeg(adobe));
  const uint32_t h = Open(path);
  uint32_t q[7] = {28, h, 34675, 0, 0, 0, 0};
  ASSERT_EQ(Call(82, q), 0);
  ASSERT_EQ(q[5], adobe.size());
  // Three sizes are tried: the exact one, one byte less and 16 bytes. The exact size must deliver
  // the profile byte for byte. The smaller ones must fail with some code and still leave the guard
  // alone, so a partial copy may not run past the buffer.
  for (uint32_t size : {q[5], q[5] - 1, 16u}) {
    GuardedBuffer buffer(size);
    uint32_t b[7] = {28, h, 34675, 0, 0, size, ZrPtrToWord(buffer.Data())};
    int r = Call(82, b);
    EXPECT_TRUE(buffer.GuardIntact()) << size;
    if (size == adobe.size()) {
      ASSERT_EQ(r, 0);
      EXPECT_EQ(std::memcmp(buffer.Data(), adobe.data(), size), 0);
    } else {
      EXPECT_NE(r, 0) << "a buffer smaller than the profile";
    }
  }
  EXPECT_EQ(Close(h), 0);
}

// ---------------------------------------------------------------------------
// The main image

TEST_F(HostRoad, MainImageAtEveryScaleAndOrientationMatchesLibjpeg) {
  jpegfix::EncodeOptions progressiveOptions = jpegfix::Layout("420", kWidth, kHeight);
  progressiveOptions.progressive = true;
  const std::vector<uint8_t> progressive =
      jpegfix::Encode(progressiveOptions, jpegfix::MakePixels(kWidth, kHeight, 3));
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } files[] = {{"baseline", sample}, {"progressive", progressive}};
  for (const auto& file : files) {
    const std::string path = tmp.Write(std::string(file.name) + ".jpg", file.bytes);
    for (int scale : {1, 2, 4, 8}) {
      // libjpeg decodes at the reduced size directly, so scale 8 gives 40 x 30. No separate
      // resampling enters the reference, and the geometry below asks for just this size to keep
      // the library from resizing either.
      const jpegfix::Decoded reference = jpegfix::DecodeReference(file.bytes, scale);
      ASSERT_TRUE(reference.ok);
      for (int code = 1; code <= 8; ++code) {
        SCOPED_TRACE(std::string(file.name) + " scale " + std::to_string(scale) + " orientation " +
                     std::to_string(code));
        // A fresh handle for each combination keeps scale and orientation from carrying over to
        // the next one.
        const uint32_t h = Open(path);
        ASSERT_EQ(SetDecodeOptions(h, 4, scale, 2), 0);
        // The requested size is the scaled decode itself.
        ASSERT_EQ(SetGeometry(h, reference.width, reference.height, 1, code), 0);
        bool flip;
        int angle;
        CodeToTransform(code, &flip, &angle);
        // The reference is turned by the test's own code. At scale 8 with code 6 the 40 x 30
        // decode becomes 30 x 40, and the described size has to show the same swap.
        const sessionfix::Picture expected = sessionfix::Orient(FromDecoded(reference), flip, angle);
        uint32_t w, ht, b, ch;
        ASSERT_TRUE(Describe(h, &w, &ht, &b, &ch));
        ASSERT_EQ(w, static_cast<uint32_t>(expected.width));
        ASSERT_EQ(ht, static_cast<uint32_t>(expected.height));
        ASSERT_EQ(b, 1u);
        ASSERT_EQ(ch, 0x20u);
        uint32_t needed = 0;
        ASSERT_EQ(Decode(h, 0, 0, w, ht, nullptr, &needed), 0);
        ASSERT_EQ(needed, w * ht * 3);
        GuardedBuffer buffer(needed);
        ProgressLog log;
        uint32_t written = 0;
        ASSERT_EQ(Decode(h, 0, 0, w, ht, &buffer, &written, &log), 0);
        EXPECT_EQ(written, needed);
        EXPECT_TRUE(buffer.GuardIntact());
        // Two decoders may round differently, so a sample may be off by up to 2 of 255 levels. A
        // wrong turn or a shifted row exceeds that by far.
        EXPECT_LE(sessionfix::MaxDiff(buffer.Picture(w, ht, 3), expected), 2);
        // Progress: steps never exceed the total and the last call reports completion.
        ASSERT_FALSE(log.calls.empty());
        for (const auto& call : log.calls) EXPECT_LE(call.first, call.second);
        EXPECT_EQ(log.calls.back().first, log.calls.back().second);
        EXPECT_EQ(Close(h), 0);
      }
    }
  }
}

// Image editors leave out YCbCrPositioning: the Exif block's first directory
// then holds only orientation and resolution, which still apply to the
// picture; the JFIF density and the Exif resolution agree on 300 dpi.
TEST_F(HostRoad, ExifOrientationWithoutYCbCrPositioningTurnsThePicture) {
  tifftest::TiffBuilder exif;
  const int ifd0 = exif.AddIfd();
  // Tag 274 is the orientation. Its value 6 asks for a quarter turn clockwise, so the 64 x 48
  // picture has to be delivered as 48 x 64.
  exif.Short(ifd0, 274, {6});
  exif.Rational(ifd0, 282, {{300, 1}});
  exif.Rational(ifd0, 283, {{300, 1}});
  exif.Short(ifd0, 296, {2});
  const std::vector<uint8_t> plain = jpegfix::WithJfifDensity(jpegfix::Encode(jpegfix::Layout("420", 64, 48)), 1, 300, 300);
  const std::vector<uint8_t> jpeg = jpegfix::InsertAfterSoi(plain, tifftest::ExifSegment(exif), true);
  // libjpeg does not apply the Exif orientation, so the reference is still 64 x 48 and is turned
  // by 90 degrees for the comparison below.
  const jpegfix::Decoded reference = jpegfix::DecodeReference(jpeg, 1);
  ASSERT_TRUE(reference.ok);
  const uint32_t h = OpenMemory(jpeg);
  EXPECT_EQ(DoubleProperty(h, 282), 300.0);
  EXPECT_EQ(DoubleProperty(h, 283), 300.0);
  uint32_t w, ht, b, ch;
  ASSERT_TRUE(Describe(h, &w, &ht, &b, &ch));
  EXPECT_EQ(w, 48u);
  EXPECT_EQ(ht, 64u);
  sessionfix::Picture delivered;
  ASSERT_TRUE(DeliverAll(h, &delivered));
  EXPECT_LE(sessionfix::MaxDiff(delivered, sessionfix::Orient(FromDecoded(reference), false, 90)), 2);
  EXPECT_EQ(Close(h), 0);
}

// An Exif block whose next-directory and Exif pointers lead back to its first
// directory costs nothing of the picture.
TEST_F(HostRoad, ExifDirectoriesPointingBackStillOpenAndDecode) {
  tifftest::TiffBuilder exif;
  const int ifd0 = exif.AddIfd();
  exif.Ascii(ifd0, 271, "ZERIN");
  // Both links lead to the directory they start from. A reader that followed them without noticing
  // the repeat would not come to an end.
  exif.IfdPointer(ifd0, 34665, ifd0);
  exif.SetNext(ifd0, ifd0);
  const std::vector<uint8_t> jpeg =
      jpegfix::InsertAfterSoi(jpegfix::Encode(jpegfix::Layout("420", 64, 48)), tifftest::ExifSegment(exif), true);
  const jpegfix::Decoded reference = jpegfix::DecodeReference(jpeg, 1);
  ASSERT_TRUE(reference.ok);
  // The open is written out here so that a refused file stops the test at once; OpenMemory would
  // note the failure and return a handle that is of no use.
  uint32_t block[5] = {20, 0, 4, ZrPtrToWord(jpeg.data()), static_cast<uint32_t>(jpeg.size())};
  ASSERT_EQ(Call(3, block), 0);
  const uint32_t h = block[1];
  EXPECT_EQ(WordProperty(h, 256), 64);
  EXPECT_EQ(WordProperty(h, 257), 48);
  sessionfix::Picture delivered;
  ASSERT_TRUE(DeliverAll(h, &delivered));
  EXPECT_LE(sessionfix::MaxDiff(delivered, FromDecoded(reference)), 2);
  EXPECT_EQ(Close(h), 0);
}

TEST_F(HostRoad, GreyAndRestartJpegsDecodeLikeLibjpeg) {
  jpegfix::EncodeOptions grey = jpegfix::Layout("grey", 200, 136);
  jpegfix::EncodeOptions restart = jpegfix::Layout("422", 200, 136);
  restart.restartRows = 1;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    // The channel code and the bytes per pixel are separate expectations: grey answers code 2 with
    // one byte, 27200 for 200 x 136, and colour answers 0x20 with three bytes, 81600.
    uint32_t channelCode, pixelBytes;
  } files[] = {{"grey", jpegfix::Encode(grey), 2u, 1u}, {"restart", jpegfix::Encode(restart), 0x20u, 3u}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    ASSERT_FALSE(file.bytes.empty());
    const jpegfix::Decoded reference = jpegfix::DecodeReference(file.bytes, 1);
    ASSERT_TRUE(reference.ok);
    const uint32_t h = OpenMemory(file.bytes);
    // Orientation 3 is a half turn. It keeps the size at 200 x 136 but puts every row in a new
    // place, so an error in row order shows up at full size too.
    ASSERT_EQ(SetGeometry(h, 0, 0, 1, 3), 0);
    uint32_t w, ht, b, ch;
    ASSERT_TRUE(Describe(h, &w, &ht, &b, &ch));
    EXPECT_EQ(ch, file.channelCode);
    uint32_t needed = 0;
    ASSERT_EQ(Decode(h, 0, 0, w, ht, nullptr, &needed), 0);
    ASSERT_EQ(needed, w * ht * file.pixelBytes);
    GuardedBuffer buffer(needed);
    uint32_t written = 0;
    ASSERT_EQ(Decode(h, 0, 0, w, ht, &buffer, &written), 0);
    EXPECT_EQ(written, needed);
    EXPECT_TRUE(buffer.GuardIntact());
    EXPECT_LE(sessionfix::MaxDiff(buffer.Picture(w, ht, file.pixelBytes),
                                  sessionfix::Orient(FromDecoded(reference), false, 180)),
              2);
    EXPECT_EQ(Close(h), 0);
  }
}

TEST_F(HostRoad, DecodeScaleWithoutARequestedSizeKeepsTheFullSize) {
  for (int scale : {2, 4, 8}) {
    SCOPED_TRACE(scale);
    const uint32_t h = Open(samplePath);
    // No geometry follows, which sets this test apart from the scale test above: the picture is
    // decoded small and has to be enlarged back. At scale 8 that is from 40 x 30 to 320 x 240.
    ASSERT_EQ(SetDecodeOptions(h, 4, scale, 2), 0);
    uint32_t w, ht, b, ch;
    ASSERT_TRUE(Describe(h, &w, &ht, &b, &ch));
    EXPECT_EQ(w, static_cast<uint32_t>(kWidth));
    EXPECT_EQ(ht, static_cast<uint32_t>(kHeight));
    GuardedBuffer buffer(w * ht * 3);
    uint32_t written = 0;
    ASSERT_EQ(Decode(h, 0, 0, w, ht, &buffer, &written), 0);
    EXPECT_EQ(written, w * ht * 3);
    EXPECT_TRUE(buffer.GuardIntact());
    // The enlarged small decode stays close to the full decode.
    const jpegfix::Decoded full = jpegfix::DecodeReference(sample, 1);
    // The limit is a mean and a loose one, because detail lost in the small decode does not come
    // back by enlarging.
    EXPECT_LT(sessionfix::MeanDiff(buffer.Picture(w, ht, 3), FromDecoded(full)), 12.0);
    EXPECT_EQ(Close(h), 0);
  }
}

TEST_F(HostRoad, ProgressCallbackStopsTheDecodeAndItsValueIsReturned) {
  const uint32_t h = Open(samplePath);
  GuardedBuffer buffer(kWidth * kHeight * 3);
  // Two tiles: calls 0 and 1 report them; the call after a complete delivery
  // has nothing left to stop.
  for (size_t stopAt : {size_t(0), size_t(1)}) {
    // A small, a negative and a large value show that the callback's answer comes back unchanged
    // as the result of command 18 and is not mapped to an error code.
    for (int value : {5, -1, 0x7FFF}) {
      ProgressLog log;
      log.stopAt = stopAt;
      log.stopValue = value;
      uint32_t written = 0;
      EXPECT_EQ(Decode(h, 0, 0, kWidth, kHeight, &buffer, &written, &log), value) << stopAt;
      // Calls are counted from 0, so a stop at index 1 means two calls in all. A third would mean
      // that the decode went on after being told to stop.
      EXPECT_EQ(log.calls.size(), stopAt + 1) << "called again after the stop";
      EXPECT_TRUE(buffer.GuardIntact());
    }
  }
  // The next decode delivers the whole image.
  ProgressLog log;
  uint32_t written = 0;
  // Run on the same handle and buffer as the stopped decodes, so state left over from a stop would
  // show in the result or in the pixels.
  ASSERT_EQ(Decode(h, 0, 0, kWidth, kHeight, &buffer, &written, &log), 0);
  EXPECT_EQ(written, static_cast<uint32_t>(kWidth * kHeight * 3));
  const jpegfix::Decoded reference = jpegfix::DecodeReference(sample, 1);
  EXPECT_LE(sessionfix::MaxDiff(buffer.Picture(kWidth, kHeight, 3), FromDecoded(reference)), 2);
  EXPECT_EQ(Close(h), 0);
}

TEST_F(HostRoad, RegionsLandAtTheBufferStartWithGuardsIntact) {
  const jpegfix::Decoded reference = jpegfix::DecodeReference(sample, 1);
  const sessionfix::Picture full = FromDecoded(reference);
  for (uint32_t mode : {2u, 3u}) {
    const uint32_t h = Open(samplePath);
    ASSERT_EQ(SetDecodeOptions(h, 4, 1, mode), 0);
    // The regions are the whole picture, an inner part, the single top row, the single last pixel,
    // a part that reaches the lower edge and a full-width band. The fifth is 45 x 10 pixels, or
    // 1350 bytes, and these must begin at the start of the buffer and not at the region's place in
    // the picture.
    const struct {
      int left, top, right, bottom;
    } regions[] = {{0, 0, kWidth, kHeight}, {10, 20, 110, 70}, {0, 0, kWidth, 1}, {kWidth - 1, kHeight - 1, kWidth, kHeight},
                   {255, 230, 300, 240}, {0, 100, kWidth, 140}};
    for (const auto& r : regions) {
      SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                   std::to_string(r.bottom) + " mode " + std::to_string(mode));
      const int w = r.right - r.left, ht = r.bottom - r.top;
      GuardedBuffer buffer(static_cast<size_t>(w) * ht * 3);
      uint32_t written = 0;
      ASSERT_EQ(Decode(h, r.left, r.top, r.right, r.bottom, &buffer, &written), 0);
      EXPECT_EQ(written, buffer.Size());
      EXPECT_TRUE(buffer.GuardIntact());
      EXPECT_LE(sessionfix::MaxDiff(buffer.Picture(w, ht, 3), sessionfix::Crop(full, r.left, r.top, r.right, r.bottom)), 2);
    }
    EXPECT_EQ(Close(h), 0);
  }
}

TEST_F(HostRoad, RegionsOutsideTheImageWriteNothingOutsideTheBuffer) {
  const uint32_t h = Open(samplePath);
  // The first rows leave the picture to the right, left or top, then come an empty, a reversed and
  // a fully outside region. In the last row, 0x55555556 * 2 * 3 is 8589934596, which is 4 when cut
  // to 32 bits, so a size computed in 32 bits would look tiny.
  const struct {
    int left, top, right, bottom;
  } regions[] = {{0, 0, kWidth + 64, kHeight}, {-16, 0, 16, 16}, {0, -16, 16, 16}, {0, 0, 0, 0},
                 {20, 20, 10, 10}, {kWidth, kHeight, kWidth + 8, kHeight + 8},
                 // Widths and heights that no 32-bit buffer holds.
                 {-0x7FFFFFFF, 0, 0x7FFFFFFF, 1}, {0, -0x7FFFFFFF, 1, 0x7FFFFFFF}, {0, 0, 0x55555556, 2}};
  for (const auto& r : regions) {
    SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                 std::to_string(r.bottom));
    // 64-bit arithmetic is required: the widest region spans 4294967294 columns, far beyond an
    // int.
    const int64_t w = static_cast<int64_t>(r.right) - r.left, ht = static_cast<int64_t>(r.bottom) - r.top;
    // Empty, reversed and huge regions get 64 bytes. The separate sign tests matter because the
    // region 20, 20, 10, 10 has width and height -10, whose product is positive.
    const size_t size = w > 0 && ht > 0 && w * ht * 3 < (1 << 20) ? static_cast<size_t>(w * ht * 3) : 64;
    GuardedBuffer buffer(size);
    uint32_t written = 0;
    const int result = Decode(h, r.left, r.top, r.right, r.bottom, &buffer, &written);
    // Such a region may be clipped or refused. What is fixed is that the count stays within the
    // buffer and the guard is untouched; refusal is required only for the huge ones.
    EXPECT_TRUE(result == 0 || result == 4) << result;
    EXPECT_LE(written, size);
    EXPECT_TRUE(buffer.GuardIntact());
    if (w * ht * 3 >= (1 << 20)) {
      EXPECT_EQ(result, 4) << "a region no buffer can hold";
    }
  }
  EXPECT_EQ(Close(h), 0);
}

// ---------------------------------------------------------------------------
// Colour management

TEST_F(HostRoad, EmbeddedAdobeProfileToSrgbMatchesLittleCms) {
  const std::vector<uint8_t> adobe = ReadAll(kAdobeProfile);
  if (adobe.empty()) GTEST_SKIP() << kAdobeProfile << " not installed";
  const std::vector<uint8_t> jpeg = zrtest::MakeSampleJpeg(adobe);
  const std::string path = tmp.Write("adobe.jpg", jpeg);
  const std::string srgbPath = profiles.Profile("ZRsRGB.icm");
  const uint32_t h = Open(path);
  ASSERT_EQ(SetColour(h, 1, srgbPath, 0), 0);
  uint32_t w, ht, b, ch;
  ASSERT_TRUE(Describe(h, &w, &ht, &b, &ch));
  // These two checks must stop the test on failure, because the buffers below are handed to
  // LittleCMS as three 8-bit channels per pixel.
  ASSERT_EQ(b, 1u);
  ASSERT_EQ(ch, 0x20u);
  GuardedBuffer buffer(w * ht * 3);
  uint32_t written = 0;
  ASSERT_EQ(Decode(h, 0, 0, w, ht, &buffer, &written), 0);
  ASSERT_EQ(written, w * ht * 3);
  EXPECT_TRUE(buffer.GuardIntact());
  // The same file without colour management, for LittleCMS on the library's own decode.
  const uint32_t plain = Open(path);
  GuardedBuffer plainBuffer(w * ht * 3);
  ASSERT_EQ(Decode(plain, 0, 0, w, ht, &plainBuffer, &written), 0);
  EXPECT_EQ(Close(plain), 0);
  EXPECT_EQ(Close(h), 0);

  // LittleCMS on libjpeg's decode, with the same destination profile.
  const jpegfix::Decoded decoded = jpegfix::DecodeReference(jpeg, 1);
  ASSERT_TRUE(decoded.ok);
  // The profile stores gamma 2.2 as 563, for which the engine has its own
  // curve; LittleCMS is given that curve so the two conversions compare.
  cmsHPROFILE in = zrtest::OpenReferenceProfile(adobe);
  cmsHPROFILE out = cmsOpenProfileFromFile(srgbPath.c_str(), "r");
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  ASSERT_TRUE(in && out && lab);
  // The perceptual intent is 0 in LittleCMS, the same number that was passed to SetColour, so both
  // conversions follow one intent.
  cmsHTRANSFORM toSrgb = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  // Both results are carried from sRGB to Lab, where the distance between two pixels is the CIE76
  // colour difference. Comparing sRGB bytes directly would not weigh colours by how different they
  // look.
  cmsHTRANSFORM toLab = cmsCreateTransform(out, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  ASSERT_TRUE(toSrgb && toLab);
  const size_t pixels = static_cast<size_t>(w) * ht;
  std::vector<uint8_t> expected(pixels * 3);
  cmsDoTransform(toSrgb, decoded.pixels.data(), expected.data(), pixels);
  std::vector<cmsCIELab> labExpected(pixels), labGot(pixels);
  cmsDoTransform(toLab, expected.data(), labExpected.data(), pixels);
  cmsDoTransform(toLab, buffer.Data(), labGot.data(), pixels);
  double sum = 0, worst = 0;
  for (size_t i = 0; i < pixels; ++i) {
    const double d = cmsDeltaE(&labExpected[i], &labGot[i]);
    sum += d;
    worst = std::max(worst, d);
  }
  const double mean = sum / pixels;
  // The same comparison on the library's own plain decode isolates the
  // colour conversion from the JPEG decode.
  std::vector<uint8_t> own(pixels * 3);
  // plainBuffer comes from a handle without colour options. Converting it with LittleCMS gives
  // what the library should produce if its colour step agreed fully, with the JPEG decoder being
  // the same on both sides.
  cmsDoTransform(toSrgb, plainBuffer.Data(), own.data(), pixels);
  std::vector<cmsCIELab> labOwn(pixels);
  cmsDoTransform(toLab, own.data(), labOwn.data(), pixels);
  double ownSum = 0, ownWorst = 0;
  size_t over2 = 0;
  for (size_t i = 0; i < pixels; ++i) {
    const double d = cmsDeltaE(&labOwn[i], &labGot[i]);
    ownSum += d;
    ownWorst = std::max(ownWorst, d);
    if (d > 2.0) ++over2;
  }
  // These figures are printed and not asserted. When the limits below are missed, they show
  // whether the colour step or the JPEG decode causes the difference.
  std::printf("LittleCMS on the library's plain decode: mean dE76 %.4f, max %.4f, %zu of %zu pixels above 2\n",
              ownSum / pixels, ownWorst, over2, pixels);
  RecordProperty("meanDeltaE76", std::to_string(mean));
  RecordProperty("maxDeltaE76", std::to_string(worst));
  std::printf("Adobe RGB to sRGB: mean dE76 %.4f, max %.4f\n", mean, worst);
  // The mean catches a slight shift of the whole picture, the maximum a few pixels that are far
  // off.
  EXPECT_LE(mean, 0.5);
  EXPECT_LE(worst, 2.0);
  // The conversion did change the pixels.
  EXPECT_GT(sessionfix::MeanDiff(buffer.Picture(w, ht, 3), FromDecoded(decoded)), 0.5);
  cmsDeleteTransform(toSrgb);
  cmsDeleteTransform(toLab);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  cmsCloseProfile(lab);
}

// ---------------------------------------------------------------------------
// Embedded images

TEST_F(HostRoad, ThumbnailDecodesLikeLibjpeg) {
  // The tool's output is the thumbnail's JPEG bytes, so error messages are dropped to keep them
  // out of it. The path is quoted for the shell. A missing tool and an empty answer both lead to a
  // skip.
  ToolRun thumb = RunTool("exiftool -b -ThumbnailImage '" + samplePath + "' 2>/dev/null");
  if (thumb.exitCode != 0 || thumb.out.empty()) GTEST_SKIP() << "exiftool not available";
  const std::vector<uint8_t> thumbBytes(thumb.out.begin(), thumb.out.end());
  const jpegfix::Decoded reference = jpegfix::DecodeReference(thumbBytes, 1);
  ASSERT_TRUE(reference.ok);
  const uint32_t h = Open(samplePath);
  uint32_t count[3] = {12, h, 0};
  ASSERT_EQ(Call(37, count), 0);
  ASSERT_EQ(count[2], 1u);
  uint32_t info[8] = {32, h, 1};
  ASSERT_EQ(Call(33, info), 0);
  EXPECT_EQ(info[3], static_cast<uint32_t>(reference.width));
  EXPECT_EQ(info[4], static_cast<uint32_t>(reference.height));
  EXPECT_EQ(info[5], 1u);
  EXPECT_EQ(info[6], 0x20u);
  EXPECT_EQ(info[7], 1u);
  const sessionfix::Picture full = FromDecoded(reference);
  // The last region is a single pixel in the lower right corner of a 160 x 120 thumbnail, so the
  // sample's thumbnail has to keep that size.
  const struct {
    int left, top, right, bottom;
  } regions[] = {{0, 0, reference.width, reference.height}, {10, 20, 110, 70}, {159, 119, 160, 120}};
  for (const auto& r : regions) {
    const int w = r.right - r.left, ht = r.bottom - r.top;
    GuardedBuffer buffer(static_cast<size_t>(w) * ht * 3);
    // Command 34 has the image number in word 2 and no words for a callback, so its block is nine
    // words. As in command 18, word 7 returns the bytes written and word 8 is the buffer address.
    uint32_t block[9] = {36, h, 1, static_cast<uint32_t>(r.left), static_cast<uint32_t>(r.top),
                         static_cast<uint32_t>(r.right), static_cast<uint32_t>(r.bottom), 0, ZrPtrToWord(buffer.Data())};
    ASSERT_EQ(Call(34, block), 0);
    EXPECT_EQ(block[7], buffer.Size());
    EXPECT_TRUE(buffer.GuardIntact()) << r.left << "," << r.top;
    EXPECT_LE(sessionfix::MaxDiff(buffer.Picture(w, ht, 3), sessionfix::Crop(full, r.left, r.top, r.right, r.bottom)), 2);
  }
  // Turned and halved: 289 then 33 and 34 agree.
  uint32_t geometry[8] = {32, h, 1, 80, 60, 0, 0, 6};
  // As with the main image, the size is given before the turn: 80 x 60 with orientation 6 must be
  // described as 60 x 80, which takes 14400 bytes.
  ASSERT_EQ(Call(289, geometry), 0);
  ASSERT_EQ(Call(33, info), 0);
  EXPECT_EQ(info[3], 60u);
  EXPECT_EQ(info[4], 80u);
  GuardedBuffer turned(60 * 80 * 3);
  uint32_t block[9] = {36, h, 1, 0, 0, 60, 80, 0, ZrPtrToWord(turned.Data())};
  ASSERT_EQ(Call(34, block), 0);
  EXPECT_EQ(block[7], turned.Size());
  EXPECT_TRUE(turned.GuardIntact());
  // A region larger than the image writes only within the buffer it implies.
  GuardedBuffer wide(70 * 90 * 3);
  // The handle still has the 60 x 80 geometry, so this region goes 10 pixels beyond both edges.
  // The buffer is sized for the requested 70 x 90, which is 18900 bytes.
  uint32_t over[9] = {36, h, 1, 0, 0, 70, 90, 0, ZrPtrToWord(wide.Data())};
  const int r = Call(34, over);
  EXPECT_TRUE(r == 0 || r == 4) << r;
  EXPECT_TRUE(wide.GuardIntact());
  EXPECT_EQ(Close(h), 0);
}

// ---------------------------------------------------------------------------
// TIFF files of every strip kind

// An uncompressed RGB or grey TIFF with a strip thumbnail in IFD1.
std::vector<uint8_t> PlainTiff(int width, int height, int channels) {
  tifftest::TiffBuilder b;
  const int d = b.AddIfd();
  // The thumbnail's directory is created next to the main one and joined to it only by SetNext at
  // the end. Without that link a reader would not find it.
  const int thumb = b.AddIfd();
  std::vector<uint8_t> px = jpegfix::MakePixels(width, height, channels);
  std::vector<uint8_t> small = jpegfix::MakePixels(16, 12, 3);
  const int blob = b.AddBlob(px), thumbBlob = b.AddBlob(small);
  // Writes the tags of one picture stored as a single strip: rows per strip equals the height, so
  // the offset and byte count tags have one entry each. Tag 258 repeats 8 once per channel, and
  // tag 262 is 2 for RGB and 1 for grey.
  auto image = [&](int ifd, int w, int h, int c, int data, size_t bytes) {
    b.Long(ifd, 256, {static_cast<uint32_t>(w)});
    b.Long(ifd, 257, {static_cast<uint32_t>(h)});
    b.Short(ifd, 258, std::vector<uint16_t>(static_cast<size_t>(c), 8));
    b.Short(ifd, 259, {1});
    b.Short(ifd, 262, {static_cast<uint16_t>(c == 3 ? 2 : 1)});
    b.BlobPointers(ifd, 273, {data});
    b.Short(ifd, 277, {static_cast<uint16_t>(c)});
    b.Long(ifd, 278, {static_cast<uint32_t>(h)});
    b.Long(ifd, 279, {static_cast<uint32_t>(bytes)});
  };
  image(d, width, height, channels, blob, px.size());
  image(thumb, 16, 12, 3, thumbBlob, small.size());
  b.SetNext(d, thumb);
  return b.Build();
}

// The reduced image by a kind's rule from the full-size pixels.
sessionfix::Picture ReduceByRule(const sessionfix::Picture& full, int s, bool average) {
  sessionfix::Picture p;
  // Integer division drops a partial column or row: 70 x 52 at scale 8 gives 8 x 6.
  p.width = full.width / s;
  p.height = full.height / s;
  p.channels = full.channels;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      for (int c = 0; c < p.channels; ++c) {
        int sum = 0;
        // Averaging runs along one row and not over a square: s neighbours from row y * s are
        // summed and the division cuts the fraction. With s = 2, the values 10 and 13 give 11;
        // without averaging the first one, 10, is taken.
        for (int t = 0; t < (average ? s : 1); ++t) {
          sum += full.pixels[(static_cast<size_t>(y) * s * full.width + x * s + t) * full.channels + c];
        }
        p.pixels.push_back(static_cast<uint8_t>(sum / (average ? s : 1)));
      }
    }
  }
  return p;
}

TEST_F(HostRoad, TiffFilesOfEveryKindDecodeLikeLibtiffAtEveryScaleAndOrientation) {
  if (RunTool("command -v tiffcp").exitCode != 0) GTEST_SKIP() << "tiffcp missing";
  const int width = 70, height = 52;
  for (int channels : {3, 1}) {
    const std::string source = tmp.Write("plain" + std::to_string(channels) + ".tif", PlainTiff(width, height, channels));
    for (const char* kind : {"none", "packbits", "zip", "jpeg"}) {
      const std::string path = tmp.Path() + "/" + kind + std::to_string(channels) + ".tif";
      // Strips of 16 rows split the 52 rows into three full strips and a last one of 4, so the
      // short final strip is tested as well.
      ASSERT_EQ(RunTool(std::string("tiffcp -c ") + kind + " -r 16 " + source + " " + path).exitCode, 0);
      // JPEG strips lose detail, so their reference comes from libjpeg at the tested scale. The
      // other kinds are lossless and can be reduced from the full-size libtiff pixels.
      const bool jpeg = std::string(kind) == "jpeg";
      const tifftest::LibtiffImage full =
          jpeg ? tifftest::LibjpegStrips(path, 1) : tifftest::LibtiffDecode(path);
      ASSERT_TRUE(full.ok);
      sessionfix::Picture reference;
      reference.width = width;
      reference.height = height;
      reference.channels = channels;
      reference.pixels = full.pixels;
      for (int scale : {1, 2, 4, 8}) {
        sessionfix::Picture scaled;
        if (jpeg) {
          // 16-row strips decode scaled by libjpeg.
          const tifftest::LibtiffImage r = tifftest::LibjpegStrips(path, static_cast<uint32_t>(scale));
          ASSERT_TRUE(r.ok);
          scaled.width = width / scale;
          scaled.height = height / scale;
          scaled.channels = channels;
          for (int y = 0; y < scaled.height; ++y) {
            // libjpeg rounds a scaled width up, so 70 / 8 gives 9, while the requested width is 8.
            // The rows are therefore found with the reference's own width and cut to the scaled
            // one.
            const auto row = r.pixels.begin() + static_cast<long>(y) * r.width * channels;
            scaled.pixels.insert(scaled.pixels.end(), row, row + scaled.width * channels);
          }
        } else {
          // PackBits strips take the first pixel of each group, while uncompressed and zip strips
          // take the average. Using one rule for all three would make the exact comparison below
          // fail.
          scaled = ReduceByRule(reference, scale, std::string(kind) != "packbits");
        }
        for (int code = 1; code <= 8; ++code) {
          SCOPED_TRACE(std::string(kind) + " channels " + std::to_string(channels) + " scale " +
                       std::to_string(scale) + " orientation " + std::to_string(code));
          const uint32_t h = Open(path);
          ASSERT_EQ(SetDecodeOptions(h, 4, scale, 2), 0);
          ASSERT_EQ(SetGeometry(h, scaled.width, scaled.height, 1, code), 0);
          bool flip;
          int angle;
          CodeToTransform(code, &flip, &angle);
          const sessionfix::Picture expected = sessionfix::Orient(scaled, flip, angle);
          uint32_t w = 0, ht = 0, b = 0, ch = 0;
          ASSERT_TRUE(Describe(h, &w, &ht, &b, &ch));
          ASSERT_EQ(w, static_cast<uint32_t>(expected.width));
          ASSERT_EQ(ht, static_cast<uint32_t>(expected.height));
          EXPECT_EQ(b, 1u);
          EXPECT_EQ(ch, channels == 3 ? 0x20u : 2u);
          // Command 49 gives the file's own size in the same pixel layout.
          uint32_t layout[10] = {40, h};
          ASSERT_EQ(Call(49, layout), 0);
          EXPECT_EQ(layout[3], static_cast<uint32_t>(width));
          EXPECT_EQ(layout[4], static_cast<uint32_t>(height));
          EXPECT_EQ(layout[5], b);
          EXPECT_EQ(layout[6], ch);
          uint32_t needed = 0;
          ASSERT_EQ(Decode(h, 0, 0, w, ht, nullptr, &needed), 0);
          ASSERT_EQ(needed, w * ht * static_cast<uint32_t>(channels));
          GuardedBuffer buffer(needed);
          uint32_t written = 0;
          ASSERT_EQ(Decode(h, 0, 0, w, ht, &buffer, &written), 0);
          EXPECT_EQ(written, needed);
          EXPECT_TRUE(buffer.GuardIntact());
          // The lossless kinds must match to the bit. JPEG strips get the same margin of 2 levels
          // as the main JPEG tests.
          EXPECT_LE(sessionfix::MaxDiff(buffer.Picture(w, ht, channels), expected), jpeg ? 2 : 0);
          EXPECT_EQ(Close(h), 0);
        }
      }
    }
  }
}

TEST_F(HostRoad, TiffStripThumbnailDecodesByCommand34) {
  const std::string path = tmp.Write("thumb.tif", PlainTiff(40, 30, 3));
  const uint32_t h = Open(path);
  uint32_t count[3] = {12, h, 0};
  ASSERT_EQ(Call(37, count), 0);
  ASSERT_EQ(count[2], 1u);
  uint32_t info[8] = {32, h, 1};
  ASSERT_EQ(Call(33, info), 0);
  EXPECT_EQ(info[3], 16u);
  EXPECT_EQ(info[4], 12u);
  GuardedBuffer buffer(16 * 12 * 3);
  uint32_t block[9] = {36, h, 1, 0, 0, 16, 12, 0, ZrPtrToWord(buffer.Data())};
  ASSERT_EQ(Call(34, block), 0);
  EXPECT_EQ(block[7], buffer.Size());
  EXPECT_TRUE(buffer.GuardIntact());
  sessionfix::Picture expected;
  expected.width = 16;
  expected.height = 12;
  expected.channels = 3;
  // The same call with the same arguments made the thumbnail inside PlainTiff, so it gives the
  // expected pixels again. They are stored uncompressed, and no difference is allowed.
  expected.pixels = jpegfix::MakePixels(16, 12, 3);
  EXPECT_EQ(sessionfix::MaxDiff(buffer.Picture(16, 12, 3), expected), 0);
  EXPECT_EQ(Close(h), 0);
}

// ---------------------------------------------------------------------------
// Host buffers of 66 and 82, exactly the reported size

TEST_F(HostRoad, BuffersOfExactlyTheReportedSizeKeepTheirGuards) {
  const uint32_t h = Open(samplePath);
  uint32_t dims[4] = {16, h, 0, 0};
  // Command 65 has to come first, because a cell asked for before the table size answers 5. It
  // also supplies the loop limits in words 2 and 3.
  ASSERT_EQ(Call(65, dims), 0);
  for (uint32_t row = 0; row < dims[2]; ++row) {
    for (uint32_t column = 0; column < dims[3]; ++column) {
      uint32_t query[7] = {28, h, row, column, 0, 0, 0};
      if (Call(66, query) != 0) continue;
      // Command 66 reports the cell's size in word 4 and takes the buffer's size in the same word,
      // whereas command 82 uses word 5 for both. The size is tried exactly and with one byte more.
      for (uint32_t size : {query[4], query[4] + 1}) {
        if (size == 0 || size > 1u << 20) continue;
        GuardedBuffer buffer(size);
        uint32_t cell[7] = {28, h, row, column, size, 0, ZrPtrToWord(buffer.Data())};
        // The result is ignored on purpose: what counts here is that no write passes the declared
        // size, whether or not the call succeeds.
        Call(66, cell);
        EXPECT_TRUE(buffer.GuardIntact()) << row << " " << column << " " << size;
      }
    }
  }
  // The listing call is not told the capacity, so 128 words must be enough for the sample's
  // properties.
  std::vector<uint32_t> ids(128);
  uint32_t list[4] = {16, h, 0, ZrPtrToWord(ids.data())};
  ASSERT_EQ(Call(81, list), 0);
  ids.resize(list[2]);
  // The colour profile's id is tried even if the list lacks it. A sample without a profile fails
  // the query and the loop moves on.
  ids.push_back(34675);
  for (uint32_t id : ids) {
    uint32_t query[7] = {28, h, id, 0, 0, 0, 0};
    if (Call(82, query) != 0) continue;
    // The second size is one byte short. A reported size of 0 is kept at 0, because subtracting
    // from it would wrap to 4294967295 and ask for a buffer of that length.
    for (uint32_t size : {query[5], query[5] > 0 ? query[5] - 1 : 0u}) {
      GuardedBuffer buffer(size);
      uint32_t block[7] = {28, h, id, 0, 0, size, ZrPtrToWord(buffer.Data())};
      Call(82, block);
      EXPECT_TRUE(buffer.GuardIntact()) << id << " " << size;
    }
  }
  EXPECT_EQ(Close(h), 0);
}

// ---------------------------------------------------------------------------
// Repetition

TEST_F(HostRoad, OpenDecodeCloseAThousandTimesLeavesNothingBehind) {
  const std::vector<uint8_t> adobe = ReadAll(kAdobeProfile);
  // An embedded profile makes every open write a temporary copy.
  const std::string path = tmp.Write("repeat.jpg", zrtest::MakeSampleJpeg(adobe));
  const std::string srgbPath = profiles.Profile("ZRsRGB.icm");
  GuardedBuffer buffer(kWidth * kHeight * 3);
  // Odd rounds convert colours and even rounds do not, so both paths are repeated. The pixel
  // buffer is shared between the rounds, which keeps the test's own allocations from hiding growth
  // in the library.
  auto once = [&](int i) {
    const uint32_t h = Open(path);
    if (i % 2) {
      EXPECT_EQ(SetColour(h, 1, srgbPath, 0), 0);
    }
    uint32_t w, ht, b, ch;
    EXPECT_TRUE(Describe(h, &w, &ht, &b, &ch));
    uint32_t written = 0;
    EXPECT_EQ(Decode(h, 0, 0, kWidth, kHeight, &buffer, &written), 0);
    uint32_t thumb[8] = {32, h, 1};
    Call(33, thumb);
    EXPECT_EQ(Close(h), 0);
  };
  // Twenty rounds run before the baseline is taken, so memory and files that are set up once on
  // first use are not counted as growth.
  for (int i = 0; i < 20; ++i) once(i);
  const size_t descriptors = OpenDescriptors();
  const long resident = ResidentKiB();
  // Stops after the first round with a failure; otherwise one fault would be repeated up to a
  // thousand times in the output.
  for (int i = 0; i < 1000 && !HasFailure(); ++i) once(i);
  EXPECT_EQ(OpenDescriptors(), descriptors) << "an open file was left behind";
#if !defined(__SANITIZE_ADDRESS__)
  // 4096 KiB spread over 1000 rounds is about 4 KiB a round. A decoded picture of 225 KiB kept
  // each time would pass that limit within 19 rounds.
  EXPECT_LT(ResidentKiB() - resident, 4096) << "resident memory grew";
#else
  (void)resident;  // AddressSanitizer's quarantine keeps freed memory resident.
#endif
  EXPECT_EQ(profiles.List().size(), 5u) << "a temporary profile was left behind";
  // Lists what is left in the folder that TMPDIR points to. The two JPEGs were written by the
  // test, and two name prefixes are tolerated; any other name counts as a leftover.
  for (const std::string& name : tmp.List()) {
    EXPECT_TRUE(name == "sample.jpg" || name == "repeat.jpg" || name.rfind("Zrv", 0) == 0 ||
                name.rfind("zrtest_", 0) == 0)
        << name;
  }
}

}  // namespace
