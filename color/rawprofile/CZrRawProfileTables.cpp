/*
 * Computes a camera profile's tone curve and its Lab colour table. Allocate must succeed first,
 * since the builders return without effect until then, and BuildToneCurve must run before either
 * grid builder, because RenderGrid looks up m_curve at every node. The two grid builders differ in
 * the camera levels they sample and in the step from tone levels to rendered RGB, which they pass
 * to RenderGrid as a lambda. StoreLab then turns each rendered colour into one value per plane.
 */
#include "color/rawprofile/CZrRawProfileTables.h"

#include <cmath>
#include <new>

#include "zrwin/zrabi.h"

using P = ZrRawProfileParams;

namespace {

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

const double* Primaries(uint32_t colourMode) {
  return colourMode == 0 || colourMode == 2 || colourMode == 4 ? zrraw::kPrimariesSrgb : zrraw::kPrimariesAdobe;
}

double Lab(double u) { return u > 0.008856 ? std::pow(u, 0.3333333333333333) : 7.787 * u + 0.13793103448275862; }

// A matrix that keeps grey, applied to a whole grey level, can land a few
// millionths below that level (products are rounded, and the data's rows sum
// to 1 only to their nine digits): such a value counts as the whole level, or
// truncation would drop one channel a tone step and tint the grey.
constexpr double kLevelTolerance = 1e-4;

// Camera RGB levels through the camera matrix, limited to 0..4095, and the
// tone curve, to 0..1.
void ToneLevels(const double* m, const uint16_t* curve, double r, double g, double b, double* t) {
  for (int i = 0; i < 3; ++i) {
    const double v = Clamp(m[3 * i] * r + m[3 * i + 1] * g + m[3 * i + 2] * b, 0.0, 4095.0);
    // The limit of 4095 plus the tolerance still truncates to 4095, the last entry; a grey level
    // of 2047.999997 reads entry 2048, not 2047.
    t[i] = curve[static_cast<uint32_t>(v + kLevelTolerance)] * 0.0002442002442002442;
  }
}

}  // namespace

bool CZrRawProfileTables::Allocate() {
  try {
    m_curve.resize(kCurveEntries);
    for (auto& p : m_planes) p.resize(kNodes);
  } catch (const std::bad_alloc&) {
    // Emptying everything after a partial failure keeps Allocated, which looks at the curve alone,
    // true only when the planes exist too.
    m_curve.clear();
    for (auto& p : m_planes) p.clear();
    return false;
  }
  return true;
}

double CZrRawProfileTables::Linear(double v) {
  return v <= 0.03928 ? v * 0.07739938080495357 : std::pow((v + 0.055) * 0.9478672985781991, 2.4);
}

uint16_t CZrRawProfileTables::LinearEntry(uint32_t k) {
  // Truncates, so k = 100 gives 7.74 and is stored as 7.
  return static_cast<uint16_t>(Linear(k / 4095.0) * 4095.0);
}

const zrraw::ToneCoefficients& CZrRawProfileTables::CurveSet(uint32_t format, uint32_t colourMode, uint32_t curve) {
  // The table index is unchecked here: curve must be 0 to 6, which BuildToneCurve ensures before
  // the call.
  if (format == 105) return zrraw::kTone105[curve];
  if (colourMode == 3) return zrraw::kTone206Mode3[curve];
  if (colourMode == 4) return zrraw::kTone206Mode4[curve];
  return zrraw::kTone206Other[curve];
}

void CZrRawProfileTables::BuildToneCurve(const ZrRawProfileParams& params, uint32_t format) {
  if (!Allocated()) return;
  const uint32_t curve = params.Get(P::kToneCurve);
  if (curve == 16) {
    const uint16_t* user = ZrWordToPtr<const uint16_t>(params.Get(P::kUserCurve));
    if (!user) return;
    // A 16-bit input curve has 65536 entries, of which each sixteenth is taken (the last read is
    // 65520); otherwise 4096 entries are read one by one. Output of 16 bits drops its low four
    // bits to become 12-bit.
    const uint32_t step = params.Get(P::kUserCurveInBits) == 16 ? 16 : 1;
    const uint32_t shift = params.Get(P::kUserCurveOutBits) == 16 ? 4 : 0;
    for (uint32_t e = 0; e < kCurveEntries; ++e) m_curve[e] = static_cast<uint16_t>(user[e * step] >> shift);
    return;
  }
  if (curve > 6) return;
  const zrraw::ToneCoefficients& c = CurveSet(format, params.Get(P::kColourMode), curve);
  // Black is fixed at 0, whatever constant term c0 the cubic has.
  m_curve[0] = 0;
  for (uint32_t e = 1; e < kCurveEntries; ++e) {
    // x is e / 1800, so it runs to 2.275 at the last entry. A cubic serves the shadows, then two
    // power segments; s2 must not exceed x1, or pow would get a negative base and return NaN.
    const double x = e * 0.0005555555555555556;
    double y;
    if (x < c.x0) {
      y = ((c.c3 * x + c.c2) * x + c.c1) * x + c.c0;
    } else if (x < c.x1) {
      y = c.g1 * std::pow(x, c.e1) + c.o1;
    } else {
      y = c.g2 * std::pow(x - c.s2, c.e2) + c.o2;
    }
    m_curve[e] = static_cast<uint16_t>(Clamp(y * 3520.0, 0.0, 4095.0));
  }
}

void CZrRawProfileTables::StoreLab(uint32_t node, double r, double g, double b, const double* s) {
  r = Linear(r);
  g = Linear(g);
  b = Linear(b);
  // X and Z are divided by the D50 white (0.9642 and 0.8249), Y being 1 there, so that white gives
  // equal fx, fy and fz and thus a = b = 0.
  const double x = (s[0] * r + s[1] * g + s[2] * b) * 1.0371292263015972;
  const double y = s[3] * r + s[4] * g + s[5] * b;
  const double z = (s[6] * r + s[7] * g + s[8] * b) * 1.212268153715602;
  const double fx = Lab(x), fy = Lab(y), fz = Lab(z);
  const double l = Clamp((116.0 * fy - 16.0) * 0.01, 0.0, 1.0);
  const double a = Clamp(500.0 * (fx - fy), -128.0, 127.0);
  const double bb = Clamp(200.0 * (fy - fz), -128.0, 127.0);
  // The version 2 encoding puts L = 100 at 65280 (0xFF00), not 65535. For a and b the factors come
  // to 256 per unit, so a = 0 is stored as 128 * 256 = 32768. Adding 0.5 rounds before the cast
  // truncates.
  m_planes[0][node] = static_cast<uint16_t>(l * 65280.0 + 0.5);
  m_planes[1][node] = static_cast<uint16_t>((a + 128.0) * 0.00392156862745098 * 65280.0 + 0.5);
  m_planes[2][node] = static_cast<uint16_t>((bb + 128.0) * 0.00392156862745098 * 65280.0 + 0.5);
}

template <typename Render>
void CZrRawProfileTables::RenderGrid(const double* m, const double* level, uint32_t colourMode, Render&& render) {
  const double* s = Primaries(colourMode);
  const uint16_t* curve = m_curve.data();
  uint32_t node = 0;
  for (uint32_t i = 0; i < kGridPoints; ++i)
    for (uint32_t j = 0; j < kGridPoints; ++j)
      for (uint32_t k = 0; k < kGridPoints; ++k, ++node) {
        double t[3], rgb[3];
        ToneLevels(m, curve, level[i], level[j], level[k], t);
        render(t, rgb);
        StoreLab(node, rgb[0], rgb[1], rgb[2], s);
      }
}

void CZrRawProfileTables::BuildGrid105(const double* m, const double* d, uint32_t colourMode) {
  if (!Allocated()) return;
  // P = C x d, C turning luminance and colour differences back into RGB.
  double p[9];
  for (int j = 0; j < 3; ++j) {
    p[j] = d[j] + 1.4021 * d[6 + j];
    p[3 + j] = d[j] - 0.3455 * d[3 + j] - 0.7146 * d[6 + j];
    p[6 + j] = d[j] + 1.7712 * d[3 + j];
  }
  double level[kGridPoints];
  for (uint32_t q = 0; q < kGridPoints; ++q) {
    // These levels keep their fraction up to the table lookup, unlike the whole levels of format
    // 206.
    const double v = Linear(q * 0.03225806451612903) * 4095.0;
    level[q] = v > 4095.0 ? 4095.0 : v;
  }
  RenderGrid(m, level, colourMode, [&p](const double* t, double* rgb) {
    for (int c = 0; c < 3; ++c) rgb[c] = Clamp(p[3 * c] * t[0] + p[3 * c + 1] * t[1] + p[3 * c + 2] * t[2], 0.0, 1.0);
  });
}

void CZrRawProfileTables::BuildGrid206(const double* m, const double* d, const zrraw::HueRow& hue,
                                       uint32_t colourMode) {
  if (!Allocated()) return;
  // Each hue curve gains a seventeenth value repeating its twelfth.
  double h[5][17];
  for (int c = 0; c < 5; ++c) {
    for (int i = 0; i < 16; ++i) h[c][i] = hue.curve[c][i];
    h[c][16] = h[c][11];
  }
  double level[kGridPoints];
  for (uint32_t q = 0; q < kGridPoints; ++q)
    level[q] = LinearEntry(static_cast<uint32_t>(q * 132.09677419354838 + 0.5));
  RenderGrid(m, level, colourMode, [&h, d](const double* t, double* rgb) {
    const double y = d[0] * t[0] + d[1] * t[1] + d[2] * t[2];
    const double cb = d[3] * t[0] + d[4] * t[1] + d[5] * t[2];
    const double cr = d[6] * t[0] + d[7] * t[1] + d[8] * t[2];
    uint32_t hueCode = 0;
    // Grey has no hue, and 0 / 0 would give a NaN that cannot be cast to an integer; it keeps code
    // 0 and so reads bin 0 alone.
    if (cb != 0.0 || cr != 0.0)
      hueCode = static_cast<uint32_t>(std::fabs(cr) / (std::fabs(cb) + std::fabs(cr)) * 255.0) & 0xFF;
    const uint32_t sector = cr > 0 ? (cb >= 0 ? 3 : 2) : (cb > 0 ? 1 : 0);
    // The code's top two bits pick one of the sector's four bins, the next four the weight of the
    // following bin. With cb = cr = 0.1 the code is 127, the sector 3, the bin 13 and w 15, so the
    // result is 1/16 of bin 13 and 15/16 of bin 14. Bin 15 blends into the added value 16.
    const uint32_t bin = 4 * sector + (hueCode >> 6);
    const uint32_t w = (hueCode >> 2) & 15;
    double hc[5];
    for (int c = 0; c < 5; ++c) hc[c] = (w * h[c][bin + 1] + (16 - w) * h[c][bin]) * 0.0625;
    // Curve 0 is a relative gain, 0 leaving luminance unchanged; curves 1 to 4 form a 2 x 2 matrix
    // on (cb, cr), with 1, 0, 0, 1 as identity.
    const double y2 = (hc[0] + 1.0) * y;
    const double cb2 = hc[1] * cb + hc[2] * cr;
    const double cr2 = hc[3] * cb + hc[4] * cr;
    rgb[0] = Clamp(y2 + 1.4021 * cr2, 0.0, 1.0);
    rgb[1] = Clamp(y2 - 0.3455 * cb2 - 0.7146 * cr2, 0.0, 1.0);
    rgb[2] = Clamp(y2 + 1.7712 * cb2, 0.0, 1.0);
  });
}
