// The colour engine's curve tables: a parsed curve evaluated, or inverted,
// over 65536 entries.
#include "color/engine/ZrcmCurveTables.h"

#include <cmath>

#include "color/engine/CZrcmProfileModel.h"

namespace {

// Evaluates one of the five function types and limits the result to 0..1. Testing a against zero
// first keeps the breakpoint -b / a from dividing by zero.
double Parametric(const CZrcmCurve& c, double x) {
  double y;
  switch (c.functionType) {
    case 1:
      y = (c.a != 0 && x >= -c.b / c.a) ? std::pow(c.a * x + c.b, c.g) : 0.0;
      break;
    case 2:
      y = (c.a != 0 && x >= -c.b / c.a) ? std::pow(c.a * x + c.b, c.g) + c.c : c.c;
      break;
    case 3:
      y = x >= c.d ? std::pow(c.a * x + c.b, c.g) : c.c * x;
      break;
    case 4:
      y = x >= c.d ? std::pow(c.a * x + c.b, c.g) + c.e : c.c * x + c.f;
      break;
    default:
      y = std::pow(x, c.g);
      break;
  }
  // A negative base with a fractional exponent makes pow return NaN, which would pass both
  // comparisons below and reach an integer conversion.
  if (std::isnan(y)) return 0.0;
  return y < 0.0 ? 0.0 : (y > 1.0 ? 1.0 : y);
}

}  // namespace

// The end entries decide the direction, and values beyond them map to 0 or 65535. t must not point
// into out, which is resized before t is read.
int32_t ZrcmInvertTable(const uint16_t* t, uint32_t n, double scale, CZrcmBuffer<uint16_t>& out) {
  if (out.Resize(65536) != kZrcmOk) return kZrcmOutOfMemory;
  uint16_t* r = out.Data();
  if (t[0] < t[n - 1]) {
    // k only moves forward as y grows, so the whole inversion is one walk along the table. On a
    // flat segment den is 0 and the position stays at k.
    uint32_t k = 0;
    for (uint32_t y = 0; y < 65536; ++y) {
      if (y <= t[0]) {
        r[y] = 0;
        k = 0;
      } else if (y >= t[n - 1]) {
        for (; y < 65536; ++y) r[y] = 65535;
        break;
      } else {
        while (k + 2 < n && y > t[k + 1]) ++k;
        double den = double(t[k + 1]) - t[k];
        double pos = den > 0 ? k + (double(y) - t[k]) / den : double(k);
        r[y] = ZrTruncToU16(pos * scale);
      }
    }
  } else {
    // The falling case walks from the last entry towards the first. For the table 65535, 0 with
    // scale 65535, y = 16384 lands at position 0.75 and gives 49151. Equal end entries also come
    // here.
    uint32_t k = n - 1;
    for (uint32_t y = 0; y < 65536; ++y) {
      if (y <= t[n - 1]) {
        r[y] = 65535;
        k = n - 1;
      } else if (y >= t[0]) {
        for (; y < 65536; ++y) r[y] = 0;
        break;
      } else {
        while (k > 1 && y > t[k - 1]) --k;
        double den = double(t[k - 1]) - t[k];
        double pos = den > 0 ? k - (double(y) - t[k]) / den : double(k);
        r[y] = ZrTruncToU16(pos * scale);
      }
    }
  }
  return kZrcmOk;
}

int32_t BuildCurveTable(const CZrcmCurve& curve, CZrcmBuffer<uint16_t>& table, bool forward,
                        bool expand) {
  switch (curve.kind) {
    case CZrcmCurve::kIdentity: {
      if (table.Resize(2) != kZrcmOk) return kZrcmOutOfMemory;
      table.Data()[0] = 0;
      table.Data()[1] = 65535;
      return kZrcmOk;
    }
    case CZrcmCurve::kGamma: {
      if (!expand) {
        if (table.Resize(1) != kZrcmOk) return kZrcmOutOfMemory;
        // A single entry holds the exponent itself with 8 fraction bits, whatever the direction:
        // 2.2 is stored as 563.
        table.Data()[0] = ZrTruncToU16(curve.g * 256.0);
        return kZrcmOk;
      }
      double g = forward ? curve.g : (curve.g != 0.0 ? 1.0 / curve.g : 0.0);
      if (table.Resize(65536) != kZrcmOk) return kZrcmOutOfMemory;
      uint16_t* t = table.Data();
      for (uint32_t i = 0; i < 65536; ++i)
        t[i] = ZrTruncToU16(std::pow(i / 65535.0, g) * 65535.0 + 0.5);
      return kZrcmOk;
    }
    case CZrcmCurve::kTable: {
      const uint32_t n = curve.table.Count();
      // The inversion reads two neighbours and the scale divides by n - 1. With 256 entries that
      // scale is 257.
      if (n < 2) return kZrcmBadProfile;
      if (forward) return table.Assign(curve.table);
      return ZrcmInvertTable(curve.table.Data(), n, 65535.0 / (n - 1), table);
    }
    default: {
      // The inverse needs its samples in a separate buffer, because ZrcmInvertTable reads them
      // while it fills table. They already have 65536 entries, so positions need no scaling.
      CZrcmBuffer<uint16_t> samples;
      CZrcmBuffer<uint16_t>& s = forward ? table : samples;
      if (s.Resize(65536) != kZrcmOk) return kZrcmOutOfMemory;
      uint16_t* t = s.Data();
      for (uint32_t i = 0; i < 65536; ++i)
        t[i] = static_cast<uint16_t>(Parametric(curve, i / 65536.0) * 65535.0 + 0.5);
      if (forward) return kZrcmOk;
      return ZrcmInvertTable(t, 65536, 1.0, table);
    }
  }
}
