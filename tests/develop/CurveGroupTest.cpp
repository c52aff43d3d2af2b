/*
 * Records laid out by hand are compared with what the group and its channels write, and are read
 * back to check values, object identity and the returned byte count, which is 0 for a refused
 * record. A version 3 group record is a 33-byte header followed by its channel records. Several
 * tests patch bytes at fixed offsets, so a change to the header or to Channel must be carried over
 * to those offsets.
 */
#include <gtest/gtest.h>

#include "DevelopTestBytes.h"
#include "develop/CZrHueChannel.h"
#include "develop/CZrLutGroup.h"

namespace {
const ZrRGB kBlack = {0, 0, 0};
const char* kGroupId = "9d dc 7d 00 65 d4 11 d1 91 94 44 45 53 54 00 00";
const char* kChannelId = "9d dc 7d 03 65 d4 11 d1 91 94 44 45 53 54 00 00";
const char* kHueId = "9d dc 7d 02 65 d4 11 d1 91 94 44 45 53 54 00 00";

// A default curve channel record of version 3.
TestBytes Channel(uint32_t id, double brightness) {
  TestBytes c;
  // The point count lies at offset 99 (16 + 4 + 1 + 2 + 36 + 5 * 8), followed by the points (0, 0)
  // and (1, 1) and the brightness, 143 bytes in all.
  c.hex(kChannelId).u32(id).u8(0xFF).u16(3).zeros(36);
  c.f64(0).f64(1).f64(1).f64(0).f64(1).u32(2).f64(0).f64(0).f64(1).f64(1).f64(brightness);
  return c;
}

// A version 2 channel record (no output levels).
TestBytes ChannelV2(uint32_t id, double brightness) {
  TestBytes c;
  c.hex(kChannelId).u32(id).u8(0xFF).u16(2).zeros(36);
  c.f64(0).f64(1).f64(1).u32(2).f64(0).f64(0).f64(1).f64(1).f64(brightness);
  return c;
}
}  // namespace

TEST(CurveGroup, GoldenRecordWithAHueChannel) {
  CZrLutGroup g;
  g.SetGroupIndex(2);
  g.m_contrast1 = 0.5;
  CZrHueChannel* hue = new CZrHueChannel(&g, 5);
  hue->Points().push_back({0.25, -0.5, 0.125});
  hue->m_offset = 0.75;
  hue->m_range = 2;
  ASSERT_TRUE(g.AddChannel(hue));
  g.SetCurrentChannel(1);
  TestBytes hueBytes;
  hueBytes.hex(kHueId).u32(5).u8(0xFF).u16(2).u32(1).f64(0.25).f64(-0.5).f64(0.125).f64(0.75).u32(2);
  EXPECT_EQ(hueBytes.size(), 39u + 24);
  TestBytes gold;
  // After the id come the mark 0xFF, the version, a length, the group index, the channel count,
  // the current channel and the contrast.
  gold.hex(kGroupId).u8(0xFF).u8(0x03).u32(0).u8(2).u8(2).u8(1).f64(0.5);
  gold.raw(Channel(0, 0).b).raw(hueBytes.b);
  // The length at offset 18 counts from its own first byte to the end, so it can be filled in only
  // once the channels are appended: 239 - 18 = 221.
  gold.put32(18, (uint32_t)(gold.size() - 18));
  EXPECT_EQ(g.GetSize(), 33 + 143 + 63);
  EXPECT_EQ(WriteAll(g), gold.b);

  CZrLutGroup back;
  EXPECT_EQ(back.Read(gold.data(), (int32_t)gold.size()), (int32_t)gold.size());
  EXPECT_EQ(back.GetGroupIndex(), 2u);
  EXPECT_EQ(back.GetChannelCount(), 2);
  EXPECT_EQ(back.GetCurrentChannel(), 1);
  EXPECT_EQ(back.m_contrast1, 0.5);
  ASSERT_TRUE(back.GetChannel(1)->IsHueChannel());
  EXPECT_TRUE(static_cast<CZrHueChannel*>(back.GetChannel(1))->IsEqual(*hue));
  // A hue channel read with points has its first one selected; one read without points has -1.
  EXPECT_EQ(back.GetChannel(1)->GetCurrentPoint(), 0);
  EXPECT_EQ(WriteAll(back), gold.b);
}

TEST(CurveGroup, SameLayoutKeepsTheChannelObjects) {
  CZrLutGroup a;
  a.CreateChannel(1, kBlack, kBlack, kBlack)->AddPoint(0.5, 0.8);
  std::vector<uint8_t> rec = WriteAll(a);

  CZrLutGroup b;
  // Both pointers are taken before the read, to show that matching channels are filled in place
  // and pointers held elsewhere stay valid.
  CZrLutChannelBase* master = b.GetChannel(0);
  CZrLutChannelBase* red = b.CreateChannel(1, kBlack, kBlack, kBlack);
  EXPECT_EQ(b.Read(rec.data(), (int32_t)rec.size()), (int32_t)rec.size());
  EXPECT_EQ(b.GetChannel(0), master);
  EXPECT_EQ(b.GetChannel(1), red);
  EXPECT_EQ(red->GetPointCount(), 3);

  CZrLutGroup c;  // one channel: another layout, replaced
  CZrLutChannelBase* only = c.GetChannel(0);
  EXPECT_EQ(c.Read(rec.data(), (int32_t)rec.size()), (int32_t)rec.size());
  EXPECT_EQ(c.GetChannelCount(), 2);
  EXPECT_NE(c.GetChannel(1), nullptr);
  (void)only;
}

TEST(CurveGroup, OlderVersions) {
  // Version 1: no mark, the count follows the id; only the master's brightness changed.
  TestBytes v1;
  // The byte after the id is 0xFF in later versions and the channel count here. The record holds
  // no group index, so the reader has to derive it from the channels.
  v1.hex(kGroupId).u8(1).u8(0).f64(0).raw(ChannelV2(0, 0.5).b);
  CZrLutGroup g;
  EXPECT_EQ(g.Read(v1.data(), (int32_t)v1.size()), (int32_t)v1.size());
  EXPECT_EQ(g.GetGroupIndex(), 2u);
  // Version 2 with brightness and a curve change keeps index 1.
  TestBytes v2;
  v2.hex(kGroupId).u8(0xFF).u16(2).u8(1).u8(0).f64(0);
  TestBytes ch;
  ch.hex(kChannelId).u32(0).u8(0xFF).u16(2).zeros(36);
  // The first point is (0, 0.1) instead of (0, 0), which is the curve change beside the brightness
  // of 0.5.
  ch.f64(0).f64(1).f64(1).u32(2).f64(0).f64(0.1).f64(1).f64(1).f64(0.5);
  v2.raw(ch.b);
  CZrLutGroup h;
  EXPECT_EQ(h.Read(v2.data(), (int32_t)v2.size()), (int32_t)v2.size());
  EXPECT_EQ(h.GetGroupIndex(), 1u);
  // An unknown mark is refused.
  TestBytes v9;
  v9.hex(kGroupId).u8(0xFF).u8(9).u32(0);
  EXPECT_EQ(h.Read(v9.data(), (int32_t)v9.size()), 0);
}

TEST(CurveGroup, CurrentChannelAndFailures) {
  TestBytes rec;
  // The current channel is stored as 0xFF, which is no index into two channels; it reads back as
  // 0.
  rec.hex(kGroupId).u8(0xFF).u8(0x03).u32(0).u8(1).u8(2).u8(0xFF).f64(0);
  rec.raw(Channel(0, 0).b).raw(Channel(1, 0).b);
  rec.put32(18, (uint32_t)(rec.size() - 18));
  CZrLutGroup g;
  EXPECT_EQ(g.Read(rec.data(), (int32_t)rec.size()), (int32_t)rec.size());
  EXPECT_EQ(g.GetCurrentChannel(), 0);

  // Cut inside the second channel: the whole read fails, the channels stay.
  CZrLutGroup k;
  CZrLutChannelBase* master = k.GetChannel(0);
  // The record has 319 bytes and the second channel starts at 176, so the master has been parsed
  // in full when the data run out at 309. Nothing may be put in place before the last channel is
  // read.
  EXPECT_EQ(k.Read(rec.data(), (int32_t)rec.size() - 10), 0);
  EXPECT_EQ(k.GetChannelCount(), 1);
  EXPECT_EQ(k.GetChannel(0), master);
  // An unknown channel id fails the read.
  TestBytes bad = rec;
  // Byte 3 of the first channel's id is the one in which curve and hue ids differ.
  bad.b[33 + 3] = 0x7F;
  EXPECT_EQ(k.Read(bad.data(), (int32_t)bad.size()), 0);
  // A count that lies about the channels' points fails the group.
  TestBytes lie = rec;
  // This is the first channel's point count. At 16 bytes a point, 0x10000000 points take 2^32
  // bytes, which wraps to 0 in 32 bits, so a size check done in 32 bits would let it pass.
  lie.put32(33 + 99, 0x10000000u);
  EXPECT_EQ(k.Read(lie.data(), (int32_t)lie.size()), 0);
  EXPECT_EQ(k.GetChannelCount(), 1);
  // Ends right after the id.
  EXPECT_EQ(k.Read(rec.data(), 16), 0);
}

TEST(HueChannel, FlagsResetAndRecordRange) {
  CZrHueChannel h(nullptr, 4);
  EXPECT_EQ(h.GetModifiedFlags(~0u), 0u);
  h.m_offset = 0.1;
  EXPECT_EQ(h.GetModifiedFlags(~0u), 0x80u);
  h.Points().push_back({0.5, 0.5, 0.2});
  // The offset contributes 0x80 and the point adds 0x03.
  EXPECT_EQ(h.GetModifiedFlags(~0u), 0x83u);
  h.m_range = 3;
  h.Reset(0, 0);
  EXPECT_EQ(h.GetPointCount(), 0);
  EXPECT_EQ(h.m_offset, 0.0);
  // Reset leaves the range alone, and the value 3 then serves the read below: a new channel starts
  // at 1, so a fallback to the default would show.
  EXPECT_EQ(h.m_range, 3);

  // A stored range outside 1..3 is not taken.
  TestBytes rec;
  rec.hex(kHueId).u32(4).u8(0xFF).u16(2).u32(0).f64(0.25).u32(0);
  // The bad range does not fail the read: all 39 bytes of a record without points are consumed and
  // the offset is taken.
  EXPECT_EQ(h.Read(rec.data(), (int32_t)rec.size()), 39);
  EXPECT_EQ(h.m_offset, 0.25);
  EXPECT_EQ(h.m_range, 3);
  EXPECT_EQ(h.GetCurrentPoint(), -1);
}

// A group record cut anywhere inside its channels is refused as a whole: the
// group keeps its channels, their objects and their values.
TEST(CurveGroup, CutInsideTheChannelsKeepsTheChannels) {
  CZrLutGroup source;
  source.SetGroupIndex(1);
  source.CreateChannel(1, {255, 0, 0}, kBlack, {255, 0, 0})->AddPoint(0.5, 0.25);
  source.CreateChannel(2, kBlack, kBlack, kBlack);
  const std::vector<uint8_t> gold = WriteAll(source);
  // Starts at 33, where the header ends. At 33 and 176 the data stop exactly between records, so
  // the cut shows only as a missing channel, not as a broken one.
  for (size_t n = 33; n < gold.size(); ++n) {
    SCOPED_TRACE(n);
    CZrLutGroup target;
    // A brightness unlike the source's makes even a partly applied master visible in the byte
    // comparison.
    static_cast<CZrLutChannel*>(target.GetChannel(0))->SetBrightness(0.5);
    const CZrLutChannelBase* master = target.GetChannel(0);
    std::vector<uint8_t> channelBefore = WriteAll(*target.GetChannel(0));
    EXPECT_EQ(target.Read(gold.data(), (int32_t)n), 0);
    EXPECT_EQ(target.GetChannelCount(), 1);
    EXPECT_EQ(target.GetChannel(0), master);
    EXPECT_EQ(WriteAll(*target.GetChannel(0)), channelBefore);
  }
  CZrLutGroup whole;
  EXPECT_EQ(whole.Read(gold.data(), (int32_t)gold.size()), (int32_t)gold.size());
  EXPECT_EQ(WriteAll(whole), gold);
}
