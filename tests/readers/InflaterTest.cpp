/*
 * Checks CZrInflater against zlib itself. Compress builds a stream from the repeatable bytes of
 * Data, InflateInPieces feeds it to the wrapper and gathers the output, and the tests compare that
 * with the source bytes, with uncompress, or with an expected error code. The wrapper is driven by
 * SetInput, then Inflate until the state from IsStreamEnd is no longer kInflating. That state
 * decides whether to call again, give more input or stop. Further tests cover moving on to another
 * stream, the ZrAdler32 checksum and the mapping of zlib results to error codes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "readers/CZrInflater.h"
#include "readers/ZrAdler32.h"
#include "support/platform/PlainForms.h"
#include "tests/readers/ReaderTestUtil.h"

using readertest::Code;

namespace {

// The bytes depend on the index alone, so Data(700) equals the first 700 bytes of Data(5000).
// Bytes 0 to 96 are 0, bytes 97 to 290 are noise, and bytes 291 to 387 are 3.
std::vector<uint8_t> Data(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. The noise is taken
    // from the top byte because the low bits of such a sequence repeat quickly.
    x = x * 1103515245u + 12345u;
    // Runs and noise, so the stream has both matches and literals.
    v[i] = (i / 97) % 3 == 0 ? static_cast<uint8_t>(i / 97) : static_cast<uint8_t>(x >> 24);
  }
  return v;
}

// A zlib stream of data in several deflate blocks (a full flush between
// thirds).
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
  // Zeroed allocator fields make deflateInit use zlib's default allocation.
  z_stream z = {};
  EXPECT_EQ(Z_OK, deflateInit(&z, 6));
  // The extra 64 bytes leave room for the empty blocks that the two flushes add, so that each
  // deflate call below can finish in one go.
  std::vector<uint8_t> out(compressBound(static_cast<uLong>(data.size())) + 64);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const size_t third = data.size() / 3;
  for (int part = 0; part < 3; ++part) {
    // The last part also takes the remainder: 50000 bytes split into 16666, 16666 and 16668.
    const size_t from = part * third, to = part == 2 ? data.size() : from + third;
    z.next_in = const_cast<Bytef*>(data.data() + from);
    z.avail_in = static_cast<uInt>(to - from);
    // A full flush ends the block on a byte boundary and forgets the history, so later parts hold
    // no matches into earlier ones. Z_STREAM_END from the last call shows that the check value was
    // written too.
    EXPECT_EQ(part == 2 ? Z_STREAM_END : Z_OK, deflate(&z, part == 2 ? Z_FINISH : Z_FULL_FLUSH));
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<uint8_t> Uncompress(const std::vector<uint8_t>& stream, size_t size) {
  std::vector<uint8_t> out(size);
  // On entry n is the room in out, on return the length written.
  uLongf n = static_cast<uLongf>(size);
  EXPECT_EQ(Z_OK, uncompress(out.data(), &n, stream.data(), static_cast<uLong>(stream.size())));
  out.resize(n);
  return out;
}

// Inflates stream given in `pieces` input blocks into output buffers of
// `chunk` bytes; the states seen between the calls are collected.
std::vector<uint8_t> InflateInPieces(CZrInflater* inf, const std::vector<uint8_t>& stream, int pieces,
                                     uint32_t chunk, std::vector<uint32_t>* states, long* code) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buf(chunk);
  // Rounded up, so there are at most `pieces` blocks and the last may be shorter: 10 bytes in 3
  // pieces go in as 4, 4 and 2.
  const size_t step = (stream.size() + pieces - 1) / pieces;
  *code = 0;
  for (size_t from = 0; from < stream.size() && *code == 0;) {
    const size_t n = std::min(step, stream.size() - from);
    inf->SetInput(stream.data() + from, static_cast<uint32_t>(n));
    from += n;
    uint32_t state = 0;
    do {
      // Inflate takes the buffer size in len and returns the byte count there, so len is set again
      // before each call.
      uint32_t len = chunk;
      *code = Code(inf->Inflate(buf.data(), &len));
      // Leaves the inner loop only; the outer condition then sees the code and stops. Output of
      // the failing call is not added.
      if (*code) break;
      out.insert(out.end(), buf.begin(), buf.begin() + len);
      inf->IsStreamEnd(&state);
      if (states) states->push_back(state);
    } while (state == CZrInflater::kInflating);
    // Input left after the stream end is not offered to the inflater.
    if (state == CZrInflater::kStreamEnd) break;
  }
  return out;
}

TEST(Inflater, StreamInThreeBlocksIntoSmallBuffersInflatesAsUncompress) {
  const std::vector<uint8_t> data = Data(50000);
  const std::vector<uint8_t> stream = Compress(data);
  const std::vector<uint8_t> reference = Uncompress(stream, data.size());
  ASSERT_EQ(data, reference);
  // From one byte a call up to a buffer that holds all 50000 bytes at once.
  for (uint32_t chunk : {1u, 7u, 1000u, 65536u}) {
    CZrInflater inf;
    std::vector<uint32_t> states;
    long code = 0;
    std::vector<uint8_t> out = InflateInPieces(&inf, stream, 3, chunk, &states, &code);
    ASSERT_EQ(0, code) << chunk;
    EXPECT_EQ(reference, out) << chunk;
    EXPECT_TRUE(inf.IsStreamEnd(nullptr));
    // Between the input blocks the wrapper asks for more input; with a
    // buffer smaller than the data it reports more output to come.
    EXPECT_NE(states.end(), std::find(states.begin(), states.end(), uint32_t(CZrInflater::kNeedInput)));
    if (chunk < data.size()) {
      EXPECT_NE(states.end(), std::find(states.begin(), states.end(), uint32_t(CZrInflater::kInflating)));
    }
    // At its end nothing more comes, until a reset.
    uint8_t b[4];
    uint32_t len = 4;
    EXPECT_EQ(0, Code(inf.Inflate(b, &len)));
    EXPECT_EQ(0u, len);
  }
}

TEST(Inflater, SmallOutputContinuesWithoutNewInput) {
  const std::vector<uint8_t> data = Data(3000);
  const std::vector<uint8_t> stream = Compress(data);
  CZrInflater inf;
  // The whole stream is given once; the later calls must go on from the input the inflater still
  // holds.
  inf.SetInput(stream.data(), static_cast<uint32_t>(stream.size()));
  std::vector<uint8_t> buf(1000);
  uint32_t len = 1000, state = 0;
  ASSERT_EQ(0, Code(inf.Inflate(buf.data(), &len)));
  EXPECT_EQ(1000u, len);
  EXPECT_FALSE(inf.IsStreamEnd(&state));
  EXPECT_EQ(uint32_t(CZrInflater::kInflating), state);
  std::vector<uint8_t> out(buf.begin(), buf.end());
  // Exactly the rest: the output fills as the stream ends or just before.
  for (int i = 0; i < 4 && !inf.IsStreamEnd(nullptr); ++i) {
    // Two calls bring the remaining 2000 bytes; the spare ones allow for the stream end being seen
    // only after the last data byte has come out.
    len = 1000;
    ASSERT_EQ(0, Code(inf.Inflate(buf.data(), &len)));
    out.insert(out.end(), buf.begin(), buf.begin() + len);
  }
  EXPECT_TRUE(inf.IsStreamEnd(nullptr));
  EXPECT_EQ(data, out);
  // The position is one past the last byte, so the check value was consumed as well as the data.
  EXPECT_EQ(stream.data() + stream.size(), inf.GetInputPosition());
}

TEST(Inflater, UnreadInputAfterTheStreamEnd) {
  const std::vector<uint8_t> data = Data(500);
  std::vector<uint8_t> stream = Compress(data);
  // Kept as an offset, because the insert below may move the vector's storage.
  const size_t end = stream.size();
  stream.insert(stream.end(), {1, 2, 3});
  CZrInflater inf;
  inf.SetInput(stream.data(), static_cast<uint32_t>(stream.size()));
  std::vector<uint8_t> buf(1000);
  uint32_t len = 1000;
  ASSERT_EQ(0, Code(inf.Inflate(buf.data(), &len)));
  EXPECT_EQ(500u, len);
  EXPECT_TRUE(inf.IsStreamEnd(nullptr));
  EXPECT_EQ(stream.data() + end, inf.GetInputPosition());
  EXPECT_EQ(3u, inf.GetInputLeft());
}

TEST(Inflater, CorruptStreamGivesItsErrorAndTheNextStreamInflates) {
  const std::vector<uint8_t> data = Data(2000);
  const std::vector<uint8_t> good = Compress(data);
  struct {
    std::vector<uint8_t> bytes;
    long code;
  } cases[] = {
      {{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF}, 1007},  // invalid block type
      {{0x12, 0x34, 0x56}, 1007},                    // bad header
      {{0x78, 0xBB, 0, 0, 0, 0, 1, 2}, 1013},        // preset dictionary
  };
  CZrInflater inf;
  // The third header is well formed, since 0x78BB is 30907 = 31 * 997, but its 0x20 bit asks for a
  // preset dictionary. It therefore gets a code of its own instead of the one for corrupt data.
  for (auto& c : cases) {
    inf.SetInput(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    std::vector<uint8_t> buf(4096);
    uint32_t len = 4096;
    EXPECT_EQ(c.code, Code(inf.Inflate(buf.data(), &len)));
    uint32_t state = 9;
    inf.IsStreamEnd(&state);
    EXPECT_EQ(uint32_t(CZrInflater::kNoStream), state);
    long code = 0;
    // There is no Reset between the error and this stream: the failed call itself must leave the
    // inflater ready for a new one.
    EXPECT_EQ(data, InflateInPieces(&inf, good, 1, 4096, nullptr, &code));
    EXPECT_EQ(0, code);
    // The good stream has reached its end, where Inflate gives nothing more, so the next case
    // needs a reset.
    inf.Reset();
  }
}

TEST(Inflater, RestartTakesTheNextStreamMidwayOrAtItsEnd) {
  const std::vector<uint8_t> a = Data(5000), b = Data(700);
  const std::vector<uint8_t> sa = Compress(a), sb = Compress(b);
  CZrInflater inf;
  std::vector<uint8_t> buf(6000);
  // With room for 100 bytes 4900 are still to come; 6000 is more than the whole 5000.
  for (uint32_t first : {100u, 6000u}) {
    // The first stream left midway (output full) or at its end.
    inf.SetInput(sa.data(), static_cast<uint32_t>(sa.size()));
    uint32_t len = first;
    ASSERT_EQ(0, Code(inf.Inflate(buf.data(), &len)));
    // Must drop the pending output and the unread input of the first stream, or they would show up
    // in front of b.
    inf.Restart();
    long code = 0;
    EXPECT_EQ(b, InflateInPieces(&inf, sb, 2, 64, nullptr, &code)) << first;
    EXPECT_EQ(0, code);
    inf.Restart();
  }
}

TEST(Inflater, Adler32AsZlibComputesIt) {
  // Lengths around the 16-byte blocks and the 5552-byte chunks, bytes of
  // 255 for the largest sums, and a running value carried on.
  std::vector<uint8_t> data = Data(3 * 5552 + 40);
  std::vector<uint8_t> ones(data.size(), 0xFF);
  for (const std::vector<uint8_t>* bytes : {&data, &ones}) {
    for (size_t n : {0, 1, 15, 16, 17, 31, 33, 5551, 5552, 5553, 5552 + 16, 2 * 5552 + 7, 3 * 5552 + 40}) {
      // The starting value of an Adler-32 is 1, which is also the result for zero bytes.
      const uint32_t expected = static_cast<uint32_t>(adler32(1, bytes->data(), static_cast<uInt>(n)));
      EXPECT_EQ(expected, ZrAdler32(1, bytes->data(), n)) << n;
      // An uneven split: 17 bytes are summed as 5 and then 12, so the second part starts off the
      // 16-byte grid.
      const size_t half = n / 3;
      EXPECT_EQ(expected, ZrAdler32(ZrAdler32(1, bytes->data(), half), bytes->data() + half, n - half)) << n;
    }
  }
}

// In both forms; a stream begun in the other form is left midway before
// the wrong one, so that the restart changes who checks.
TEST(Inflater, WrongCheckValueGivesItsErrorHoweverTheInputIsSplit) {
  const std::vector<uint8_t> data = Data(3000);
  const std::vector<uint8_t> good = Compress(data);
  // Pieces of 1 byte split the check value over four input blocks.
  for (bool plain : {false, true}) {
    for (int pieces : {1, 3, static_cast<int>(good.size())}) {
      for (size_t at = 1; at <= 4; ++at) {
        SCOPED_TRACE(std::to_string(plain) + " " + std::to_string(pieces) + " " + std::to_string(at));
        std::vector<uint8_t> bad = good;
        // The last four bytes of a zlib stream are its Adler-32. One flipped bit in one of them
        // leaves the deflate data intact, so the error can come only from comparing the check
        // value.
        bad[bad.size() - at] ^= 0x10;
        CZrInflater inf;
        long code = 0;
        zrtest::PlainForms forms(!plain);
        uint8_t part[700];
        uint32_t length = sizeof part;
        inf.SetInput(good.data(), static_cast<uint32_t>(good.size() / 2));
        // 700 of the 3000 bytes are taken, so this stream is still open when the form changes.
        ASSERT_EQ(0, Code(inf.Inflate(part, &length)));
        // Set before Restart, so that the next stream starts under the new form.
        forms.Set(plain);
        inf.Restart();
        InflateInPieces(&inf, bad, pieces, 700, nullptr, &code);
        EXPECT_EQ(1007, code);
        uint32_t state = 9;
        inf.IsStreamEnd(&state);
        EXPECT_EQ(uint32_t(CZrInflater::kNoStream), state);
        // The same inflater, with no Restart after the error, must take a good stream in the same
        // pieces.
        EXPECT_EQ(data, InflateInPieces(&inf, good, pieces, 700, nullptr, &code));
        EXPECT_EQ(0, code);
      }
    }
  }
}

TEST(Inflater, ArgumentsAndMapping) {
  CZrInflater inf;
  uint8_t b[8];
  uint32_t len = 8;
  EXPECT_EQ(1014, Code(inf.Inflate(nullptr, &len)));
  EXPECT_EQ(1014, Code(inf.Inflate(b, nullptr)));
  EXPECT_EQ(1014, Code(inf.Inflate(b, &len)));  // no input
  // An empty input block counts as no input and gives the same code.
  inf.SetInput(b, 0);
  EXPECT_EQ(1014, Code(inf.Inflate(b, &len)));
  struct {
    int result;
    long code;
  } map[] = {{Z_OK, 0}, {Z_STREAM_END, 0}, {Z_BUF_ERROR, 1014}, {Z_MEM_ERROR, 1005},
             {Z_NEED_DICT, 1013}, {Z_DATA_ERROR, 1007}, {Z_STREAM_ERROR, 1007}, {Z_VERSION_ERROR, 1007}};
  // The mapping is called directly, since results such as Z_MEM_ERROR are hard to provoke with a
  // stream.
  for (auto& m : map) EXPECT_EQ(m.code, Code(MapZlibError(m.result))) << m.result;
}

}  // namespace
