/*
 * Checks how a TIFF image record handles the memory it holds: a reset drops it, a move hands it
 * over and a copy duplicates it. The tests allocate strip tables with calloc and raw parameters
 * with new, then leave them to the record and free nothing themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "readers/base/CZrTiffImageRecord.h"
#include "readers/base/ZrRawDecodeParams.h"

namespace {

TEST(TiffRecord, DefaultsAfterReset) {
  CZrTiffImageRecord r;
  // Values other than the defaults, so that the checks after Reset cannot pass on untouched
  // fields.
  r.width = 5;
  r.compression = 7;
  r.stripOffsets = static_cast<uint32_t*>(std::calloc(2, 4));
  r.stripOffsetCount = 2;
  r.rawParams = new ZrRawDecodeParams();
  r.Reset();
  EXPECT_EQ(0u, r.width);
  EXPECT_EQ(1u, r.compression);
  // Zero is a real photometric value in TIFF (white is zero), so it cannot stand for unset.
  EXPECT_EQ(0xFFFFFFFFu, r.photometric);
  EXPECT_EQ(1u, r.samplesPerPixel);
  EXPECT_EQ(1, r.predictor);
  EXPECT_EQ(1, r.planarConfiguration);
  EXPECT_EQ(72.0, r.resolution);
  EXPECT_EQ(nullptr, r.stripOffsets);
  EXPECT_EQ(nullptr, r.rawParams);
}

TEST(TiffRecord, MoveLeavesTheSourceEmpty) {
  CZrTiffImageRecord a, b;
  a.width = 9;
  uint32_t* table = static_cast<uint32_t*>(std::calloc(3, 4));
  table[2] = 77;
  // True sets the strip offsets, false the byte counts.
  a.SetStripTable(true, table, 3);
  a.rawParams = new ZrRawDecodeParams();
  const uint16_t curve[2] = {1, 2};
  ASSERT_TRUE(a.rawParams->SetCurve(curve, 2));
  b.MoveFrom(&a);
  EXPECT_EQ(0u, a.width);
  EXPECT_EQ(nullptr, a.stripOffsets);
  EXPECT_EQ(nullptr, a.rawParams);
  a.Reset();  // does not touch what b owns now
  EXPECT_EQ(9u, b.width);
  EXPECT_EQ(77u, b.stripOffsets[2]);
  EXPECT_EQ(2u, b.rawParams->curveLength);
}

TEST(TiffRecord, CopyOwnsItsTables) {
  CZrTiffImageRecord a, c;
  // A record without tables copies successfully, and its pointers stay null.
  ASSERT_TRUE(c.CopyFrom(a));
  EXPECT_EQ(nullptr, c.stripOffsets);
  EXPECT_EQ(nullptr, c.rawParams);
  uint32_t* offsets = static_cast<uint32_t*>(std::calloc(2, 4));
  uint32_t* counts = static_cast<uint32_t*>(std::calloc(1, 4));
  offsets[1] = 5;
  counts[0] = 8;
  a.SetStripTable(true, offsets, 2);
  a.SetStripTable(false, counts, 1);
  a.rawParams = new ZrRawDecodeParams();
  const uint8_t spec[3] = {1, 2, 3};
  ASSERT_TRUE(a.rawParams->SetTableSpec(spec, 3));
  ASSERT_TRUE(c.CopyFrom(a));
  ASSERT_NE(a.stripOffsets, c.stripOffsets);
  EXPECT_EQ(5u, c.stripOffsets[1]);
  EXPECT_EQ(1u, c.GetUsableStripCount());  // the shorter table bounds the strips
  ASSERT_NE(nullptr, c.rawParams);
  EXPECT_NE(a.rawParams->tableSpec, c.rawParams->tableSpec);
  EXPECT_EQ(3, c.rawParams->tableSpec[2]);
  // Two offsets but one byte count leave one strip, of 8 bytes.
  EXPECT_EQ(8u, c.GetStripBytesTotal());
}

}  // namespace
