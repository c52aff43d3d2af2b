/*
 * Gives the colour-engine tests two routes over the same device pixels: one conversion through the
 * engine's C interface, and a conversion to Lab through LittleCMS. A test typically feeds
 * generated samples to the engine, turns the result into Lab through the reference profile, and
 * measures the distance from the expected colour. Nothing is shared between calls, as engines,
 * transforms and Lab profiles are made and released inside the function that uses them.
 */
#include "EngineTestSupport.h"

#include "support/icc/LcmsReference.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace enginetest {

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

int Convert(const std::string& src, const std::string& dst, long inBits, long outBits,
            long intent, const void* in, void* out, long pixels) {
  CZrcmEngine* e = nullptr;
  int r = ZrcmCreate(&e);
  if (r) return r;
  ZrcmSetSourceProfile(e, src.c_str());
  ZrcmSetDestinationProfile(e, dst.c_str());
  ZrcmSetInputBits(e, inBits);
  ZrcmSetOutputBits(e, outBits);
  ZrcmSetRenderingIntent(e, intent);
  ZrcmSetProofFlag(e, 0);
  // The whole buffer goes through as a single row of `pixels` pixels, with 0 for both row strides.
  r = ZrcmProcess(e, pixels, 1, in, out, 0, 0);
  ZrcmDestroy(e);
  return r;
}

cmsHPROFILE OpenReference(const std::vector<uint8_t>& bytes) { return zrtest::OpenReferenceProfile(bytes); }

cmsUInt32Number LcmsFormat(cmsColorSpaceSignature space, int bits) {
  const bool b16 = bits > 8;
  switch (space) {
    case cmsSigGrayData: return b16 ? TYPE_GRAY_16 : TYPE_GRAY_8;
    case cmsSigCmykData: return b16 ? TYPE_CMYK_16 : TYPE_CMYK_8;
    // LittleCMS reads 16-bit Lab here in the older ICC encoding, where L = 100 is 0xFF00 and not
    // 0xFFFF.
    case cmsSigLabData: return b16 ? TYPE_LabV2_16 : TYPE_Lab_8;
    case cmsSigXYZData: return TYPE_XYZ_16;
    default: return b16 ? TYPE_RGB_16 : TYPE_RGB_8;
  }
}

std::vector<double> ToLab(cmsHPROFILE profile, const void* pixels, int bits, long count) {
  // A null white point makes LittleCMS use D50.
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM t = cmsCreateTransform(profile, LcmsFormat(cmsGetColorSpace(profile), bits), lab,
                                       TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  // Zero-filled first, so when no transform can be made the caller still gets 3 * count values,
  // all of them 0.
  std::vector<double> out(3 * count);
  if (t) cmsDoTransform(t, pixels, out.data(), static_cast<cmsUInt32Number>(count));
  if (t) cmsDeleteTransform(t);
  cmsCloseProfile(lab);
  return out;
}

double DeltaE76(const double* a, const double* b) {
  double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

std::vector<uint16_t> TestPixels(int channels, int bits) {
  const double maxv = bits > 8 ? 65535.0 : 255.0;
  std::vector<uint16_t> px;
  // Spreads i = 0..n-1 evenly over the sample range, both ends included: q(8, 17) is 127.5 rounded
  // to 128 at 8 bits. Samples of 8 bits also take one uint16_t each, so they need narrowing before
  // a call that reads bytes.
  auto q = [&](int i, int n) { return static_cast<uint16_t>(std::lround(i * maxv / (n - 1))); };
  if (channels == 3) {
    for (int r = 0; r < 17; ++r)
      for (int g = 0; g < 17; ++g)
        for (int b = 0; b < 17; ++b) {
          px.push_back(q(r, 17));
          px.push_back(q(g, 17));
          px.push_back(q(b, 17));
        }
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) px.push_back(q(i, 256));
  } else if (channels == 4) {
    for (int c = 0; c < 9; ++c)
      for (int m = 0; m < 9; ++m)
        for (int y = 0; y < 9; ++y)
          for (int k = 0; k < 9; ++k) {
            px.push_back(q(c, 9));
            px.push_back(q(m, 9));
            px.push_back(q(y, 9));
            px.push_back(q(k, 9));
          }
    for (int i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c) px.push_back(0);
      px.push_back(q(i, 256));
    }
  } else {
    for (int i = 0; i < 256; ++i) px.push_back(q(i, 256));
  }
  return px;
}

}  // namespace enginetest
