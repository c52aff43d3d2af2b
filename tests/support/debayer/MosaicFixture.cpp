/*
 * Turns RGB pictures into colour-filter mosaics and rebuilds colour from mosaics, to give
 * demosaicked images something to be judged against. Sample keeps one channel per position,
 * MakeMosaicImage puts such samples into a framework image, and ReadRgb brings 16-bit RGB pixels
 * back in the form Psnr compares. Sample and Bilinear both ask CfaColour which colour a position
 * holds, so they agree on the arrangement. Its codes 0, 1 and 2 serve directly as channel indices.
 */
#include "support/debayer/MosaicFixture.h"

#include <cmath>

#include "support/framework/PlavexTestImage.h"
#include "plavex/PlavexColorSpace.h"

namespace mosaicfix {

namespace {

// Colour codes of the 2 x 2 cell, row by row.
const uint8_t kCells[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};

// Steps of 2 keep the parity and with it the filter colour: at size 8, -1 becomes 1 and 8 becomes
// 6. The size must be at least 2, or the result can fall outside the range.
long Wrap(long v, long size) {
  while (v < 0) v += 2;
  while (v >= size) v -= 2;
  return v;
}

}  // namespace

std::string CfaName(Cfa cfa) {
  static const char* kNames[] = {"RGGB", "GRBG", "GBRG", "BGGR"};
  return kNames[static_cast<int>(cfa)];
}

std::vector<uint8_t> CfaPattern(Cfa cfa) {
  const uint8_t* c = kCells[static_cast<int>(cfa)];
  return {0, 2, 0, 2, c[0], c[1], c[2], c[3]};
}

// The parity also holds for positions outside the picture, so Bilinear may ask for x + 1 at the
// last column.
int CfaColour(Cfa cfa, long x, long y) { return kCells[static_cast<int>(cfa)][2 * (y & 1) + (x & 1)]; }

Plane Sample(const Rgb& picture, Cfa cfa) {
  Plane p;
  p.width = picture.width;
  p.height = picture.height;
  p.samples.resize(static_cast<size_t>(p.width * p.height));
  for (long y = 0; y < p.height; ++y)
    for (long x = 0; x < p.width; ++x) p.At(x, y) = picture.At(x, y, CfaColour(cfa, x, y));
  return p;
}

IPlavexImage* MakeMosaicImage(IPlavexManager* manager, long width, long height,
                              const std::function<uint16_t(long x, long y)>& sample) {
  return zrtest::MakeImage(manager, width, height, plavex::kCsBodyMosaic1, [&](long x, long y, uint8_t* px) {
    const uint16_t v = sample(x, y);
    // Samples are stored low byte first, the order in which ReadRgb puts its samples together.
    px[0] = static_cast<uint8_t>(v & 0xFF);
    px[1] = static_cast<uint8_t>(v >> 8);
  });
}

IPlavexImage* MakeMosaicImage(IPlavexManager* manager, const Plane& plane) {
  return MakeMosaicImage(manager, plane.width, plane.height, [&](long x, long y) { return plane.At(x, y); });
}

Rgb Bilinear(const std::vector<int32_t>& encoded, long width, long height, Cfa cfa) {
  Rgb out;
  out.width = width;
  out.height = height;
  out.samples.resize(static_cast<size_t>(width * height * 3));
  auto m = [&](long x, long y) { return encoded[static_cast<size_t>(Wrap(y, height) * width + Wrap(x, width))]; };
  for (long y = 0; y < height; ++y) {
    for (long x = 0; x < width; ++x) {
      const int own = CfaColour(cfa, x, y);
      int32_t v[3];
      v[own] = m(x, y);
      if (own == 1) {
        // Green site: the row neighbours carry one colour, the column
        // neighbours the other.
        const int rowColour = CfaColour(cfa, x + 1, y);
        v[rowColour] = (m(x - 1, y) + m(x + 1, y)) / 2;
        // Red is 0 and blue is 2, so 2 minus one of them gives the other.
        v[2 - rowColour] = (m(x, y - 1) + m(x, y + 1)) / 2;
      } else {
        v[1] = (m(x - 1, y) + m(x + 1, y) + m(x, y - 1) + m(x, y + 1)) / 4;
        v[2 - own] = (m(x - 1, y - 1) + m(x + 1, y - 1) + m(x - 1, y + 1) + m(x + 1, y + 1)) / 4;
      }
      // The encoded scale is four times that of the output: 262140 becomes 65535, and 1003 becomes
      // 250.
      for (int c = 0; c < 3; ++c) out.At(x, y, c) = static_cast<uint16_t>(v[c] >> 2);
    }
  }
  return out;
}

double Psnr(const Rgb& a, const Rgb& b, long x0, long y0, long x1, long y1) {
  double sum = 0.0;
  long n = 0;
  for (long y = y0; y < y1; ++y)
    for (long x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = static_cast<double>(a.At(x, y, c)) - b.At(x, y, c);
        sum += d * d;
        ++n;
      }
  // Equal pictures would divide by zero, so they get a huge finite value that passes any
  // threshold; an empty rectangle gets the same.
  if (n == 0 || sum == 0.0) return 1e9;
  return 10.0 * std::log10(65535.0 * 65535.0 / (sum / n));
}

Rgb ReadRgb(const IPlavexDataSource* source) {
  Rgb out;
  long rowBytes = 0, code = 0;
  if (zrtest::Failed(source->GetSize(&out.width, &out.height)) || zrtest::Failed(source->GetColorSpace(&code)) ||
      code != plavex::kCsRgb16)
    return Rgb();
  std::vector<uint8_t> rows = zrtest::ReadImage(source, &rowBytes);
  if (rows.empty()) return Rgb();
  out.samples.resize(static_cast<size_t>(out.width * out.height * 3));
  for (long y = 0; y < out.height; ++y)
    for (long x = 0; x < out.width * 3; ++x) {
      // Here x counts samples, not pixels, hence two bytes a step; rows are found through
      // rowBytes, which may exceed the pixel bytes.
      const uint8_t* p = rows.data() + y * rowBytes + 2 * x;
      out.samples[static_cast<size_t>(y * out.width * 3 + x)] = static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
  return out;
}

}  // namespace mosaicfix
