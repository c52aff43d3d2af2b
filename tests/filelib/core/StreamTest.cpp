/*
 * Holds file, memory and window streams to one contract: a read delivers its full count and
 * advances, or fails and leaves the position alone. The fixture writes the same pattern bytes
 * plain and behind 100 bytes of padding, so a window at offset 100 must look just like the plain
 * stream. Shared tests run over all four combinations, and later ones cover what differs, such as
 * seek limits, read-ahead, write mode and file times. Every stream needs its source and an Open
 * before it can be read, and a window needs a first seek as well.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filelib/core/CZrFileStream.h"
#include "filelib/core/CZrMemoryStream.h"
#include "filelib/core/CZrSubStream.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/TempFolder.h"
#include "tests/filelib/core/ErrorCheck.h"

namespace {

// The read sizes in SameBytesThroughEveryStream add up to this number, so change them together.
const uint32_t kFileSize = 3144;

// One way of reading the same content: the stream and whatever keeps it alive.
struct StreamUnderTest {
  std::string name;
  std::unique_ptr<IZrByteStream> owner;  // the stream itself or the window's parent
  // Declared after the owner so that it is destroyed first, since a window refers to its parent by
  // pointer.
  std::unique_ptr<IZrByteStream> window;
  // Not owning. It stays valid when the struct is moved into a vector, because the stream itself
  // lives on the heap.
  IZrByteStream* stream = nullptr;
};

// Memory streams work directly on the content and padded vectors, so a test must not resize either
// while such a stream is in use.
class Streams : public ::testing::Test {
 protected:
  void SetUp() override {
    content = zrtest::PatternBytes(kFileSize);
    path = folder.Write("data.bin", content);
    // The window's parent carries 100 bytes before the content.
    padded = std::vector<uint8_t>(100, 0xEE);
    padded.insert(padded.end(), content.begin(), content.end());
    paddedPath = folder.Write("padded.bin", padded);
  }

  // Returns a stream opened for reading, owned by the caller. Failures are recorded with EXPECT
  // because ASSERT can't be used in a function that returns a value.
  std::unique_ptr<CZrFileStream> OpenFile(const std::string& p) {
    CZrFileStream* s = nullptr;
    EXPECT_EQ(TakeCode(CZrFileStream::Create(&s)), 0);
    PlavexFile name(p.c_str());
    EXPECT_EQ(TakeCode(s->SetFileName(&name)), 0);
    EXPECT_EQ(TakeCode(s->Open(1)), 0);
    return std::unique_ptr<CZrFileStream>(s);
  }

  // Builds new streams on each call, all standing at the first content byte.
  std::vector<StreamUnderTest> All() {
    std::vector<StreamUnderTest> v;
    {
      StreamUnderTest t;
      t.name = "file";
      t.owner = OpenFile(path);
      t.stream = t.owner.get();
      v.push_back(std::move(t));
    }
    {
      StreamUnderTest t;
      t.name = "memory";
      CZrMemoryStream* m = nullptr;
      EXPECT_EQ(TakeCode(CZrMemoryStream::Create(&m)), 0);
      EXPECT_EQ(TakeCode(m->SetBuffer(content.data(), kFileSize)), 0);
      EXPECT_EQ(TakeCode(m->Open(1)), 0);
      t.owner.reset(m);
      t.stream = m;
      v.push_back(std::move(t));
    }
    {
      StreamUnderTest t;
      t.name = "window on file";
      t.owner = OpenFile(paddedPath);
      t.window.reset(new CZrSubStream(t.owner.get(), 100));
      t.stream = t.window.get();
      // The parent opens at its own offset 0, which is 100 bytes before the window, and reads
      // there are refused. This seek moves the parent to the window's start.
      EXPECT_EQ(TakeCode(t.stream->Seek(0, 0)), 0);
      v.push_back(std::move(t));
    }
    {
      StreamUnderTest t;
      t.name = "window on memory";
      CZrMemoryStream* m = nullptr;
      EXPECT_EQ(TakeCode(CZrMemoryStream::Create(&m)), 0);
      EXPECT_EQ(TakeCode(m->SetBuffer(padded.data(), static_cast<uint32_t>(padded.size()))), 0);
      EXPECT_EQ(TakeCode(m->Open(1)), 0);
      t.owner.reset(m);
      t.window.reset(new CZrSubStream(m, 100));
      t.stream = t.window.get();
      EXPECT_EQ(TakeCode(t.stream->Seek(0, 0)), 0);
      v.push_back(std::move(t));
    }
    return v;
  }

  zrtest::TempFolder folder;
  std::vector<uint8_t> content, padded;
  std::string path, paddedPath;
};

int32_t TellOf(IZrByteStream* s) {
  // A value no test expects, so a Tell that succeeds without storing a position shows up.
  int32_t pos = -99;
  EXPECT_EQ(TakeCode(s->Tell(&pos)), 0);
  return pos;
}

}  // namespace

TEST_F(Streams, SameBytesThroughEveryStream) {
  for (StreamUnderTest& t : All()) {
    SCOPED_TRACE(t.name);
    IZrByteStream* s = t.stream;
    uint32_t size = 0;
    ASSERT_EQ(TakeCode(s->GetSize(&size)), 0);
    EXPECT_EQ(size, kFileSize);
    std::vector<uint8_t> got(kFileSize);
    uint32_t done = 0;
    // The sizes sum to 1 + 7 + 1000 + 0 + 2136 = 3144, and the zero-length read in the middle must
    // succeed without moving.
    for (uint32_t chunk : {1u, 7u, 1000u, 0u, 2136u}) {
      ASSERT_EQ(TakeCode(s->Read(got.data() + done, chunk)), 0);
      done += chunk;
      EXPECT_EQ(TellOf(s), static_cast<int32_t>(done));
    }
    ASSERT_EQ(done, kFileSize);
    EXPECT_EQ(got, content);
    // One byte more fails and leaves the position.
    uint8_t b = 0;
    EXPECT_EQ(TakeCode(s->Read(&b, 1)), 1103);
    EXPECT_EQ(TellOf(s), static_cast<int32_t>(kFileSize));
    // Back and read again from the middle.
    ASSERT_EQ(TakeCode(s->Seek(-1000, 1)), 0);
    ASSERT_EQ(TakeCode(s->Read(&b, 1)), 0);
    // Stepping back 1000 from the end at 3144 lands on offset 2144.
    EXPECT_EQ(b, content[kFileSize - 1000]);
    ASSERT_EQ(TakeCode(s->Seek(10, 0)), 0);
    ASSERT_EQ(TakeCode(s->Read(&b, 1)), 0);
    EXPECT_EQ(b, content[10]);
    // A seek past the end succeeds where the stream allows it; the read fails.
    if (TakeCode(s->Seek(kFileSize + 10, 0)) == 0) {
      EXPECT_EQ(TakeCode(s->Read(&b, 1)), 1103);
      // Past the end there is no byte to point at, so even a memory stream answers null.
      EXPECT_EQ(s->GetDirectPointer(), nullptr);
    }
  }
}

// Relative and end-based seeks must land within 0 to the file size, while a seek from the start
// may go past the end and leaves the failure to the next read.
TEST_F(Streams, FileSeeks) {
  std::unique_ptr<CZrFileStream> s = OpenFile(path);
  EXPECT_EQ(s->GetDirectPointer(), nullptr);
  EXPECT_EQ(TakeCode(s->Seek(-1, 1)), 1106);
  ASSERT_EQ(TakeCode(s->Seek(0, 2)), 0);
  EXPECT_EQ(TellOf(s.get()), static_cast<int32_t>(kFileSize));
  EXPECT_EQ(TakeCode(s->Seek(0, 1)), 0);
  EXPECT_EQ(TakeCode(s->Seek(1, 1)), 1106);
  EXPECT_EQ(TakeCode(s->Seek(1, 2)), 1106);
  // This would land at 3144 - 3145 = -1.
  EXPECT_EQ(TakeCode(s->Seek(-static_cast<int32_t>(kFileSize) - 1, 2)), 1106);
  EXPECT_EQ(TakeCode(s->Seek(-1, 0)), 1106);
  ASSERT_EQ(TakeCode(s->Seek(-4, 2)), 0);
  uint8_t b;
  ASSERT_EQ(TakeCode(s->Read(&b, 1)), 0);
  EXPECT_EQ(b, content[kFileSize - 4]);
  ASSERT_EQ(TakeCode(s->Seek(0x7FFFFFFF, 0)), 0);
  EXPECT_EQ(TakeCode(s->Read(&b, 1)), 1103);
  EXPECT_EQ(TakeCode(s->Seek(0x7FFFFFFF, 1)), 1106);
  // A stream opened for reading refuses to write, but a write of nothing still succeeds.
  EXPECT_EQ(TakeCode(s->Write("x", 1)), 1104);
  EXPECT_EQ(TakeCode(s->Write("x", 0)), 0);
  ASSERT_EQ(TakeCode(s->Seek(kFileSize - 2, 0)), 0);
  // A count that wraps the position must not pass the check.
  uint8_t small[16];
  // In 32 bits, 3142 + 0xFFFFFFFF wraps to 3141, which is below the size. A check on the plain sum
  // would let the read run far past the small buffer.
  EXPECT_EQ(TakeCode(s->Read(small, 0xFFFFFFFF)), 1103);
}

// Reads of every size at every place of a file of several read-ahead
// blocks, in a scattered order, give the file's bytes.
TEST_F(Streams, FileReadsAcrossBlocks) {
  // Three full blocks and a short tail of 123 bytes, so that reads also reach a block that can't
  // be filled.
  const uint32_t block = CZrFileStream::kBlockBytes, size = 3 * block + 123;
  const std::vector<uint8_t> bytes = zrtest::PatternBytes(size);
  std::unique_ptr<CZrFileStream> s = OpenFile(folder.Write("blocks.bin", bytes));
  // The list covers reads inside a block, across one or more borders, of exactly one block, and of
  // the whole file. The jumps back and forth make earlier read-ahead useless for many of them.
  const struct {
    uint32_t at, count;
  } reads[] = {{0, 1},         {block - 3, 7},  {2 * block + 5, block + 100}, {5, 2 * block},
               {block - 1, 1}, {block, block},  {size - 1, 1},               {10, 4},
               {0, size},      {size - 17, 17}, {2 * block - 1, 2}};
  for (const auto& r : reads) {
    SCOPED_TRACE(std::to_string(r.at) + " + " + std::to_string(r.count));
    ASSERT_EQ(TakeCode(s->Seek(static_cast<int32_t>(r.at), 0)), 0);
    std::vector<uint8_t> got(r.count);
    ASSERT_EQ(TakeCode(s->Read(got.data(), r.count)), 0);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + r.at));
    EXPECT_EQ(TellOf(s.get()), static_cast<int32_t>(r.at + r.count));
  }
}

// A file cut short under an open stream: the size stays the one it was
// opened with, reads of what is gone answer 1103 and leave the position,
// and what is left still reads.
TEST_F(Streams, FileCutShortUnderTheStream) {
  const uint32_t block = CZrFileStream::kBlockBytes, size = 4 * block;
  const std::vector<uint8_t> bytes = zrtest::PatternBytes(size);
  const std::string cut = folder.Write("cut.bin", bytes);
  std::unique_ptr<CZrFileStream> s = OpenFile(cut);
  std::vector<uint8_t> got(2 * block);
  ASSERT_EQ(TakeCode(s->Read(got.data(), 10)), 0);  // the first block read ahead
  // The file now ends 50 bytes into its second block, while the stream still reports four blocks.
  ASSERT_EQ(truncate(cut.c_str(), block + 50), 0);
  uint32_t stated = 0;
  ASSERT_EQ(TakeCode(s->GetSize(&stated)), 0);
  EXPECT_EQ(stated, size);
  // Offset block + 40 with 10 bytes ends exactly at the cut and succeeds; 11 bytes go one past it
  // and fail. All the ranges lie within the size stated at opening, so that size alone can't
  // decide the result.
  const struct {
    uint32_t at, count;
    long code;
  } reads[] = {{block + 40, 10, 0}, {block + 40, 11, 1103}, {2 * block, 1, 1103}, {block + 10, 2 * block, 1103},
               {3 * block, 100, 1103}, {100, 200, 0}, {block - 5, 50, 0}, {0, block + 51, 1103}};
  for (const auto& r : reads) {
    SCOPED_TRACE(std::to_string(r.at) + " + " + std::to_string(r.count));
    ASSERT_EQ(TakeCode(s->Seek(static_cast<int32_t>(r.at), 0)), 0);
    EXPECT_EQ(TakeCode(s->Read(got.data(), r.count)), r.code);
    if (r.code == 0) {
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + r.count, bytes.begin() + r.at));
      EXPECT_EQ(TellOf(s.get()), static_cast<int32_t>(r.at + r.count));
    } else {
      EXPECT_EQ(TellOf(s.get()), static_cast<int32_t>(r.at));
    }
  }
  // Bytes read ahead before a cut are still given; nothing else is.
  ASSERT_EQ(truncate(cut.c_str(), 0), 0);
  // The bytes near block + 40 are still held from the last reads, while those at offset 0 no
  // longer are. Changing how much the stream keeps in memory can therefore change this pair of
  // results.
  ASSERT_EQ(TakeCode(s->Seek(static_cast<int32_t>(block + 40), 0)), 0);
  EXPECT_EQ(TakeCode(s->Read(got.data(), 10)), 0);
  ASSERT_EQ(TakeCode(s->Seek(0, 0)), 0);
  EXPECT_EQ(TakeCode(s->Read(got.data(), 20)), 1103);
}

TEST_F(Streams, TruncatedAndEmptyFiles) {
  std::string empty = folder.Write("empty.bin", {});
  std::unique_ptr<CZrFileStream> s = OpenFile(empty);
  EXPECT_EQ(s->GetDirectPointer(), nullptr);
  uint32_t size = 99;
  ASSERT_EQ(TakeCode(s->GetSize(&size)), 0);
  EXPECT_EQ(size, 0u);
  uint8_t b[4];
  EXPECT_EQ(TakeCode(s->Read(b, 1)), 1103);
  EXPECT_EQ(TakeCode(s->Read(b, 0)), 0);
  EXPECT_EQ(TakeCode(s->Write(b, 1)), 1104);

  // A reader that expects more than a truncated file holds.
  std::string cut = folder.Write("cut.bin", std::vector<uint8_t>(content.begin(), content.begin() + 3));
  std::unique_ptr<CZrFileStream> t = OpenFile(cut);
  EXPECT_EQ(TakeCode(t->Read(b, 4)), 1103);
  // The failed read of 4 consumed nothing, so the 3 bytes that do exist can still be read from the
  // start.
  EXPECT_EQ(TellOf(t.get()), 0);
  ASSERT_EQ(TakeCode(t->Read(b, 3)), 0);
}

// Paths that name no regular file are refused at once, as a missing one is.
TEST_F(Streams, PathsThatAreNoRegularFiles) {
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
  // blocking open would hang the test.
  const std::string fifo = folder.File("pipe.jpg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& p : {fifo, folder.Path(), std::string("/dev/zero")}) {
    SCOPED_TRACE(p);
    CZrFileStream* raw = nullptr;
    ASSERT_EQ(TakeCode(CZrFileStream::Create(&raw)), 0);
    std::unique_ptr<CZrFileStream> s(raw);
    PlavexFile name(p.c_str());
    s->SetFileName(&name);
    EXPECT_EQ(TakeCode(s->Open(1)), 1101);
    uint8_t b;
    // After the refused open the stream behaves as one that was never opened.
    EXPECT_EQ(TakeCode(s->Read(&b, 1)), 1007);
  }
}

TEST_F(Streams, OpenFailuresAndUnopenedStreams) {
  CZrFileStream* raw = nullptr;
  ASSERT_EQ(TakeCode(CZrFileStream::Create(&raw)), 0);
  std::unique_ptr<CZrFileStream> s(raw);
  uint8_t b;
  EXPECT_EQ(TakeCode(s->Read(&b, 1)), 1007);
  EXPECT_EQ(TakeCode(s->Write(&b, 1)), 1007);
  PlavexFile missing(folder.File("missing.bin").c_str());
  s->SetFileName(&missing);
  EXPECT_EQ(TakeCode(s->Open(1)), 1101);
  uint32_t size;
  // Size and time answer 1100 when the named file is missing, unlike the 1007 that reads and
  // writes give on an unopened stream.
  EXPECT_EQ(TakeCode(s->GetSize(&size)), 1100);
  struct tm when;
  EXPECT_EQ(TakeCode(s->GetFileTime(&when)), 1100);
  PlavexFile noFolder(folder.File("no/such/folder.bin").c_str());
  s->SetFileName(&noFolder);
  // Write mode can create a file but not the folders leading to it.
  EXPECT_EQ(TakeCode(s->Open(2)), 1101);
}

TEST_F(Streams, WriteModeThenReadBack) {
  CZrFileStream* raw = nullptr;
  ASSERT_EQ(TakeCode(CZrFileStream::Create(&raw)), 0);
  std::unique_ptr<CZrFileStream> s(raw);
  // Windows-style path with backslashes, as the library builds them.
  std::string winPath = folder.Path() + "\\out.bin";
  PlavexFile name(winPath.c_str());
  s->SetFileName(&name);
  ASSERT_EQ(TakeCode(s->Open(2)), 0);
  ASSERT_EQ(TakeCode(s->Write(content.data(), 100)), 0);
  EXPECT_EQ(TellOf(s.get()), 100);
  uint8_t b;
  // Reading in write mode fails with 1103, the same code as reading past the end.
  EXPECT_EQ(TakeCode(s->Read(&b, 1)), 1103);
  ASSERT_EQ(TakeCode(s->Close()), 0);
  EXPECT_EQ(folder.Read("out.bin"), std::vector<uint8_t>(content.begin(), content.begin() + 100));
  PlavexFile back;
  ASSERT_EQ(TakeCode(s->GetFileName(&back)), 0);
  // The name comes back as it was set, backslash included, not in the form used to open the file.
  EXPECT_STREQ(back.GetPath(), winPath.c_str());
  struct tm when = {};
  // The time is still available after Close.
  ASSERT_EQ(TakeCode(s->GetFileTime(&when)), 0);
  // The year field counts from 1900, so 120 stands for 2020.
  EXPECT_GE(when.tm_year, 120);
}

TEST_F(Streams, MemoryStreamBounds) {
  std::vector<uint8_t> block(16, 0);
  CZrMemoryStream m;
  m.SetBuffer(block.data(), 16);
  uint8_t b;
  EXPECT_EQ(TakeCode(m.Read(&b, 1)), 1007);  // not open
  ASSERT_EQ(TakeCode(m.Open(1)), 0);
  EXPECT_EQ(TakeCode(m.Seek(-1, 0)), 1106);
  EXPECT_EQ(TakeCode(m.Seek(-1, 1)), 1106);
  EXPECT_EQ(TellOf(&m), 0);
  // A memory stream refuses seeks from the end, even though its buffer size is known.
  EXPECT_EQ(TakeCode(m.Seek(0, 2)), 1007);
  ASSERT_EQ(TakeCode(m.Seek(12, 0)), 0);
  // From offset 12, five bytes would need 17 of 16. The write is refused as a whole, so byte 12
  // stays 0.
  EXPECT_EQ(TakeCode(m.Write("abcde", 5)), 1102);
  EXPECT_EQ(block[12], 0);
  ASSERT_EQ(TakeCode(m.Write("abcd", 4)), 0);
  EXPECT_EQ(block[15], 'd');
  // Exactly at the end the pointer is one past the buffer, valid to compare but not to read; any
  // position beyond gives null.
  EXPECT_EQ(m.GetDirectPointer(), block.data() + 16);
  ASSERT_EQ(TakeCode(m.Seek(100, 1)), 0);
  EXPECT_EQ(m.GetDirectPointer(), nullptr);
  EXPECT_EQ(TakeCode(m.Write("a", 1)), 1102);
  struct tm when;
  PlavexFile name;
  EXPECT_EQ(TakeCode(m.GetFileTime(&when)), 1007);
  EXPECT_EQ(TakeCode(m.GetFileName(&name)), 1007);
}

// A window keeps no position of its own: its offsets are the parent's minus 100, so moving the
// parent moves the window too.
TEST_F(Streams, WindowOffsets) {
  CZrMemoryStream parent;
  parent.SetBuffer(padded.data(), static_cast<uint32_t>(padded.size()));
  parent.Open(1);
  CZrSubStream w(&parent, 100);
  ASSERT_EQ(TakeCode(w.Seek(0, 0)), 0);
  EXPECT_EQ(TellOf(&w), 0);
  EXPECT_EQ(TellOf(&parent), 100);
  ASSERT_EQ(TakeCode(w.Seek(5, 1)), 0);
  EXPECT_EQ(TellOf(&parent), 105);
  // A window gives no direct pointer, even over a memory parent that has one.
  EXPECT_EQ(w.GetDirectPointer(), nullptr);
  // The parent before the window: Tell reports it and reads refuse.
  ASSERT_EQ(TakeCode(parent.Seek(40, 0)), 0);
  int32_t pos = 0;
  EXPECT_EQ(TakeCode(w.Tell(&pos)), 1106);
  // The position is stored despite the error: 40 - 100 = -60.
  EXPECT_EQ(pos, -60);
  uint8_t b;
  EXPECT_EQ(TakeCode(w.Read(&b, 1)), 1106);
  EXPECT_EQ(TakeCode(w.Seek(-1, 0)), 1106);

  // A window that starts past the parent's end.
  CZrSubStream beyond(&parent, static_cast<uint32_t>(padded.size()) + 1);
  uint32_t size = 99;
  EXPECT_EQ(TakeCode(beyond.GetSize(&size)), 1103);
  // The size is set to 0 on failure, replacing the 99 placed there before.
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(TakeCode(beyond.Seek(0, 0)), 0);  // the parent allows a seek past its end
  EXPECT_EQ(TakeCode(beyond.Read(&b, 1)), 1103);
  CZrSubStream huge(&parent, 0x7FFFFFF0u);
  // 0x7FFFFFF0 + 0x100 is 0x800000F0, which doesn't fit a signed 32-bit parent position.
  EXPECT_EQ(TakeCode(huge.Seek(0x100, 0)), 1106);
}

namespace {

// A time zone for the life of the object; the C library rereads it.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : m_env(new zrtest::ScopedEnv("TZ", zone)) { tzset(); }
  ~ScopedTimeZone() {
    // The old zone must be back in the environment before tzset reads it. A plain member would be
    // destroyed only after this body, too late for that, hence the pointer.
    m_env.reset();
    tzset();
  }

 private:
  std::unique_ptr<zrtest::ScopedEnv> m_env;
};

}  // namespace

TEST_F(Streams, FileTimeIsTheCreationTimeAsLocalFields) {
  // A modification time years away from the creation time, and a zone
  // three hours from UTC: only the creation time in local fields is now.
  std::string timed = folder.Write("timed.bin", content);
  // Both times are set to 2000000000 seconds, in the year 2033, so a result taken from the access
  // or modification time misses by years.
  struct utimbuf later = {2000000000, 2000000000};
  ASSERT_EQ(utime(timed.c_str(), &later), 0);
  time_t now = std::time(nullptr);
  std::unique_ptr<CZrFileStream> file = OpenFile(timed);
  CZrSubStream window(file.get(), 100);
  // POSIX zone texts count westward, so "ZRT-3" means three hours ahead of UTC.
  ScopedTimeZone zone("ZRT-3");
  for (IZrByteStream* s : {static_cast<IZrByteStream*>(file.get()), static_cast<IZrByteStream*>(&window)}) {
    struct tm when = {};
    ASSERT_EQ(TakeCode(s->GetFileTime(&when)), 0);
    // The fields are read back as local time. Had they been in UTC, the result would be 10800
    // seconds off, far outside the 120 allowed for a slow run.
    time_t back = std::mktime(&when);
    EXPECT_LE(std::labs(static_cast<long>(back - now)), 120L) << when.tm_year << " " << when.tm_hour;
  }
}
