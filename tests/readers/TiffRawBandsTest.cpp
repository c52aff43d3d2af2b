/*
 * Checks how CZrTiffReader decodes raw mosaics by building small raw files in memory and comparing
 * the decoded 16-bit samples with those the files were built from. Spec and Cases describe the
 * files, the raw builder turns them into bytes, and Reduce models the reduced-size rule separately
 * to give the expected values at 1/2, 1/4 and 1/8. The tests run that table through in-order and
 * on-demand decoding, then mix both on one reader, and end with the strip thumbnail and the sizes
 * the reader refuses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "readers/CZrTiffReader.h"
#include "support/raw/RawFileBuilder.h"
#include "tests/readers/TiffBandTestUtil.h"

using bandtest::Decode;
using bandtest::Decoded;
using bandtest::Samples16;
using readertest::Code;
using readertest::MemFile;
using readertest::Store;
using rawtest::RawFileSpec;
using rawtest::RawLayout;

namespace {

// The samples follow from size and seed and are generated here, so a case that changes the bit
// depth afterwards has to make them again. The two-field layout also replaces the cfa bytes.
RawFileSpec Spec(RawLayout layout, uint32_t w, uint32_t h, uint32_t seed = 1) {
  RawFileSpec s;
  s.layout = layout;
  s.width = w;
  s.height = h;
  s.samples = rawtest::TestSamples(w, h, seed);
  s.curve = rawtest::TestCurve(4096);
  if (layout == RawLayout::kTwoField) {
    const uint8_t cmyg[4] = {5, 3, 1, 4};
    std::copy(cmyg, cmyg + 4, s.cfa);
  }
  return s;
}

// The reduced mosaic the rule keeps from the full one, read row by row as
// one band: six rows and columns at full resolution on each side (eight
// columns and a first row pair for the complementary pattern), pairs in
// between.
std::vector<uint16_t> Reduce(const std::vector<uint16_t>& full, uint32_t w, uint32_t h, uint32_t s,
                             bool complementary, uint32_t* ow, uint32_t* oh) {
  std::vector<uint32_t> rows;
  if (!complementary) {
    *oh = (((h - 12) / s) & ~1u) + 12;
    // The count was made even so that row pairs stay whole: height 40 at s = 4 gives 28 / 4 = 7,
    // cut to 6, plus 12 = 18 rows.
    uint32_t out = 0;
    for (uint32_t r = 0; out < *oh; ++r) {
      // Jumps start on even rows, so kept rows stay in pairs and the mosaic pattern does not
      // shift. Height 40 at s = 4 keeps rows 0 to 5, then 12, 13, 20, 21, 28, 29, then 30 to 35;
      // the last four rows are dropped.
      if (r % 2 == 0 && r != 0 && out >= 6 && *oh - out > 6) r += 2 * s - 2;
      rows.push_back(r);
      ++out;
    }
  } else {
    *oh = (h - 4) / s + 4;
    // Height 30 at s = 4 keeps 26 / 4 + 4 = 10 rows, 5 pairs out of 15. The pair index runs 0, 4,
    // 8, 12 and then min(16, 14) = 14, so the last rows are 28 and 29.
    const uint32_t pairs = (*oh + 1) / 2, available = h / 2;
    uint32_t a = 0;
    for (uint32_t k = 0; k < pairs; ++k) {
      // Every s-th pair while the pairs left still fit, then consecutive.
      if (k > 0) a = std::min(a + s, available - (pairs - k));
      rows.push_back(2 * a);
      // An odd row count ends on half a pair: height 31 at s = 2 keeps 17 rows, and the ninth pair
      // gives row 28 alone.
      if (rows.size() < *oh) rows.push_back(2 * a + 1);
    }
  }
  const uint32_t b = complementary ? 8 : 6;
  *ow = (((w - 2 * b) / s) & ~1u) + 2 * b;
  // Counted in output pairs, each fed by 2 * s input columns. Width 66 at s = 2 gives 54 / 2 = 27,
  // cut to 26, hence 13 pairs. They consume columns 6 to 57, the right border is read from 58 to
  // 63, and the last two columns go unused.
  const uint32_t middle = (*ow - 2 * b) / 2;
  std::vector<uint16_t> out;
  for (uint32_t r : rows) {
    const uint16_t* src = &full.at(static_cast<size_t>(r) * w);
    for (uint32_t x = 0; x < b; ++x) out.push_back(src[x]);
    uint32_t c = b;
    for (uint32_t j = 0; j < middle; ++j, c += 2 * s) {
      for (uint32_t e = 0; e < 2; ++e) {
        uint32_t sum = 0;
        // Averages s samples two columns apart, so neighbouring filter columns are not mixed. At s
        // = 2 and c = 6 the outputs are (src[6] + src[8]) / 2 and (src[7] + src[9]) / 2, rounded
        // down.
        for (uint32_t t = 0; t < s; ++t) sum += src[c + 2 * t + e];
        out.push_back(static_cast<uint16_t>(sum / s));
      }
    }
    for (uint32_t x = 0; x < b; ++x) out.push_back(src[c + x]);
  }
  return out;
}

struct Case {
  const char* name;
  RawFileSpec spec;
};

// Shared by the full-size and the reduced-size test, so a new entry must be larger than the
// borders that the reduction keeps.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (uint32_t longest = 10; longest <= 16; longest += 3) {
    RawFileSpec s = Spec(RawLayout::kHuffman, 66, 40, longest);
    s.table = rawtest::RawTable::WithLongest(longest);
    s.stripBytes = 97;  // codes cut by strip (chunk) ends
    cases.push_back({"huffman", s});
  }
  RawFileSpec shortCurve = Spec(RawLayout::kHuffman, 40, 30, 4);
  shortCurve.curve = rawtest::TestCurve(500);
  shortCurve.bigEndian = true;
  shortCurve.recordWithoutHeader = true;
  cases.push_back({"huffman short curve, MM, 1178-byte record", shortCurve});
  for (uint32_t w : {41u, 40u}) cases.push_back({"packed", Spec(RawLayout::kPacked12, w, 30, w)});
  RawFileSpec packedStrips = Spec(RawLayout::kPacked12, 50, 33, 8);
  packedStrips.rowsPerStrip = 5;
  packedStrips.bigEndian = true;
  cases.push_back({"packed strips", packedStrips});
  // These widths leave remainders 0 and 4 to 9 when divided by 10; remainders 1 to 3 are covered
  // as refusals in the last test.
  for (uint32_t w : {40u, 34u, 35u, 36u, 37u, 38u, 39u}) {
    cases.push_back({"padded", Spec(RawLayout::kPadded12, w, 26, w)});
  }
  for (uint32_t bits : {12u, 16u}) {
    for (bool big : {false, true}) {
      RawFileSpec s = Spec(RawLayout::k16Bit, 44, 28, bits);
      s.bits = bits;
      s.samples = rawtest::TestSamples(44, 28, bits, bits);
      s.bigEndian = big;
      s.rowsPerStrip = 7;
      cases.push_back({"16-bit", s});
    }
  }
  cases.push_back({"two fields", Spec(RawLayout::kTwoField, 48, 30, 6)});
  RawFileSpec oddFields = Spec(RawLayout::kTwoField, 45, 31, 7);
  oddFields.rowsPerStrip = 4;
  cases.push_back({"two fields, odd height, strips", oddFields});
  return cases;
}

TEST(TiffRawBands, MosaicEqualsTheSamplesInOrderAndOnDemand) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name + std::string(" width ") + std::to_string(c.spec.width));
    MemFile m(rawtest::BuildRawFile(c.spec));
    Store st;
    CZrTiffReader reader(m.stream(), st.get());
    ASSERT_EQ(0, Code(reader.Open()));
    ASSERT_EQ(kZrFileRaw, reader.GetFileKind());
    const std::vector<uint16_t> expected = rawtest::ExpectedMosaic(c.spec);
    // One reader serves all decodes of a case, so a pass also fails if the one before left state
    // behind that changes the samples.
    for (long tile : {16L, 256L}) {
      Decoded d = Decode(&reader, 0, tile);
      ASSERT_EQ(0, d.code);
      EXPECT_EQ(c.spec.width, d.width);
      EXPECT_EQ(-1, bandtest::FirstDifference(expected, Samples16(d.bytes))) << tile;
      for (uint32_t seed : {1u, 2u}) {
        Decoded r = Decode(&reader, 0, tile, true, seed);
        ASSERT_EQ(0, r.code);
        EXPECT_EQ(-1, bandtest::FirstDifference(expected, Samples16(r.bytes))) << "on demand " << tile;
      }
    }
  }
}

TEST(TiffRawBands, ReducedSizesKeepTheRowsAndColumnsOfTheRule) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name + std::string(" width ") + std::to_string(c.spec.width));
    MemFile m(rawtest::BuildRawFile(c.spec));
    Store st;
    CZrTiffReader reader(m.stream(), st.get());
    const std::vector<uint16_t> full = rawtest::ExpectedMosaic(c.spec);
    const bool complementary = c.spec.layout == RawLayout::kTwoField;
    for (uint32_t s : {2u, 4u, 8u}) {
      uint32_t ow = 0, oh = 0;
      const std::vector<uint16_t> expected =
          Reduce(full, c.spec.width, c.spec.height, s, complementary, &ow, &oh);
      for (long tile : {16L, 256L}) {
        Decoded d = Decode(&reader, s, tile);
        ASSERT_EQ(0, d.code) << s;
        EXPECT_EQ(ow, d.width) << s;
        EXPECT_EQ(oh, d.height) << s;
        EXPECT_EQ(-1, bandtest::FirstDifference(expected, Samples16(d.bytes))) << "scale " << s << " tile " << tile;
      }
    }
  }
}

TEST(TiffRawBands, InOrderAndOnDemandBandsDoNotDisturbEachOther) {
  RawFileSpec spec = Spec(RawLayout::kHuffman, 60, 70, 11);
  spec.stripBytes = 150;
  MemFile m(rawtest::BuildRawFile(spec));
  Store st;
  CZrTiffReader reader(m.stream(), st.get());
  readertest::Manager mgr(16);
  readertest::ImagePtr img(mgr.NewImage());
  ASSERT_EQ(0, Code(reader.BeginDecode(img.get(), nullptr)));
  // Rounded up so that a partial last band counts. More than three bands are required because
  // index 3 is the first one asked for on demand below.
  const uint32_t bands = (70 + reader.GetBandRows() - 1) / reader.GetBandRows();
  ASSERT_GT(bands, 3u);
  // In order, with bands on demand from elsewhere in between.
  for (int guard = 0; !reader.IsDecodeDone() && guard < 100; ++guard) {
    ASSERT_EQ(0, Code(reader.DecodeBand()));
    ASSERT_EQ(0, Code(reader.DecodeBandAt(static_cast<int32_t>((guard * 5 + 3) % bands))));
  }
  long stride = 0;
  std::vector<uint8_t> px = bandtest::PackedPixels(img.get(), 120, 70);
  (void)stride;
  EXPECT_EQ(-1, bandtest::FirstDifference(rawtest::ExpectedMosaic(spec), Samples16(px)));
  // Valid indices run from 0 to bands - 1, so one past the end and -1 both give 1014.
  EXPECT_EQ(1014, Code(reader.DecodeBandAt(static_cast<int32_t>(bands))));
  EXPECT_EQ(1014, Code(reader.DecodeBandAt(-1)));
}

TEST(TiffRawBands, StripThumbnailAndSmallMosaicsAtReducedSizes) {
  RawFileSpec spec = Spec(RawLayout::kHuffman, 40, 30, 2);
  MemFile m(rawtest::BuildRawFile(spec));
  Store st;
  CZrTiffReader reader(m.stream(), st.get());
  readertest::Manager mgr;
  readertest::ImagePtr thumb(mgr.NewImage());
  ASSERT_EQ(0, Code(reader.DecodeEmbeddedImage(1, thumb.get())));
  EXPECT_EQ(rawtest::ThumbnailPixels(16, 12), bandtest::PackedPixels(thumb.get(), 48, 12));
  // Mosaics without room between their borders are refused above 1/1.
  for (auto wh : std::vector<std::pair<uint32_t, uint32_t>>{{12, 30}, {40, 12}}) {
    // Width 12 is exactly two borders of six columns and leaves no middle to reduce; height 12
    // does the same for rows. Both still decode at full size.
    RawFileSpec small = Spec(RawLayout::kPacked12, wh.first, wh.second);
    MemFile sm(rawtest::BuildRawFile(small));
    Store ss;
    CZrTiffReader r(sm.stream(), ss.get());
    EXPECT_EQ(0, Decode(&r, 0).code);
    EXPECT_EQ(1013, Decode(&r, 2).code);
  }
  // Padded rows of widths 10k + 1 to 10k + 3 cannot hold their samples.
  for (uint32_t w : {31u, 32u, 33u}) {
    MemFile pm(rawtest::BuildRawFile(Spec(RawLayout::kPadded12, w, 14)));
    Store ps;
    CZrTiffReader r(pm.stream(), ps.get());
    EXPECT_EQ(1072, Decode(&r, 0).code) << w;
  }
}

}  // namespace
