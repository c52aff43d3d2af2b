// Colour-space codes of framework images. A code is built from its fields:
// bits per component in the top byte, twice the channel count in the next,
// then the layout byte (0x00 one channel, 0x01 indexed or packed, 0x02
// interleaved colour, 0x04 a sensor mosaic: bit 10 of the code is the mosaic
// bit) and the model byte (grey 1; colour: 1 RGB, 2 CMYK, 3 LCh, 4 Lab,
// 5 YCbCr, 6 BGR; mosaic: 1 and 2 the camera bodies', 3 the compact cameras').
#pragma once
#include <cstdint>

namespace plavex {

constexpr uint32_t ColorSpaceCode(uint32_t bits, uint32_t channels, uint32_t layout, uint32_t model) {
  return (bits << 24) | ((channels * 2u) << 16) | (layout << 8) | model;
}

enum : uint32_t {
  kLayoutPlain = 0x00,   // one channel
  kLayoutIndexed = 0x01, // palette indices or packed pixels
  kLayoutColor = 0x02,   // interleaved colour channels
  kLayoutMosaic = 0x04,  // one channel holding a colour filter array
};

// Mosaic bit (bit 10 of the code): the image is raw sensor data.
constexpr uint32_t kColorSpaceMosaicBit = kLayoutMosaic << 8;
// Bit 28 of the code, the 16 of a 16-bit code's bits field: it alone tells the
// 16-bit codes from their 8-bit siblings.
constexpr uint32_t kColorSpace16BitBit = 16u << 24;

enum : uint32_t {
  kCsGrey8 = ColorSpaceCode(8, 1, kLayoutPlain, 1),            // 0x08020001
  kCsGrey16 = ColorSpaceCode(16, 1, kLayoutPlain, 1),          // 0x10020001
  kCsRgb8 = ColorSpaceCode(8, 3, kLayoutColor, 1),             // 0x08060201
  kCsRgb16 = ColorSpaceCode(16, 3, kLayoutColor, 1),           // 0x10060201
  kCsBgr8 = ColorSpaceCode(8, 3, kLayoutColor, 6),             // 0x08060206
  kCsLch8 = ColorSpaceCode(8, 3, kLayoutColor, 3),             // 0x08060203
  kCsLch16 = ColorSpaceCode(16, 3, kLayoutColor, 3),           // 0x10060203
  kCsLab8 = ColorSpaceCode(8, 3, kLayoutColor, 4),             // 0x08060204
  kCsLab16 = ColorSpaceCode(16, 3, kLayoutColor, 4),           // 0x10060204
  kCsYcc16 = ColorSpaceCode(16, 3, kLayoutColor, 5),           // 0x10060205
  kCsCmyk8 = ColorSpaceCode(8, 4, kLayoutColor, 2),            // 0x08080202
  kCsCmyk16 = ColorSpaceCode(16, 4, kLayoutColor, 2),          // 0x10080202
  // Palette and packed pixels.
  kCsIndexed8 = ColorSpaceCode(8, 1, kLayoutIndexed, 0),       // 0x08020100
  kCsPacked1 = ColorSpaceCode(1, 1, kLayoutIndexed, 0),        // 0x01020100
  kCsPacked2 = ColorSpaceCode(2, 1, kLayoutIndexed, 0),        // 0x02020100
  kCsPacked4 = ColorSpaceCode(4, 1, kLayoutIndexed, 0),        // 0x04020100
  kCsBilevel = ColorSpaceCode(1, 1, kLayoutPlain, 1),          // 0x01020001
  // Sensor mosaics, 16 bits per sample: the camera bodies' two kinds and the
  // compact cameras' complementary mosaic.
  kCsBodyMosaic1 = ColorSpaceCode(16, 1, kLayoutMosaic, 1),    // 0x10020401
  kCsBodyMosaic2 = ColorSpaceCode(16, 1, kLayoutMosaic, 2),    // 0x10020402
  kCsCompactMosaic = ColorSpaceCode(16, 1, kLayoutMosaic, 3),  // 0x10020403
};

static_assert(kCsRgb8 == 0x08060201u && kCsLab16 == 0x10060204u && kCsCmyk8 == 0x08080202u &&
                  kCsCmyk16 == 0x10080202u && kCsIndexed8 == 0x08020100u && kCsYcc16 == 0x10060205u &&
                  kCsCompactMosaic == 0x10020403u,
              "colour-space codes");

// Fields of a code.
constexpr uint32_t ColorSpaceBits(uint32_t code) { return code >> 24; }
constexpr uint32_t ColorSpaceChannels(uint32_t code) { return ((code >> 16) & 0xFFu) / 2u; }
// Layout and model of a code, its low 17 bits (bit 16, the low bit of twice the
// channel count, is always clear): grey, RGB and CMYK at any depth.
constexpr uint32_t ColorSpaceKind(uint32_t code) { return code & 0x1FFFFu; }
enum : uint32_t {
  kKindGrey = (kLayoutPlain << 8) | 1,
  kKindRgb = (kLayoutColor << 8) | 1,
  kKindCmyk = (kLayoutColor << 8) | 2,
};
constexpr bool IsMosaic(uint32_t code) { return (code & kColorSpaceMosaicBit) != 0; }
// The camera bodies' mosaic kinds (developed through the De-Bayer filters).
constexpr bool IsBodyMosaic(uint32_t code) { return code == kCsBodyMosaic1 || code == kCsBodyMosaic2; }

}  // namespace plavex
