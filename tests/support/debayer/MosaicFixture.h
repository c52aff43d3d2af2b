// Sensor mosaics for the De-Bayer tests: the four 2 x 2 colour-filter
// arrangements as Exif CFAPattern values, mosaics sampled from RGB
// pictures, framework images holding a mosaic, and the references the
// demosaicked output is judged by (a plain bilinear demosaic and PSNR).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plavex/Plavex.h"

namespace mosaicfix {

enum class Cfa { kRggb, kGrbg, kGbrg, kBggr };
const Cfa kAllCfas[] = {Cfa::kRggb, Cfa::kGrbg, Cfa::kGbrg, Cfa::kBggr};
std::string CfaName(Cfa cfa);
// 00 02 00 02 and the four colour codes (0 red, 1 green, 2 blue).
std::vector<uint8_t> CfaPattern(Cfa cfa);
// The colour the arrangement puts at absolute position (x, y).
int CfaColour(Cfa cfa, long x, long y);

// Three-channel pictures of 16-bit samples, rows without padding.
struct Rgb {
  long width = 0, height = 0;
  std::vector<uint16_t> samples;  // width * height * 3
  uint16_t& At(long x, long y, int c) { return samples[static_cast<size_t>((y * width + x) * 3 + c)]; }
  uint16_t At(long x, long y, int c) const { return samples[static_cast<size_t>((y * width + x) * 3 + c)]; }
};
// One channel of 16-bit samples.
struct Plane {
  long width = 0, height = 0;
  std::vector<uint16_t> samples;
  uint16_t& At(long x, long y) { return samples[static_cast<size_t>(y * width + x)]; }
  uint16_t At(long x, long y) const { return samples[static_cast<size_t>(y * width + x)]; }
};

// Each position keeps the channel its filter colour passes.
Plane Sample(const Rgb& picture, Cfa cfa);
// A framework mosaic image (0x10020401) of the plane's samples; null on
// failure.
IPlavexImage* MakeMosaicImage(IPlavexManager* manager, const Plane& plane);
IPlavexImage* MakeMosaicImage(IPlavexManager* manager, long width, long height,
                              const std::function<uint16_t(long x, long y)>& sample);

// Plain bilinear demosaic of an encoded mosaic: a missing colour is the
// mean of its nearest samples (two or four), borders repeated by whole CFA
// periods.
Rgb Bilinear(const std::vector<int32_t>& encoded, long width, long height, Cfa cfa);

// PSNR in dB of b against a over the channels of the rectangle
// [x0, x1) x [y0, y1), the peak being 65535.
double Psnr(const Rgb& a, const Rgb& b, long x0, long y0, long x1, long y1);

// The 16-bit RGB pixels of a framework image (0x10060201).
Rgb ReadRgb(const IPlavexDataSource* source);

}  // namespace mosaicfix
