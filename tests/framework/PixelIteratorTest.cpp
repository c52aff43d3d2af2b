// Pixel iterators over every colour-space layout, packed pixels included.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/CPlavexFilterBase.h"
#include "plavex/PlavexColorSpace.h"

typedef CPlavexFilterBase::CPixelPtr PixelPtr;
typedef CPlavexFilterBase::CPixelBitPtr PixelBitPtr;

namespace {

struct Layout {
  const char* name;
  long colorSpace;
  // Bits per pixel. Values below 8 mark packed layouts, whose pixels share a byte and need a bit
  // offset.
  long bits;
};

const Layout kLayouts[] = {
    {"grey 8", plavex::kCsGrey8, 8},
    {"grey 16", plavex::kCsGrey16, 16},
    {"RGB 8", plavex::kCsRgb8, 24},
    {"RGB 16", plavex::kCsRgb16, 48},
    {"BGR 8", plavex::kCsBgr8, 24},
    {"CMYK 8", plavex::kCsCmyk8, 32},
    {"LCh 8", plavex::kCsLch8, 24},
    {"LCh 16", plavex::kCsLch16, 48},
    {"Lab 8", plavex::kCsLab8, 24},
    {"Lab 16", plavex::kCsLab16, 48},
    {"YCbCr 16", plavex::kCsYcc16, 48},
    {"mosaic 16", plavex::kCsBodyMosaic1, 16},
    {"mosaic 16b", plavex::kCsBodyMosaic2, 16},
    {"indexed 8", plavex::kCsIndexed8, 8},
    {"packed 1", plavex::kCsBilevel, 1},
    {"packed 1 idx", plavex::kCsPacked1, 1},
    {"packed 2", plavex::kCsPacked2, 2},
    {"packed 4", plavex::kCsPacked4, 4},
};

// Value of the packed pixel at index x of a row, most significant bits first.
unsigned RefGet(const std::vector<uint8_t>& row, long bitBase, long x, long bits) {
  // b is the pixel's bit index in the row. Since 1, 2 and 4 divide 8, a pixel never crosses a
  // byte. In a row starting with 0x9C, the 2-bit pixel 2 has b = 4, so the shift is 2 and 0x27 & 3
  // gives 3.
  long b = bitBase + x * bits;
  return (row[b / 8] >> (8 - bits - b % 8)) & ((1u << bits) - 1u);
}

}  // namespace

TEST(PixelPtrTest, MovesAndCopiesByPixelSizeForEveryWholeByteLayout) {
  for (const Layout& l : kLayouts) {
    // CPixelPtr moves by whole bytes and has no bit offset, so packed layouts are left to the bit
    // iterator's tests.
    if (l.bits < 8) continue;
    SCOPED_TRACE(l.name);
    const long bytes = l.bits / 8, rowBytes = 64;
    std::vector<uint8_t> buf(rowBytes * 8);
    // The bytes are distinct over any 256 in a row, so a copy from a slightly wrong place is
    // noticed.
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(i * 7 + 1);
    PixelPtr p(buf.data(), l.colorSpace, rowBytes);
    EXPECT_EQ(p.GetBytesPerPixel(), bytes);
    PixelPtr q(p);
    q.MoveX(5);
    EXPECT_EQ(q.GetPtr() - p.GetPtr(), 5 * bytes);
    q = p;
    q.Move(2, 3);
    EXPECT_EQ(q.GetPtr() - p.GetPtr(), 2 * bytes + 3 * rowBytes);
    // From (2, 3) the steps pass (2, 2), (1, 2), (2, 2), (2, 3) and (2, 0) to (0, 0). The chain
    // works only because each step returns the iterator itself, not a copy.
    q.DecY().DecX().IncX().IncY().MoveY(-3).MoveX(-2);
    EXPECT_TRUE(q == p);
    EXPECT_EQ(p.Offset(1, 1).GetPtr() - p.GetPtr(), bytes + rowBytes);
    EXPECT_TRUE(p.OffsetX(1) > p && p < p.OffsetY(1) && p <= p && p >= p && p != p.OffsetX(1));

    // One pixel exactly: the byte behind it stays.
    uint8_t out[16];
    std::memset(out, 0xEE, sizeof out);
    p.OffsetX(1).CopyPixelTo(out);
    EXPECT_EQ(0, std::memcmp(out, buf.data() + bytes, bytes));
    EXPECT_EQ(out[bytes], 0xEE);
    uint8_t in[16];
    std::memset(in, 0x5A, sizeof in);
    // Row 4 is the target because rows 0 and 1 must keep their pattern for the run checks below.
    PixelPtr t = p.OffsetY(4);
    uint8_t after = t.GetPtr()[bytes];
    t.CopyPixelFrom(in);
    EXPECT_EQ(t.GetPtr()[0], 0x5A);
    EXPECT_EQ(t.GetPtr()[bytes - 1], 0x5A);
    EXPECT_EQ(t.GetPtr()[bytes], after);

    // Runs.
    std::vector<uint8_t> run(8 * bytes + 1, 0xEE);
    p.CopyPixelsTo(run.data(), 8);
    EXPECT_EQ(0, std::memcmp(run.data(), buf.data(), 8 * bytes));
    EXPECT_EQ(run[8 * bytes], 0xEE);
    // A row stride of 0 will do for a single run, which never moves in y.
    PixelPtr dst(run.data(), l.colorSpace, 0);
    // Row 1 differs from row 0, so the bytes left by the copy before cannot hide a copy that did
    // nothing.
    dst.CopyPixelsFrom(p.OffsetY(1), 3);
    EXPECT_EQ(0, std::memcmp(run.data(), buf.data() + rowBytes, 3 * bytes));
    // A count of zero or less copies nothing.
    p.CopyPixelsTo(dst, 0);
    p.CopyPixelsTo(dst, -4);
    EXPECT_EQ(0, std::memcmp(run.data(), buf.data() + rowBytes, 3 * bytes));
  }
}

TEST(PixelPtrTest, IteratorCopiesUseTheCopyingSidesSize) {
  uint8_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t b[8] = {0};
  PixelPtr grey16(b, plavex::kCsGrey16, 16);
  PixelPtr rgb16(a, plavex::kCsRgb16, 16);
  // The size comes from the side that is read, so the target needs room for that pixel even if its
  // own layout is smaller. Here b has 8 bytes behind a 2-byte layout.
  grey16.CopyPixelFrom(rgb16);  // the other side's 6 bytes
  EXPECT_EQ(0, std::memcmp(a, b, 6));
  EXPECT_EQ(b[6], 0);
  uint8_t c[8] = {0};
  PixelPtr grey16c(c, plavex::kCsGrey16, 16);
  grey16c.CopyPixelTo(rgb16);  // this side's 2 bytes
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[2], 3);
}

TEST(PixelBitPtrTest, PackedMovesFollowTheBitOffset) {
  uint8_t buf[8] = {0};
  PixelBitPtr one(buf, 0, plavex::kCsBilevel, 4);
  one.MoveX(7);
  EXPECT_EQ(one.GetBitOffset(), 7);
  // The shift is 8 - bits - offset, the distance of the pixel's lowest bit from the bottom of the
  // byte: 8 - 1 - 7 = 0 here and 7 at offset 0.
  EXPECT_EQ(one.GetShift(), 0);
  one.IncX();
  EXPECT_EQ(one.GetPtr(), buf + 1);
  EXPECT_EQ(one.GetBitOffset(), 0);
  EXPECT_EQ(one.GetShift(), 7);
  one.DecX();
  EXPECT_EQ(one.GetPtr(), buf);
  EXPECT_EQ(one.GetBitOffset(), 7);
  EXPECT_EQ(one.GetShift(), 0);

  PixelBitPtr four(buf + 2, 0, plavex::kCsPacked4, 4);
  // Negative moves have to round towards the lower byte to keep the offset within 0 to 7. One
  // pixel back is -4 bits, which is the byte before at offset 4. Three more give 4 - 12 = -8, one
  // further byte back at offset 0.
  four.MoveX(-1);
  EXPECT_EQ(four.GetPtr(), buf + 1);
  EXPECT_EQ(four.GetBitOffset(), 4);
  four.MoveX(-3);
  EXPECT_EQ(four.GetPtr(), buf);
  EXPECT_EQ(four.GetBitOffset(), 0);
  // Three pixels are 12 bits, one byte and offset 4, and the row adds its stride of 4 bytes.
  four.Move(3, 1);
  EXPECT_EQ(four.GetPtr(), buf + 1 + 4);
  EXPECT_EQ(four.GetBitOffset(), 4);

  PixelBitPtr two(buf, 0, plavex::kCsPacked2, 4);
  EXPECT_EQ(two.GetMask(), 3);
  // Pixels 0 and 1 share a byte, so the order has to take the bit offset into account. Four 2-bit
  // pixels fill the byte, which makes OffsetX(4) equal to an iterator built on the next one.
  EXPECT_TRUE(two < two.OffsetX(1));
  EXPECT_TRUE(two.OffsetX(1) < two.OffsetX(4));
  EXPECT_TRUE(two.OffsetX(3) != two.OffsetX(4));
  EXPECT_TRUE(two.OffsetX(4) == PixelBitPtr(buf + 1, 0, plavex::kCsPacked2, 4));

  // Whole-byte pixels move by bytes and have no packed value.
  uint8_t rgb[12] = {9, 9, 9};
  PixelBitPtr whole(rgb, 0, plavex::kCsRgb8, 12);
  EXPECT_EQ(whole.GetMask(), 0);
  EXPECT_EQ(whole.GetPixel(), 0);
  whole.IncX();
  EXPECT_EQ(whole.GetPtr(), rgb + 3);
  whole.MoveX(-1).Move(2, 0);
  EXPECT_EQ(whole.GetPtr(), rgb + 6);
}

TEST(PixelBitPtrTest, GetAndSetPixelOnPackedLayouts) {
  uint8_t byte = 0x9C;  // 0b10_01_11_00
  PixelBitPtr p(&byte, 0, plavex::kCsPacked2, 1);
  const uint8_t want[] = {2, 1, 3, 0};
  for (int i = 0; i < 4; ++i, p.IncX()) EXPECT_EQ(p.GetPixel(), want[i]) << i;

  for (long bits : {1L, 2L, 4L}) {
    // The pixel width goes into the colour space's top byte, from which the iterator takes it.
    long cs = bits << 24 | 0x020100;
    uint8_t row[3] = {0xA5, 0x5A, 0xFF};
    PixelBitPtr q(row, 0, cs, 3);
    q.MoveX(8 / bits + 1);  // second pixel of the second byte
    q.SetPixel(0);
    // With 2 bits the mask is 3 << 4 = 0x30, so 0x5A becomes 0x4A when the pixel is cleared and
    // 0x7A when it is filled. Neighbouring pixels and bytes must not change.
    uint8_t mask = static_cast<uint8_t>(((1u << bits) - 1u) << (8 - 2 * bits));
    EXPECT_EQ(row[0], 0xA5);
    EXPECT_EQ(row[1], static_cast<uint8_t>(0x5A & ~mask));
    EXPECT_EQ(row[2], 0xFF);
    q.SetPixel(0xFF);  // only the pixel's bits
    EXPECT_EQ(row[1], static_cast<uint8_t>(0x5A | mask));
    uint8_t v = 0;
    // A single pixel travels in the low bits of the byte, unlike a run, which is packed from the
    // top bit.
    q.CopyPixelTo(&v);
    EXPECT_EQ(v, (1u << bits) - 1u);
    v = 0;
    q.CopyPixelFrom(&v);
    EXPECT_EQ(q.GetPixel(), 0);
    // Goes back to the first pixel of the same byte, hence the largest shift for this width.
    q.SetBit(0);
    EXPECT_EQ(q.GetShift(), 8 - bits);
  }
}

TEST(PixelBitPtrTest, SinglePixelCopiesBetweenIterators) {
  uint8_t a = 0xF0, b = 0x00;
  PixelBitPtr src(&a, 0, plavex::kCsPacked4, 1), dst(&b, 0, plavex::kCsPacked4, 1);
  dst.IncX();
  src.CopyPixelTo(dst);
  EXPECT_EQ(b, 0x0F);
  PixelBitPtr oneBit(&b, 0, plavex::kCsBilevel, 1);
  // The single bit lands at the top of b, and 0x80 joins the 0x0F already there.
  oneBit.CopyPixelFrom(src);  // 15 masked by both masks: one bit set
  EXPECT_EQ(b, 0x8F);

  uint8_t w1[6] = {1, 2, 3, 4, 5, 6}, w2[6] = {0};
  PixelBitPtr rgb16(w1, 0, plavex::kCsRgb16, 6), grey16(w2, 0, plavex::kCsGrey16, 6);
  // Whole-byte pixels keep the rule that the source's size decides: all 6 bytes are copied into
  // the 2-byte layout.
  grey16.CopyPixelFrom(rgb16);
  EXPECT_EQ(0, std::memcmp(w1, w2, 6));
}

// Runs of packed pixels from any source bit offset to any target bit offset
// change exactly the run's bits.
TEST(PixelBitPtrTest, PackedRunCopiesMoveExactlyTheRunsBits) {
  for (long bits : {1L, 2L, 4L, 8L, 16L}) {
    long cs = bits >= 8 ? (bits << 24 | 0x020001) : (bits << 24 | 0x020100);
    // The number of places in a byte where a pixel can start. Whole-byte layouts have just one, so
    // their offset loops run once.
    long per = bits < 8 ? 8 / bits : 1;
    for (long from = 0; from < per; ++from) {
      for (long to = 0; to < per; ++to) {
        // The counts cover an empty run, runs that can stay within one byte and runs that span
        // several. The longest, 33 pixels of 16 bits, takes 66 of the 96 bytes.
        for (long n : {0L, 1L, 3L, 7L, 20L, 33L}) {
          std::vector<uint8_t> src(96), dst(96), ref;
          for (size_t i = 0; i < src.size(); ++i) {
            src[i] = static_cast<uint8_t>(i * 37 + 11);
            // A varied background shows any bit changed outside the run, which a target of zeros
            // could hide.
            dst[i] = static_cast<uint8_t>(0xC3 ^ (i * 5));
          }
          ref = dst;
          PixelBitPtr s(src.data(), 0, cs, 96), d(dst.data(), 0, cs, 96);
          s.MoveX(from);
          d.MoveX(to);
          // Reference: pixel by pixel.
          if (bits < 8) {
            for (long i = 0; i < n; ++i) {
              unsigned v = RefGet(src, 0, from + i, bits);
              long bpos = (to + i) * bits;
              // For 2-bit pixels with to = 3 and i = 0 the bit position is 6 and the shift 0. The
              // next pixel starts at bit 8, in the following byte with shift 6.
              long shift = 8 - bits - bpos % 8;
              uint8_t mask = static_cast<uint8_t>(((1u << bits) - 1u) << shift);
              ref[bpos / 8] = static_cast<uint8_t>((ref[bpos / 8] & ~mask) | (v << shift));
            }
          } else {
            std::memcpy(ref.data() + to * (bits / 8), src.data() + from * (bits / 8), n * (bits / 8));
          }
          s.CopyPixelsTo(d, n);
          ASSERT_EQ(dst, ref) << "bits " << bits << " from " << from << " to " << to << " n " << n;
          // The other direction and the plain-buffer forms.
          std::vector<uint8_t> dst2 = ref;
          // A run copy leaves both iterators where they were, so repeating the same run from the
          // other side must leave the target as it is.
          d.CopyPixelsFrom(s, n);
          ASSERT_EQ(dst, dst2);
        }
      }
    }
  }
}

TEST(PixelBitPtrTest, TwentyOneBitPixelsFromOffsetThreeToOffsetFive) {
  uint8_t src[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t dst[4] = {0, 0, 0, 0};
  PixelBitPtr s(src, 0, plavex::kCsBilevel, 4), d(dst, 0, plavex::kCsBilevel, 4);
  s.MoveX(3);
  d.MoveX(5);
  // The target's first byte has room for 3 pixels, two full bytes take 16, and the last pixel goes
  // to the top bit of the fourth: 3 + 16 + 1 = 20. The offsets differ, so the bits must be shifted
  // and whole bytes cannot simply be copied.
  s.CopyPixelsTo(d, 20);
  // Bits 5 to 24 set: the first five bits and the trailing seven stay clear.
  EXPECT_EQ(dst[0], 0x07);
  EXPECT_EQ(dst[1], 0xFF);
  EXPECT_EQ(dst[2], 0xFF);
  EXPECT_EQ(dst[3], 0x80);
}

TEST(PixelBitPtrTest, PlainBufferRunsStartAtBitZero) {
  uint8_t row[2] = {0x3C, 0xF0};  // 2-bit pixels 0,3,3,0, 3,3,0,0
  PixelBitPtr p(row, 0, plavex::kCsPacked2, 2);
  p.MoveX(1);
  // The low bits of the second byte are set beforehand. The run's 10 bits may replace only its top
  // two, so 0x0F becomes 0xCF.
  uint8_t out[2] = {0x00, 0x0F};
  p.CopyPixelsTo(out, 5);  // 3,3,0,3,3 -> 0b11110011 11......
  EXPECT_EQ(out[0], 0xF3);
  EXPECT_EQ(out[1], 0xCF);
  uint8_t in[1] = {0x40};  // pixel 1
  // The value is read from the top of the buffer byte but written at the iterator's position,
  // pixel 1. The row's 0, 3, 3, 0 becomes 0, 1, 3, 0, which is 0x1C.
  p.CopyPixelsFrom(in, 1);
  EXPECT_EQ(row[0], 0x1C);
}
