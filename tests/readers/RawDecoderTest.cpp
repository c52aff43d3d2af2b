/*
 * Encodes known samples into a Huffman raw stream, decodes the stream again and expects the
 * samples mapped through a curve. Params packs the table, curve and predictors that Init reads,
 * and Decode then drives a decoder band by band, handing over more input when it is asked for.
 * Decoding tests compare its result with ThroughCurve, which computes the expected values without
 * the decoder. The rest check what Init refuses, which result a failed decode reports, how
 * decoding resumes at a saved row, and that the table key comes from the environment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "readers/CZrRawHuffmanDecoder.h"
#include "readers/base/ZrRawDecodeParams.h"
#include "support/filelib/ScopedEnv.h"
#include "support/raw/RawFileBuilder.h"

using rawtest::RawTable;
using zrtest::ScopedEnv;

namespace {

struct Params {
  ZrRawDecodeParams p;
  Params(const RawTable& table, const std::vector<uint16_t>& curve, const uint16_t pred[4],
         std::vector<uint8_t> spec = {}) {
    // An empty spec stands for the scrambled form of the table; a spec passed in wins and the
    // table argument is then ignored, which is how RefusedTables feeds in edited ones.
    if (spec.empty()) spec = rawtest::ScrambledTableSpec(table);
    // Four 16-bit predictors, 8 bytes.
    std::memcpy(p.predictors, pred, 8);
    p.SetCurve(curve.data(), static_cast<uint32_t>(curve.size()));
    p.SetTableSpec(spec.data(), static_cast<uint32_t>(spec.size()));
  }
};

const uint16_t kPred[4] = {2048, 2048, 2048, 2048};

// Decodes the stream fed in chunks of `chunk` bytes into bands of
// `bandRows` rows; the samples, or empty on a failure.
std::vector<uint16_t> Decode(CZrRawHuffmanDecoder* d, const std::vector<uint8_t>& stream, uint32_t width,
                             uint32_t height, uint32_t chunk, uint32_t bandRows,
                             CZrRawHuffmanDecoder::Result* failure = nullptr) {
  std::vector<uint16_t> out(static_cast<size_t>(width) * height);
  std::vector<uint16_t> band(static_cast<size_t>(width) * bandRows);
  size_t pos = 0;
  uint32_t row = 0;
  while (!d->AllRowsDone()) {
    // The same band buffer is handed over again for the next band, so a decoded row stays in it
    // only until the copy below.
    d->SetOutput(reinterpret_cast<uint8_t*>(band.data()), static_cast<uint32_t>(band.size() * 2));
    const uint32_t before = d->GetRowsDone();
    for (;;) {
      CZrRawHuffmanDecoder::Result r = d->DecodeRows();
      if (r == CZrRawHuffmanDecoder::kFilled) break;
      // kNeedInput is a failure too once the stream is used up; without the position check the
      // loop would feed empty chunks forever.
      if (r != CZrRawHuffmanDecoder::kNeedInput || pos >= stream.size()) {
        if (failure) *failure = r;
        return {};
      }
      const size_t n = std::min<size_t>(chunk, stream.size() - pos);
      // The last argument marks the final chunk. A stream of 10 bytes in chunks of 7 goes in as 7
      // bytes with false, then 3 with true.
      d->SetInput(stream.data() + pos, static_cast<uint32_t>(n), pos + n == stream.size());
      pos += n;
    }
    const uint32_t rows = d->GetRowsDone() - before;
    // Whole rows only: a band takes exactly the rows it holds.
    EXPECT_EQ(std::min(bandRows, height - before), rows);
    // Copies the rows decoded this time, not the whole band: 21 rows in bands of 4 end with a band
    // of one row, and the rest of the buffer still holds older samples.
    std::memcpy(&out[static_cast<size_t>(row) * width], band.data(), static_cast<size_t>(rows) * width * 2);
    row += rows;
  }
  return out;
}

// Samples past the end take the last entry: with 3000 entries a sample of 3500 gives curve[2999],
// and with one entry everything gives curve[0]. The curve must not be empty, since size() - 1
// would wrap around.
std::vector<uint16_t> ThroughCurve(const std::vector<uint16_t>& samples, const std::vector<uint16_t>& curve) {
  std::vector<uint16_t> v(samples.size());
  for (size_t i = 0; i < v.size(); ++i) v[i] = curve[std::min<size_t>(samples[i], curve.size() - 1)];
  return v;
}

TEST(RawDecoder, SamplesThroughTheCurveForEveryLookupWidthAndChunking) {
  const uint32_t w = 38, h = 21;
  const std::vector<uint16_t> samples = rawtest::TestSamples(w, h, 3);
  for (uint32_t longest = 10; longest <= 16; ++longest) {
    const RawTable table = RawTable::WithLongest(longest);
    for (uint32_t curveSize : {4096u, 3000u, 1u}) {
      const std::vector<uint16_t> curve = rawtest::TestCurve(curveSize);
      Params p(table, curve, kPred);
      const std::vector<uint8_t> stream = rawtest::EncodeRawStream(samples, w, h, table, kPred);
      // One byte at a time makes the decoder stop and resume inside codes; 1 << 20 is far more
      // than 798 samples take, so the stream arrives in one piece.
      for (uint32_t chunk : {1u, 3u, 7u, 1u << 20}) {
        CZrRawHuffmanDecoder d;
        ASSERT_TRUE(d.Init(w, h, &p.p));
        EXPECT_EQ(ThroughCurve(samples, curve), Decode(&d, stream, w, h, chunk, 4))
            << longest << " " << curveSize << " " << chunk;
      }
    }
  }
}

TEST(RawDecoder, FirstTwoColumnsFromTwoRowsAboveAndSmallDifferences) {
  // Column-constant rows alternating between two levels: rows 0 and 2 agree,
  // so row 2's first samples need no difference from row 0.
  const uint32_t w = 4, h = 4;
  // Row 3 starts 900, 902 under row 1's 900, 901, so its first two differences are 0 and +1.
  std::vector<uint16_t> s = {100, 101, 102, 103, 900, 901, 899, 898, 100, 101, 101, 100, 900, 902, 903, 901};
  const RawTable table = RawTable::Default();
  const uint16_t pred[4] = {99, 102, 900, 900};
  const std::vector<uint16_t> curve = rawtest::TestCurve(4096);
  Params p(table, curve, pred);
  CZrRawHuffmanDecoder d;
  ASSERT_TRUE(d.Init(w, h, &p.p));
  // Bands of one row overwrite the buffer each time, so the decoder can't look up the samples two
  // rows above in its output and has to carry them itself.
  EXPECT_EQ(ThroughCurve(s, curve), Decode(&d, rawtest::EncodeRawStream(s, w, h, table, pred), w, h, 1, 1));
}

TEST(RawDecoder, RefusedTables) {
  const std::vector<uint16_t> curve = rawtest::TestCurve(4096);
  // XOR with the key is its own inverse: the first pass gives the plain table, the edit changes
  // that, and the second pass scrambles it again. Editing the scrambled bytes directly would set
  // unpredictable plain values.
  auto spec = [](void (*edit)(uint8_t*)) {
    std::vector<uint8_t> s = rawtest::ScrambledTableSpec(RawTable::Default());
    uint8_t key[32];
    EXPECT_TRUE(rawtest::ReadRawTableKey(key));
    for (int i = 0; i < 32; ++i) s[i] ^= key[i];
    edit(s.data());
    for (int i = 0; i < 32; ++i) s[i] ^= key[i];
    return s;
  };
  // In the plain table, bytes 3 to 18 count the codes of 1 to 16 bits and the symbols start at
  // byte 19, which leaves room for 13 in 32 bytes. The fourth edit keeps the total right, 5 + 2 +
  // 6 = 13, but asks for five 2-bit codes where four exist.
  std::vector<std::vector<uint8_t>> bad = {
      spec([](uint8_t* s) { std::memset(s + 3, 0, 16); }),   // no codes
      spec([](uint8_t* s) { s[3 + 9] += 1; }),               // 14 symbols
      spec([](uint8_t* s) { std::memset(s + 3, 0, 16); s[3] = 3; }),  // three 1-bit codes
      spec([](uint8_t* s) { std::memset(s + 3, 0, 16); s[3 + 1] = 5; s[3 + 2] = 2; s[3 + 3] = 6; }),
      spec([](uint8_t* s) { s[19 + 4] = 17; }),              // symbol above 16
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    Params p(RawTable::Default(), curve, kPred, bad[i]);
    CZrRawHuffmanDecoder d;
    EXPECT_FALSE(d.Init(16, 4, &p.p)) << i;
  }
  std::vector<uint8_t> shortSpec = rawtest::ScrambledTableSpec(RawTable::Default());
  // One byte less than a table needs.
  shortSpec.resize(31);
  Params shortOne(RawTable::Default(), curve, kPred, shortSpec);
  CZrRawHuffmanDecoder d;
  EXPECT_FALSE(d.Init(16, 4, &shortOne.p));
  Params good(RawTable::Default(), curve, kPred);
  EXPECT_FALSE(d.Init(1, 4, &good.p));  // width below 2
  // The decoder that has just refused width 1 accepts the smallest width, so a failed Init doesn't
  // spoil the object.
  EXPECT_TRUE(d.Init(2, 4, &good.p));
  // One entry more than the 4096 that the good curve has; the value 7 plays no part.
  std::vector<uint16_t> tooLong(4097, 7);
  good.p.SetCurve(tooLong.data(), 4097);
  EXPECT_FALSE(d.Init(16, 4, &good.p));
  good.p.SetCurve(nullptr, 0);
  EXPECT_FALSE(d.Init(16, 4, &good.p));
  // A longer specification is fine: only its first 32 bytes are a table.
  Params longer(RawTable::Default(), curve, kPred, rawtest::ScrambledTableSpec(RawTable::Default(), 20));
  EXPECT_TRUE(d.Init(16, 4, &longer.p));
}

TEST(RawDecoder, BadDataFailsTheBand) {
  const std::vector<uint16_t> curve = rawtest::TestCurve(4096);
  // A table with gaps: all one bits match no code.
  const RawTable gappy = RawTable::WithLongest(16);
  Params p(gappy, curve, kPred);
  CZrRawHuffmanDecoder d;
  ASSERT_TRUE(d.Init(8, 2, &p.p));
  // Starts as a success value, so the first check can't pass unless Decode reports its failure.
  CZrRawHuffmanDecoder::Result r = CZrRawHuffmanDecoder::kFilled;
  // A successful decode would return 16 samples, so an empty result means failure.
  EXPECT_TRUE(Decode(&d, std::vector<uint8_t>(64, 0xFF), 8, 2, 64, 2, &r).empty());
  EXPECT_EQ(CZrRawHuffmanDecoder::kBadData, r);
  // A value past the curve: encoded from predictor 4093 the first
  // difference is +1, which from predictor 4095 gives 4096.
  std::vector<uint16_t> s(16, 4095);
  s[0] = 4094;
  const uint16_t enc[4] = {4093, 4095, 4095, 4095};
  std::vector<uint8_t> stream = rawtest::EncodeRawStream(s, 8, 2, RawTable::Default(), enc);
  // Differs from the encoder's predictors in the first value alone, so the first sample is the one
  // that leaves the curve.
  const uint16_t dec[4] = {4095, 4095, 4095, 4095};
  Params q(RawTable::Default(), curve, dec);
  ASSERT_TRUE(d.Init(8, 2, &q.p));
  EXPECT_TRUE(Decode(&d, stream, 8, 2, 64, 2, &r).empty());
  EXPECT_EQ(CZrRawHuffmanDecoder::kBadData, r);
  // Data that ends inside a difference of the last chunk.
  std::vector<uint16_t> t = rawtest::TestSamples(8, 2, 5);
  stream = rawtest::EncodeRawStream(t, 8, 2, RawTable::Default(), kPred);
  stream.resize(stream.size() / 2);
  Params ok(RawTable::Default(), curve, kPred);
  ASSERT_TRUE(d.Init(8, 2, &ok.p));
  EXPECT_TRUE(Decode(&d, stream, 8, 2, 64, 2, &r).empty());
  // The shortened stream is marked as the last input, so the decoder reports kEndOfData here and
  // not kNeedInput.
  EXPECT_EQ(CZrRawHuffmanDecoder::kEndOfData, r);
}

TEST(RawDecoder, ResumesFromASavedRowState) {
  const uint32_t w = 20, h = 12;
  const std::vector<uint16_t> samples = rawtest::TestSamples(w, h, 9);
  const std::vector<uint16_t> curve = rawtest::TestCurve(4096);
  const RawTable table = RawTable::WithLongest(14);
  Params p(table, curve, kPred);
  const std::vector<uint8_t> stream = rawtest::EncodeRawStream(samples, w, h, table, kPred);
  CZrRawHuffmanDecoder d;
  ASSERT_TRUE(d.Init(w, h, &p.p));
  // Decode rows 0 to 4, save the state before row 5 with its stream position.
  std::vector<uint16_t> band(static_cast<size_t>(w) * 5);
  // Room for exactly five rows: DecodeRows stops there with kFilled although the input holds the
  // whole image.
  d.SetOutput(reinterpret_cast<uint8_t*>(band.data()), static_cast<uint32_t>(band.size() * 2));
  d.SetInput(stream.data(), static_cast<uint32_t>(stream.size()), true);
  ASSERT_EQ(CZrRawHuffmanDecoder::kFilled, d.DecodeRows());
  CZrRawHuffmanDecoder::RowState state;
  d.SaveRowState(&state);
  // Belongs to the state just saved and has to be read before the next SetInput. The input was set
  // once, from the start of the stream, so the count is also the stream offset.
  const uint32_t position = d.GetInputConsumed();
  // Somewhere else first, then back.
  d.RestoreRowState(d.InitialState());
  std::vector<uint16_t> all(static_cast<size_t>(w) * h);
  d.SetOutput(reinterpret_cast<uint8_t*>(all.data()), static_cast<uint32_t>(all.size() * 2));
  // The initial state goes with byte 0 of the stream; a state and an input position are only valid
  // as a pair.
  d.SetInput(stream.data(), static_cast<uint32_t>(stream.size()), true);
  ASSERT_EQ(CZrRawHuffmanDecoder::kFilled, d.DecodeRows());
  EXPECT_EQ(ThroughCurve(samples, curve), all);
  // Goes back to row 5 after the decoder has finished the image, so restoring must also undo the
  // finished state.
  d.RestoreRowState(state);
  std::vector<uint16_t> rest(static_cast<size_t>(w) * (h - 5));
  d.SetOutput(reinterpret_cast<uint8_t*>(rest.data()), static_cast<uint32_t>(rest.size() * 2));
  d.SetInput(stream.data() + position, static_cast<uint32_t>(stream.size() - position), true);
  ASSERT_EQ(CZrRawHuffmanDecoder::kFilled, d.DecodeRows());
  // The 7 resumed rows must equal the full decode from sample 5 * 20 = 100 on.
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), all.begin() + 5 * w));
}

TEST(RawDecoder, TheKeyIsTheRegistrySetting) {
  const uint32_t w = 16, h = 4;
  const std::vector<uint16_t> samples = rawtest::TestSamples(w, h, 2);
  const std::vector<uint16_t> curve = rawtest::TestCurve(4096);
  const std::vector<uint8_t> stream = rawtest::EncodeRawStream(samples, w, h, RawTable::Default(), kPred);
  // Has to be built before the variable changes below, because scrambling reads the key that is
  // set at that moment.
  Params p(RawTable::Default(), curve, kPred);  // scrambled with the installed key
  {
    ScopedEnv env("ZRFL_RAW_TABLE_KEY", "not a key");
    CZrRawHuffmanDecoder d;
    EXPECT_FALSE(d.Init(w, h, &p.p));
  }
  {
    // Another key reads another table: the data does not decode as written.
    ScopedEnv env("ZRFL_RAW_TABLE_KEY", "00000000000000000000000000000000000000000000000000000000000000ff");
    CZrRawHuffmanDecoder d;
    // Under the wrong key Init may refuse the table or take it as a different one. Both are fine,
    // and so is a decode that fails and returns nothing; only the right samples would be an error.
    if (d.Init(w, h, &p.p)) EXPECT_NE(ThroughCurve(samples, curve), Decode(&d, stream, w, h, 64, 4));
    // Scrambled with this key, the table decodes again.
    Params q(RawTable::Default(), curve, kPred);
    // The stream doesn't depend on the key, so just the table is scrambled anew.
    ASSERT_TRUE(d.Init(w, h, &q.p));
    EXPECT_EQ(ThroughCurve(samples, curve), Decode(&d, stream, w, h, 64, 4));
  }
}

}  // namespace
