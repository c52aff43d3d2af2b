// A host whose progress callback calls the entry again while command 18
// runs, at every call (through the decode, the De-Bayer pass or the compact
// raw source, the eager processing and the delivery) or once before it
// stops the command. Commands that would destroy or rebuild what the running
// command uses are refused with 8 and change nothing; reading commands and
// commands on other files work. Afterwards the file delivers the same image
// as before and closes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "filelib/CZrflLibrary.h"
#include "support/develop/DevelopFiles.h"
#include "support/develop/SettingsRecord.h"
#include "support/filelib/ScopedEnv.h"
#include "support/filelib/StartBlock.h"
#include "support/filelib/TempFolder.h"
#include "support/framework/PlavexTestImage.h"
#include "support/jpeg/JpegFixture.h"
#include "support/raw/CompactMosaic.h"
#include "support/raw/RawFileBuilder.h"
#include "zrwin/zrabi.h"

// Runs the library in this process and calls its entry again from inside the progress callback of
// a running command 18. Each setup builds a file in memory, opens it and keeps one undisturbed
// delivery as the reference image. The test then repeats the delivery for each row of a table,
// with a callback that issues the row's command and counts answers other than the expected one.
// After each pass an undisturbed delivery must equal the reference again, so a re-entered command
// that changed the file's state shows up at once.
extern "C" int ZR_STDCALL Zrfl_Entry(int command, uint32_t* block);

namespace {

enum class Kind { kJpeg, kDevelopedJpeg, kBodyRaw, kCompactRaw };

struct Setup {
  const char* name;
  Kind kind;
  // The host's manager with small tiles (many progress calls), or the
  // library's own with a budget that turns on eager processing.
  bool hostManager;
};

// GoogleTest finds this by argument lookup and prints the setup's name in place of its raw bytes.
void PrintTo(const Setup& setup, std::ostream* os) { *os << setup.name; }

std::vector<uint8_t> MakeFile(Kind kind) {
  const int w = 96, h = 72;
  const std::vector<uint8_t> jpeg = jpegfix::Encode(jpegfix::Layout("444", w, h), jpegfix::MakePixels(w, h, 3));
  switch (kind) {
    case Kind::kJpeg: return jpeg;
    case Kind::kDevelopedJpeg: {
      devtest::SettingsRecord record(w, h);
      return devtest::JpegWithSettings(jpeg, "ZERIN R7S", record.Bytes());
    }
    case Kind::kBodyRaw: return rawtest::BuildRawFile(devtest::RawSpec("ZERIN R7S", 108, 84));
    case Kind::kCompactRaw: {
      // With cw 60 and ch 138 the first channel rises to 1575 and the second falls to 815, so
      // neither wraps in 16 bits; the third alternates between 300 and 1800 in squares of 8.
      const long cw = 60, ch = 4 + 2 * 64 + 6;
      const std::vector<uint16_t> mosaic = compacttest::MosaicFromField(cw, ch, [](long x, long y) {
        return std::array<uint16_t, 3>{static_cast<uint16_t>(100 + 25 * x), static_cast<uint16_t>(1500 - 5 * y),
                                       static_cast<uint16_t>((x / 8 + y / 8) % 2 ? 1800 : 300)};
      });
      return rawtest::BuildRawFile(rawtest::CompactRawSpec(cw, ch, mosaic, compacttest::ProcessingRecord()));
    }
  }
  // Reached only for a value outside the enumeration; SetUp rejects an empty file.
  return {};
}

// What the callback does at each call and what the re-entered command
// must answer.
struct Host {
  // Gets the handle below, which is that of the file being decoded unless the test sets another.
  std::function<int(uint32_t handle)> reenter;
  uint32_t handle = 0;
  int expected = 0;
  // The callback's answer: 0 continues, anything else stops at the first call.
  int32_t answer = 0;
  size_t calls = 0;
  // Mismatches are counted here and asserted after the command returns, together with the first
  // wrong answer.
  size_t unexpected = 0;
  int firstUnexpected = 0;
};

// The library calls this through a plain 32-bit word, so its signature and calling convention must
// match what command 18 expects. The user word is the address of a Host, which has to outlive the
// command.
int32_t ZR_STDCALL Reenter(uint32_t, uint32_t, uint32_t user) {
  Host* host = ZrWordToPtr<Host>(user);
  ++host->calls;
  const int r = host->reenter(host->handle);
  // The count grows at every mismatch, but the answer is stored only while the old count is 0.
  // With 8 expected and answers 8, 0, 4, unexpected ends at 2 and firstUnexpected at 0.
  if (r != host->expected && host->unexpected++ == 0) host->firstUnexpected = r;
  return host->answer;
}

class CallbackReentry : public testing::TestWithParam<Setup> {
 protected:
  CallbackReentry() : tmpEnv("TMPDIR", tmp.Path().c_str()) {}
  void SetUp() override {
    void* slot = nullptr;
    if (GetParam().hostManager) {
      manager = zrtest::MakeManager(32);
      ASSERT_NE(manager, nullptr);
      slot = manager;
    }
    // The host's manager goes with 64 MiB, the library's own with 128 MiB. The check of
    // IsLargeMemory below proves that only the second choice reaches the large memory mode.
    zrtest::StartBlock start(zrtest::StartBlock::kVersion, GetParam().hostManager ? 64u << 20 : 128u << 20,
                             GetParam().hostManager ? &slot : nullptr);
    ASSERT_EQ(Zrfl_Entry(1, start.Data()), 0);
    ASSERT_EQ(CZrflLibrary::Instance().IsLargeMemory(), !GetParam().hostManager);
    file = MakeFile(GetParam().kind);
    ASSERT_FALSE(file.empty());
    handle = Open();
    ASSERT_NE(handle, 0u);
    uint32_t describe[10] = {40, handle};
    ASSERT_EQ(Zrfl_Entry(17, describe), 0);
    width = describe[3];
    height = describe[4];
    // Deliver reads width, height and size, so all three must be set before the reference is made.
    ASSERT_EQ(BufferSize(handle, &size), 0);
    ASSERT_GT(size, 0u);
    ASSERT_EQ(Deliver(handle, &reference, nullptr), 0);
  }
  void TearDown() override {
    uint32_t stop[2] = {8, 0};
    // A test that ran to its end has already stopped the library, and the loop does nothing. After
    // a failed assertion starts may still be open, hence up to 8 stops.
    for (int i = 0; i < 8 && CZrflLibrary::Instance().IsStarted(); ++i) Zrfl_Entry(2, stop);
    EXPECT_FALSE(CZrflLibrary::Instance().IsStarted());
    // Released only after the library has stopped, as the library was started with this manager.
    if (manager) manager->Release();
  }

  uint32_t Open() {
    // Source kind 4 passes an address and a byte count. The vector is not changed after SetUp, so
    // the address holds for every handle opened on it.
    uint32_t block[5] = {20, 0, 4, ZrPtrToWord(file.data()), static_cast<uint32_t>(file.size())};
    return Zrfl_Entry(3, block) == 0 ? block[1] : 0;
  }
  // Static, so that table rows can call it from lambdas that capture nothing.
  static int Close(uint32_t h) {
    uint32_t block[2] = {8, h};
    return Zrfl_Entry(4, block);
  }
  static int BufferSize(uint32_t h, uint32_t* bytes) {
    // With no buffer in word 8, command 18 only answers the byte count in word 7. The all-zero
    // rectangle yields the size of the whole image.
    uint32_t block[11] = {44, h, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const int r = Zrfl_Entry(18, block);
    *bytes = block[7];
    return r;
  }
  // Command 18 over the whole image, with the host's callback when given.
  int Deliver(uint32_t h, std::vector<uint8_t>* out, Host* host) {
    // Clearing the buffer keeps pixels of an earlier delivery from passing the comparison.
    out->assign(size, 0);
    uint32_t block[11] = {44, h, 0, 0, 0, width, height, 0, ZrPtrToWord(out->data()),
                          host ? ZrPtrToWord(reinterpret_cast<void*>(&Reenter)) : 0, ZrPtrToWord(host)};
    const int r = Zrfl_Entry(18, block);
    // -1 marks a delivery that succeeded with the wrong byte count.
    if (r == 0 && block[7] != size) return -1;
    return r;
  }

  zrtest::TempFolder tmp;
  zrtest::ScopedEnv tmpEnv;
  IPlavexManager* manager = nullptr;
  std::vector<uint8_t> file;
  uint32_t handle = 0, width = 0, height = 0, size = 0;
  std::vector<uint8_t> reference;
};

TEST_P(CallbackReentry, RefusesWhatWouldChangeTheRunningDecodeAndServesTheRest) {
  const int kRefused = 8;
  // The nested decode gets a buffer of its own, so it could never write into the running command's
  // output.
  std::vector<uint8_t> scratch(size);
  const struct Row {
    const char* what;
    std::function<int(uint32_t)> call;
    int expected;
  } rows[] = {
      {"close", [](uint32_t h) { return Close(h); }, kRefused},
      {"last stop",
       [](uint32_t) {
         // Only one start is open at this point, so this stop would shut the library down under
         // the running command.
         uint32_t block[2] = {8, 0};
         return Zrfl_Entry(2, block);
       },
       kRefused},
      {"nested decode",
       [&](uint32_t h) {
         uint32_t block[11] = {44, h, 0, 0, 0, width, height, 0, ZrPtrToWord(scratch.data()), 0, 0};
         return Zrfl_Entry(18, block);
       },
       kRefused},
      {"decode options",
       [](uint32_t h) {
         uint32_t record[5] = {20, 0, 3, 2, 3};
         uint32_t block[4] = {16, h, 1, ZrPtrToWord(record)};
         return Zrfl_Entry(279, block);
       },
       kRefused},
      {"colour options",
       [](uint32_t h) {
         std::vector<uint32_t> record(68, 0);
         record[0] = 272;
         record[1] = 4;
         uint32_t block[4] = {16, h, 257, ZrPtrToWord(record.data())};
         return Zrfl_Entry(279, block);
       },
       kRefused},
      {"output geometry",
       [&](uint32_t h) {
         // Half the size, for example 48 x 36 for a 96 x 72 image, so accepting it would alter the
         // output being delivered.
         uint32_t block[8] = {32, h, 0, width / 2, height / 2, 1, 0, 6};
         return Zrfl_Entry(273, block);
       },
       kRefused},
      {"buffer size",
       [&](uint32_t h) {
         uint32_t bytes = 0;
         // The same command number as the nested decode, but without a buffer; it must be
         // answered, and with an unchanged size.
         const int r = BufferSize(h, &bytes);
         return r == 0 && bytes != size ? -1 : r;
       },
       0},
      {"describe",
       [&](uint32_t h) {
         uint32_t block[10] = {40, h};
         const int r = Zrfl_Entry(17, block);
         return r == 0 && (block[3] != width || block[4] != height) ? -1 : r;
       },
       0},
      {"file info",
       [](uint32_t h) {
         uint32_t block[10] = {40, h};
         return Zrfl_Entry(49, block);
       },
       0},
      {"file kind",
       [](uint32_t h) {
         uint32_t block[3] = {12, h, 0};
         return Zrfl_Entry(5, block);
       },
       0},
      {"get options",
       [](uint32_t h) {
         uint32_t record[5] = {20, 0, 0, 0, 0};
         uint32_t block[4] = {16, h, 1, ZrPtrToWord(record)};
         return Zrfl_Entry(23, block);
       },
       0},
      {"property",
       [](uint32_t h) {
         uint32_t block[7] = {28, h, 256, 0, 0, 0, 0};
         return Zrfl_Entry(82, block);
       },
       0},
      {"property ids and host table",
       [](uint32_t h) {
         uint32_t ids[4] = {16, h, 0, 0};
         uint32_t table[4] = {16, h, 0, 0};
         const int r = Zrfl_Entry(81, ids);
         return r != 0 ? r : Zrfl_Entry(65, table);
       },
       0},
      {"embedded images",
       [](uint32_t h) {
         uint32_t count[3] = {12, h, 0};
         int r = Zrfl_Entry(37, count);
         // Embedded images are numbered from 1; a file with none skips the loop and returns 0.
         for (uint32_t n = 1; r == 0 && n <= count[2]; ++n) {
           uint32_t geometry[8] = {32, h, n, 0, 0, 0, 0, 1};
           if ((r = Zrfl_Entry(289, geometry)) != 0) break;
           uint32_t info[10] = {40, h, n};
           if ((r = Zrfl_Entry(33, info)) != 0) break;
           // Bytes per pixel: info[5] times 1, 4 or 3 channels, chosen by info[6]. With info[5] 1
           // and info[6] 0x22 that is 4.
           const uint32_t pixel = info[5] * (info[6] == 2 ? 1 : info[6] == 0x22 ? 4 : 3);
           std::vector<uint8_t> out(static_cast<size_t>(info[3]) * info[4] * pixel);
           uint32_t decode[9] = {36, h, n, 0, 0, info[3], info[4], 0, ZrPtrToWord(out.data())};
           r = Zrfl_Entry(34, decode);
         }
         return r;
       },
       0},
      {"start and stop",
       [](uint32_t) {
         // This start adds a second one, so the stop that follows is not the last and is accepted,
         // unlike the row "last stop".
         zrtest::StartBlock start;
         const int r = Zrfl_Entry(1, start.Data());
         uint32_t stop[2] = {8, 0};
         return r != 0 ? r : Zrfl_Entry(2, stop);
       },
       0},
      {"another file",
       [&](uint32_t) {
         // A second handle on the same bytes. It is delivered without a callback, so the nesting
         // ends here, and closed before the results are judged.
         const uint32_t other = Open();
         if (other == 0) return -1;
         std::vector<uint8_t> out;
         const int r = Deliver(other, &out, nullptr);
         const int closed = Close(other);
         if (r == 0 && out != reference) return -2;
         return r != 0 ? r : closed;
       },
       0},
      {"another file whose callback closes this one",
       [&](uint32_t h) {
         const uint32_t other = Open();
         if (other == 0) return -1;
         // Two deliveries now run one inside the other. The inner callback tries to close the
         // outer file, which must still count as busy although the command in progress belongs to
         // another handle.
         Host inner;
         inner.reenter = [](uint32_t outer) { return Close(outer); };
         inner.handle = h;
         inner.expected = kRefused;
         std::vector<uint8_t> out;
         const int r = Deliver(other, &out, &inner);
         const int closed = Close(other);
         // Without the check of calls, a callback that never ran would pass as a refusal.
         if (inner.calls == 0 || inner.unexpected != 0) return -2;
         return r != 0 ? r : closed;
       },
       0},
  };
  for (const Row& row : rows) {
    // Each row runs once with a callback that lets the decode finish and once with one that stops
    // it at its first call.
    for (int32_t answer : {0, 7}) {
      SCOPED_TRACE(testing::Message() << row.what << ", callback answer " << answer);
      Host host;
      host.reenter = row.call;
      host.handle = handle;
      host.expected = row.expected;
      host.answer = answer;
      std::vector<uint8_t> out;
      const int r = Deliver(handle, &out, &host);
      // The callback's answer becomes the command's result: 0 for a full delivery, 7 for a stopped
      // one.
      EXPECT_EQ(r, answer);
      EXPECT_GT(host.calls, 0u);
      EXPECT_EQ(host.unexpected, 0u) << "first answer " << host.firstUnexpected;
      // A stopped delivery need not have filled the buffer, so its pixels are not compared.
      if (answer == 0) {
        EXPECT_TRUE(out == reference);
      }
      // The file is as it was: the same image comes out again.
      ASSERT_TRUE(CZrflLibrary::Instance().IsStarted());
      // Asserted, not just expected, because the later rows need a file that still delivers.
      ASSERT_EQ(Deliver(handle, &out, nullptr), 0);
      EXPECT_TRUE(out == reference);
    }
  }
  // What was refused inside the callback works once the command has returned.
  EXPECT_EQ(Close(handle), 0);
  uint32_t stop[2] = {8, 0};
  EXPECT_EQ(Zrfl_Entry(2, stop), 0);
  EXPECT_FALSE(CZrflLibrary::Instance().IsStarted());
}

const Setup kSetups[] = {
    {"Jpeg", Kind::kJpeg, true},
    {"JpegEager", Kind::kJpeg, false},
    {"DevelopedJpeg", Kind::kDevelopedJpeg, true},
    {"DevelopedJpegEager", Kind::kDevelopedJpeg, false},
    {"BodyRaw", Kind::kBodyRaw, true},
    {"BodyRawEager", Kind::kBodyRaw, false},
    {"CompactRaw", Kind::kCompactRaw, true},
    {"CompactRawEager", Kind::kCompactRaw, false},
};

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, CallbackReentry, testing::ValuesIn(kSetups),
                         [](const testing::TestParamInfo<Setup>& info) { return std::string(info.param.name); });

}  // namespace
