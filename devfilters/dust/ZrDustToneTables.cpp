/*
 * Fills a forward table from sample codes to linear light and, right behind it in the same array,
 * the inverse table from 16-bit light back to codes. FillLinearTables derives both from the
 * De-Bayer curves. FillCameraTables picks a parameter record by model and hands it to FillKindB or
 * FillKindA, which evaluate a curve of three segments in both directions. The segment limits are
 * computed once per call, in codes for the forward loop and in light for the inverse one, so that
 * the two tables change segment at matching places.
 */
#include "devfilters/dust/ZrDustToneTables.h"

#include <climits>
#include <cmath>

#include "devfilters/debayer/CDeBayerBase.h"
#include "devfilters/dust/ZrDustErrors.h"

namespace zrdust {

namespace {

const double kLinearTop = 2.275;  // linear light of code 65535

// Truncation toward zero that maps NaN to 0 and saturates.
long Int(double v) {
  // Casting a NaN or an out-of-range double to long is undefined, so these cases are taken out
  // first. The comparison is >= because LONG_MAX of a 64-bit long rounds up to 2^63 as a double,
  // which itself no longer fits.
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(LONG_MAX)) return LONG_MAX;
  if (v <= static_cast<double>(LONG_MIN)) return LONG_MIN;
  return static_cast<long>(v);
}

// Keeps the low 16 bits and does not clamp: 65536 becomes 0 and -1 becomes 65535. Any limit has to
// be applied before the call.
uint16_t U16(long v) { return static_cast<uint16_t>(static_cast<uint32_t>(v)); }

// One kind-B curve. p[0] scales the codes, p[1] is the slope of the straight lowest segment, p[2]
// to p[4] are exponent, gain and offset of the middle one, and p[5] to p[7] are gain, offset and
// exponent of the top one. u[0] is a black offset in 4095ths of full scale; u[1] and u[2] are the
// segment limits in 1800ths of linear light, which is the same scale, as 4095 / 1800 = 2.275.
struct KindB {
  double p[8];
  uint16_t u[3];
};

const KindB kB258Base = {{220, 2, 0.5, 1.296459572, 0.2101001527, 0.9520340145, 0.1632564207, 0.3236716911}, {0, 187, 538}};
const KindB kB258Mode2 = {{220, 2.5, 0.5, 1.157473714, 0.1339744628, 1.012934478, 0.289912424, 0.2512083075}, {0, 79, 899}};
const KindB kB258Tone[3] = {
    {{220, 3, 0.5, 1.095446767, 0.1000009051, 0.9252324837, 0.1213160353, 0.3573682502}, {0, 62, 538}},
    {{220, 2, 0.5, 1.594602129, 0.3733995563, 1.075568273, 0.3943644586, 0.1579382196}, {50, 277, 899}},
    {{220, 3, 0.45, 1.242782559, 0.1729357712, 1.076835742, 0.4224170243, 0.1614610865}, {0, 176, 1439}}};
const KindB kB257Base = {{220, 3, 0.5, 1.095444118, 0.09999945397, 1.13043071, 0.7297382855, 0.1046608555}, {0, 59, 1620}};
const KindB kB257Tone[3] = {
    {{220, 3, 0.45, 1.096155325, 0.1376416291, 0.9773148837, 0.2260575102, 0.2975942994}, {0, 67, 900}},
    {{220, 2, 0.55, 1.282713343, 0.1615250626, 1.141426165, 0.7219189115, 0.06259173879}, {0, 177, 1440}},
    {{220, 3, 0.45, 1.242782559, 0.1729357712, 1.076835742, 0.4224170243, 0.1614610865}, {0, 84, 1080}}};

// One row per balance index. p[0] to p[3] are the cubic of the lowest segment, p[4] to p[6] gain,
// exponent and offset of the middle one, p[7] to p[10] gain, light offset, exponent and code
// offset of the top one. p[11] and p[12] are the light values where the middle and the top segment
// begin.
const double kA260[7][13] = {
    {-22.64029413, 0.3200245629, 2.849449501, 0.00452, 0.996, 0.476, -0.04040444862, 0.9198230184, 0.0982,
     0.3572381588, 0.001826470257, 0.1584947103, 0.3482},
    {-19.57970757, 1.320124324, 2.581944562, 0.00452, 1.004, 0.484, -0.03993888839, 0.8891761216, 0.1171333333,
     0.3627581612, 0.04047541059, 0.1784565237, 0.3671333333},
    {-16.43802603, 1.97225077, 2.335404157, 0.00452, 1.012, 0.492, -0.03943626897, 0.8591272539, 0.1360666667,
     0.3682634731, 0.07853529173, 0.2018397574, 0.3860666667},
    {-13.4516996, 2.354352255, 2.10816079, 0.00452, 1.02, 0.5, -0.03889727457, 0.829593831, 0.155, 0.3737541528,
     0.1160946229, 0.2293880757, 0.405},
    {-9.461548394, 2.098731287, 1.885424291, 0.00288, 1.194, 0.5, -0.1393562214, 0.7202205568, 0.28,
     0.3632547627, 0.2820449678, 0.2455354631, 0.43},
    {-6.145646987, 1.874238538, 1.681376114, 0.00124, 1.368, 0.5, -0.2398151683, 0.6356953995, 0.355,
     0.3533291457, 0.4011649498, 0.2783093826, 0.455},
    {-4.211116982, 1.857131663, 1.500057475, -0.0004, 1.542, 0.5, -0.3402741151, 0.5924800998, 0.38,
     0.3439315194, 0.459679705, 0.332973312, 0.48}};

const double kA1025[7][13] = {
    {-14.13772395, -7.974091792, 3.567219585, 0.00115, 1.035, 0.475, -0.08237890723, 0.9313757489, 0.1222,
     0.3541839271, -0.005161436633, 0.09345530019, 0.3722},
    {-27.26074322, 1.400059104, 2.508890763, 0.002075, 1.1125, 0.4875, -0.1193653486, 0.8501022966, 0.1911,
     0.3588957055, 0.1074773693, 0.1255933998, 0.3911},
    {-22.60879731, 5.115136728, 1.737488177, 0.003, 1.19, 0.5, -0.1552286385, 0.8139621001, 0.21,
     0.3634894992, 0.1532863375, 0.1779175869, 0.41},
    {-16.41395428, 4.588397627, 1.589302981, -0.001, 1.2425, 0.5075, -0.179653077, 0.706082304, 0.3075,
     0.3658390068, 0.3031179768, 0.2081546702, 0.4575},
    {-12.20089426, 4.283566811, 1.433744601, -0.005, 1.295, 0.515, -0.2036304125, 0.6420488533, 0.355,
     0.3681493249, 0.3879221889, 0.2473829629, 0.505},
    {-9.1219839, 4.06686174, 1.268126791, -0.009, 1.3475, 0.5225, -0.2271663382, 0.5310154401, 0.4525,
     0.3704214258, 0.5348526142, 0.2990765684, 0.5525},
    {-6.704991323, 3.833496045, 1.092189653, -0.013, 1.4, 0.53, -0.2502664837, 0.4619112549, 0.5, 0.37265625,
     0.6218364205, 0.3684580142, 0.6}};

// A tone code of 1 to 3 overrides the colour mode, which counts only for models other than 257.
// Model 259 shares the records of 258.
const KindB& SelectKindB(long model, uint32_t colourMode, uint32_t toneCode) {
  const bool tone = toneCode >= 1 && toneCode <= 3;
  if (model == 257) return tone ? kB257Tone[toneCode - 1] : kB257Base;
  if (tone) return kB258Tone[toneCode - 1];
  return colourMode == 2 ? kB258Mode2 : kB258Base;
}

void FillKindB(uint16_t* forward, uint16_t* inverse, long fm, const KindB& r) {
  const double* p = r.p;
  // For an 8-bit source S is 220. With kB258Base that gives J1 = 45 and J2 = 109: codes 0 to 44
  // are on the straight segment, 45 to 108 on the middle one and 109 to 255 on the top one.
  const double S = fm * p[0] / 255.0;
  const long U = static_cast<long>(r.u[0]) * 65535 / 4095;
  const long J1 = Int(r.u[1] / 1800.0 * p[1] * S);
  const long J2 = Int((std::pow(r.u[2] / 1800.0, p[2]) * p[3] - p[4]) * S);
  // The light limits are worked back from the truncated J1 and J2 instead of being taken from u[1]
  // and u[2], which ties them to the whole codes where the forward loop switches.
  const long I1 = Int(J1 / (S * p[1]) * 65535 / kLinearTop);
  const long I2 = Int(std::pow((J2 / S + p[4]) / p[3], 1 / p[2]) * 65535 / kLinearTop);
  for (long c = fm; c >= 0; --c) {
    long v;
    if (c >= J2) {
      v = Int((std::pow(c / (S * p[5]), 1 / p[7]) + p[6]) * 65535 / kLinearTop + 0.5);
      if (v > 65535) v = 65535;
    } else if (c >= J1) {
      v = Int(std::pow((c / S + p[4]) / p[3], 1 / p[2]) * 65535 / kLinearTop + 0.5);
    } else {
      v = Int(c / (S * p[1]) * 65535 / kLinearTop + U + 0.5);
    }
    forward[c] = U16(v);
  }
  for (long k = 65535; k >= 0; --k) {
    const double y = k * kLinearTop / 65535;
    long v;
    if (k >= I2) {
      v = Int(std::pow(y - p[6], p[7]) * p[5] * S + 0.5);
      // Light near the top can lie beyond the highest code: with kB258Base and 8 bits, k = 65535
      // comes to 267 and is held at 255.
      if (v > fm) v = fm;
    } else if (k >= I1) {
      v = Int((std::pow(y, p[2]) * p[3] - p[4]) * S + 0.5);
    } else if (k >= U) {
      v = Int((k - U) * kLinearTop / 65535 * p[1] * S + 0.5);
    } else {
      v = 0;
    }
    inverse[k] = U16(v);
  }
}

// The root in [0, p11] of p0 y^3 + p1 y^2 + p2 y + p3 = x, in closed form.
double CubicRoot(const double* p, double x, long c, long k1) {
  // The cubic is divided by p0 and solved by the sign of the discriminant. A positive one means a
  // single real root, which is returned without a range check; otherwise there are three, found by
  // the cosine form, and the one inside the interval is taken.
  const double b = p[1] / p[0], e = p[2] / p[0], d = (p[3] - x) / p[0];
  const double Q = (b * b - 3 * e) / 9;
  const double R = (2 * b * b * b - 9 * b * e + 27 * d) / 54;
  const double disc = R * R - Q * Q * Q;
  if (disc > 0) {
    const double A = std::pow(std::fabs(R) + std::sqrt(disc), 1.0 / 3.0);
    const double AQ = A != 0 ? A + Q / A : 0;
    return R >= 0 ? -AQ - b / 3 : AQ - b / 3;
  }
  double ratio = Q > 0 ? R / std::sqrt(Q * Q * Q) : 0;
  // Rounding can push the ratio slightly outside the domain of acos. The negated test also catches
  // NaN.
  if (!(ratio >= -1)) ratio = -1;
  if (ratio > 1) ratio = 1;
  const double theta = std::acos(ratio);
  const double pi = 3.14159265358979323846;
  for (int n = 0; n < 3; ++n) {
    const double y = -2 * std::sqrt(Q > 0 ? Q : 0) * std::cos((theta + 2 * pi * n) / 3) - b / 3;
    if (y >= 0 && y <= p[11]) return y;
  }
  // No root may lie in the interval, as for x = 0 with p3 = 0.00452, where the nearest one is just
  // below 0. The lower half of the segment then gets its lower end, the upper half its upper end.
  return c <= k1 / 2 ? 0.0 : p[11];
}

void FillKindA(uint16_t* forward, uint16_t* inverse, long fm, const double* p) {
  // M is 220 for 8 bits and 56540 for 16. For the first row of kA260 and 8 bits, K1 is 82 and K2
  // is 123.
  const long M = fm * 220 / 255;
  const long K1 = Int((std::pow(p[11], p[5]) * p[4] + p[6]) * M);
  const long K2 = Int((std::pow(p[12], p[5]) * p[4] + p[6]) * M);
  const long L1 = Int(p[11] * 65535 / kLinearTop);
  const long L2 = Int(p[12] * 65535 / kLinearTop);
  for (long c = fm; c >= 0; --c) {
    const double x = static_cast<double>(c) / M;
    long v;
    if (c >= K2) {
      v = Int((std::pow((x - p[10]) / p[7], 1 / p[9]) + p[8]) * 65535 / kLinearTop + 0.5);
    } else if (c >= K1) {
      v = Int(std::pow((x - p[6]) / p[4], 1 / p[5]) * 65535 / kLinearTop + 0.5);
    } else {
      v = Int(CubicRoot(p, x, c, K1) * 65535 / kLinearTop + 0.5);
      // A negative value would wrap in U16 and turn a near-black code almost white.
      if (v < 0) v = 0;
    }
    forward[c] = U16(v);
  }
  for (long k = 65535; k >= 0; --k) {
    const double y = k / 28806.0;
    long v;
    if (k >= L2) {
      v = Int((std::pow(y - p[8], p[9]) * p[7] + p[10]) * M + 0.5);
      if (v > fm) v = fm;
    } else if (k >= L1) {
      v = Int((std::pow(y, p[5]) * p[4] + p[6]) * M + 0.5);
    } else {
      v = Int((((p[0] * y + p[1]) * y + p[2]) * y + p[3]) * M + 0.5);
      // Rows with a negative p[3] go below zero at the dark end: -0.0004 with 16-bit codes gives
      // -22 at k = 0, which would wrap to 65514.
      if (v < 0) v = 0;
    }
    inverse[k] = U16(v);
  }
}

}  // namespace

void FillLinearTables(uint16_t* table) {
  const uint16_t* square = CDeBayerBase::GetSquareCurve();
  const uint32_t* root = CDeBayerBase::GetSquareRootCurve();
  for (long i = 0; i < 65536; ++i) table[i] = square[i];
  uint16_t* inverse = table + 65536;
  // Set apart because q would be 4095 here and the loop would read root[4096], past the last entry
  // used.
  inverse[65535] = static_cast<uint16_t>(root[4095] >> 2);
  for (long k = 65534; k >= 0; --k) {
    // q is the position on the 4095-step root curve and r the remainder in 65535ths. For k =
    // 32768, q is 2047 and r is 34815, about 0.53 of the way to the next entry.
    const int64_t q = static_cast<int64_t>(k) * 4095 / 65535;
    const int64_t r = static_cast<int64_t>(k) * 4095 - q * 65535;
    const int64_t t = (static_cast<int64_t>(root[q + 1]) - static_cast<int64_t>(root[q])) * r;
    // The two shifts by 16 divide t by 65535 closely without a division; the last shift by 2
    // brings the root value down to 16 bits.
    inverse[k] = static_cast<uint16_t>((static_cast<int64_t>(root[q]) + ((t + ((t + 0x8000) >> 16)) >> 16)) >> 2);
  }
}

IPlavexError* FillCameraTables(uint16_t* table, long forwardLength, long model, uint32_t colourMode,
                               uint32_t toneCode, uint32_t balanceIndex) {
  // Kind B never looks at the balance index and kind A never at colour mode or tone code. A model
  // in neither kind returns success with the table untouched.
  uint16_t* inverse = table + forwardLength;
  const long fm = forwardLength - 1;
  switch (model) {
    case 257:
    case 258:
    case 259: FillKindB(table, inverse, fm, SelectKindB(model, colourMode, toneCode)); return nullptr;
    case 260:
    case 1025:
      // Other indices have no record, and all-zero tables would turn every
      // corrected pixel black.
      if (balanceIndex > 6) return DUST_FAIL(zrerr::kUnsupported);
      FillKindA(table, inverse, fm, model == 260 ? kA260[balanceIndex] : kA1025[balanceIndex]);
      return nullptr;
    default: return nullptr;
  }
}

}  // namespace zrdust
