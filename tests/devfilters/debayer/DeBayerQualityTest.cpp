// The full-resolution filters against a plain bilinear demosaic of the same
// encoded mosaic, on a slanted step edge and a gentle gradient: a check
// that the passes are built right (the filters are fixed bit for bit, so the
// figures are measured, not tuned). Truth is the square-root encoding of
// every true sample, shifted down to 16 bits.
#include <cmath>
#include <iostream>

#include "DeBayerTestSupport.h"

using debayertest::Kind;
using mosaicfix::Cfa;
using mosaicfix::Rgb;

namespace {

const long kSize = 512;
// Interior of the output judged: away from the mosaic's border.
const long kInset = 10;

Rgb EdgePicture() {
  Rgb p;
  p.width = p.height = kSize;
  p.samples.resize(static_cast<size_t>(kSize * kSize * 3));
  const double slope = std::tan(5.0 * 3.14159265358979323846 / 180.0);
  for (long y = 0; y < kSize; ++y)
    for (long x = 0; x < kSize; ++x) {
      const uint16_t v = (x - kSize / 2) - slope * (y - kSize / 2) > 0 ? 3600 : 600;
      for (int c = 0; c < 3; ++c) p.At(x, y, c) = v;
    }
  return p;
}

Rgb GradientPicture() {
  Rgb p;
  p.width = p.height = kSize;
  p.samples.resize(static_cast<size_t>(kSize * kSize * 3));
  for (long y = 0; y < kSize; ++y)
    for (long x = 0; x < kSize; ++x) {
      p.At(x, y, 0) = static_cast<uint16_t>(60 + x + 2 * y);
      p.At(x, y, 1) = static_cast<uint16_t>(80 + 2 * x + y);
      p.At(x, y, 2) = static_cast<uint16_t>(40 + x + y);
    }
  return p;
}

struct Figures {
  double highQuality, standard, bilinear;
};

// PSNR of both full filters and of the bilinear demosaic against the truth,
// over the same pixels (output pixel (x, y) shows source (x + 6, y + 6)).
Figures Measure(const Rgb& picture, Cfa cfa) {
  const uint32_t* curve = CDeBayerBase::GetSquareRootCurve();
  const mosaicfix::Plane plane = mosaicfix::Sample(picture, cfa);
  Rgb truth = picture;
  for (uint16_t& v : truth.samples) v = static_cast<uint16_t>(curve[v] >> 2);
  std::vector<int32_t> encoded(plane.samples.size());
  for (size_t i = 0; i < encoded.size(); ++i) encoded[i] = static_cast<int32_t>(curve[plane.samples[i]]);
  const Rgb bilinear = mosaicfix::Bilinear(encoded, kSize, kSize, cfa);

  const long x0 = kInset + 6, x1 = kSize - 6 - kInset;
  double results[2] = {0, 0};
  const Kind kinds[2] = {Kind::kHighQuality, Kind::kStandard};
  for (int k = 0; k < 2; ++k) {
    debayertest::Workspace w(256);
    IPlavexImage* source = w.Mosaic(plane);
    debayertest::Config config;
    config.kind = kinds[k];
    config.cfa = cfa;
    debayertest::Connected c(w.manager, source, config);
    const Rgb out = mosaicfix::ReadRgb(c.Output());
    EXPECT_EQ(out.width, kSize - 12);
    if (out.width != kSize - 12) return Figures{0, 0, 0};
    // Shift the output onto source coordinates.
    Rgb placed = truth;
    for (long y = 0; y < out.height; ++y)
      for (long x = 0; x < out.width; ++x)
        for (int ch = 0; ch < 3; ++ch) placed.At(x + 6, y + 6, ch) = out.At(x, y, ch);
    results[k] = mosaicfix::Psnr(truth, placed, x0, x0, x1, x1);
  }
  return Figures{results[0], results[1], mosaicfix::Psnr(truth, bilinear, x0, x0, x1, x1)};
}

void Print(const char* name, Cfa cfa, const Figures& f) {
  std::cout << "[ PSNR ] " << name << " " << mosaicfix::CfaName(cfa) << ": db1g " << f.highQuality << " dB, db1s "
            << f.standard << " dB, bilinear " << f.bilinear << " dB\n";
}

class DeBayerQualityTest : public testing::TestWithParam<Cfa> {};

TEST_P(DeBayerQualityTest, SlantedEdgeBeatsBilinear) {
  const Figures f = Measure(EdgePicture(), GetParam());
  Print("edge", GetParam(), f);
  EXPECT_GT(f.highQuality, f.bilinear);
  EXPECT_GT(f.standard, f.bilinear);
}

// Every filter is within a rounding step of the truth here; the figures
// count rounding differences. 'db1g' stays well below bilinear: its
// luminance at green sites of class 0 takes only the left diagonal
// neighbours, which on a horizontal slope g lowers green sites by about
// 20 g / 256 encoded units (some 3 output steps here), and its final
// division by 256 truncates. It is still held to a few steps of the truth.
TEST_P(DeBayerQualityTest, GentleGradientKeepsUpWithBilinear) {
  const Figures f = Measure(GradientPicture(), GetParam());
  Print("gradient", GetParam(), f);
  EXPECT_GE(f.standard, f.bilinear - 0.5);
  EXPECT_GE(f.highQuality, 85.0);
}

INSTANTIATE_TEST_SUITE_P(Patterns, DeBayerQualityTest, testing::ValuesIn(mosaicfix::kAllCfas),
                         [](const testing::TestParamInfo<Cfa>& info) { return mosaicfix::CfaName(info.param); });

}  // namespace
