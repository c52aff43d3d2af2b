/*
 * Converts colour triples in place between XYZ, Lab and Lch and between real values and the
 * engine's 16-bit scales, and supplies the matrix, grid-axis and rounding helpers around them. The
 * Lch conversions run through the Lab ones and so share their constants. Encoders clamp lightness,
 * chroma, a, b and XYZ but leave doubles; DoubleToU16 makes the integers and does not clamp, so
 * encoding has to come first. Nothing here keeps state between calls. Matrix results are built in
 * a local array, so an output may be one of the inputs.
 */
#include "color/engine/ZrcmColorMath.h"

#include <cmath>

#include "color/engine/ZrcmResult.h"
#include "framework/base/ZrFloor.h"

namespace zrcm {
namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr double k16Over116 = 0.13793103448275862;

// Both branches meet at the threshold: t = 0.008856 gives about 0.20689 either way, which is the
// limit that LabFInverse tests.
double LabF(double t) { return t <= 0.008856 ? 7.787 * t + k16Over116 : std::pow(t, 1.0 / 3.0); }
double LabFInverse(double f) {
  return f > 0.2068927064827586 ? f * f * f : (f - k16Over116) * (1.0 / 7.787);
}
double EncodeLabAxis(double v) {
  if (v <= -128.0) return 0.0;
  // 128 would encode to 65536, one more than 16 bits hold. Zero encodes to 32768.
  if (v >= 128.0) return 65535.0;
  return (v + 128.0) * 256.0;
}
}  // namespace

void EncodeLab16(double* v) {
  double L = v[0];
  v[0] = L <= 0.0 ? 0.0 : (L >= 100.0 ? 65535.0 : L * 652.8);
  v[1] = EncodeLabAxis(v[1]);
  v[2] = EncodeLabAxis(v[2]);
}

void DecodeLab16(double* v) {
  // 65280 stands for L = 100, so larger codes decode above it: 65535 gives about 100.39.
  v[0] = v[0] * 100.0 / 65280.0;
  v[1] = v[1] / 256.0 - 128.0;
  v[2] = v[2] / 256.0 - 128.0;
}

void EncodeLch16(double* v) {
  double L = v[0], C = v[1], h = v[2];
  v[0] = L <= 0.0 ? 0.0 : (L >= 100.0 ? 65535.0 : L * 652.8);
  v[1] = C <= 0.0 ? 0.0 : (C >= 255.99609375 ? 65535.0 : C * 256.0);
  // The inner fmod keeps the sign of h, so two turns are added before the second one to bring the
  // hue into one positive turn: -pi/2 becomes 3/4 turn, 49152.
  v[2] = std::fmod(std::fmod(h, kTwoPi) + 2.0 * kTwoPi, kTwoPi) * 65536.0 / kTwoPi;
}

void DecodeLch16(double* v) {
  v[0] = v[0] * 100.0 / 65280.0;
  v[1] = v[1] / 256.0;
  // Returns the hue in -pi..pi, the range atan2 gives: 49152 becomes -pi/2.
  v[2] = std::fmod(v[2] * kTwoPi / 65536.0 + kPi, kTwoPi) - kPi;
}

void EncodeXYZ16(double* v) {
  for (int i = 0; i < 3; ++i) {
    double x = v[i];
    // The upper limit is 65535 / 32768, and a value of 1.0 encodes to 32768.
    v[i] = x <= 0.0 ? 0.0 : (x >= 1.999969482421875 ? 65535.0 : x * 32768.0);
  }
}

void DecodeXYZ16(double* v) {
  for (int i = 0; i < 3; ++i) v[i] /= 32768.0;
}

void XYZToLab(double* v, const double* w) {
  double x = v[0] / w[0], y = v[1] / w[1], z = v[2] / w[2];
  double fx = LabF(x), fy = LabF(y), fz = LabF(z);
  // In the toe L comes straight from y, so LabToXYZ can invert it with a plain division.
  v[0] = y <= 0.008856 ? 903.3 * y : 116.0 * fy - 16.0;
  v[1] = 500.0 * (fx - fy);
  v[2] = 200.0 * (fy - fz);
}

void LabToXYZ(double* v, const double* w) {
  double L = v[0], y, fy;
  // The limit is 903.3 * 0.008856, the lightness at which XYZToLab changes branch.
  if (L <= 7.9996248) {
    y = L / 903.3;
    fy = 7.787 * y + k16Over116;
  } else {
    fy = (L + 16.0) / 116.0;
    y = fy * fy * fy;
  }
  // 0.002 and 0.005 undo the factors 500 and 200 of XYZToLab.
  double fx = fy + v[1] * 0.002;
  double fz = fy - v[2] * 0.005;
  v[0] = LabFInverse(fx) * w[0];
  v[1] = y * w[1];
  v[2] = LabFInverse(fz) * w[2];
}

void XYZToLch(double* v, const double* w) {
  XYZToLab(v, w);
  double a = v[1], b = v[2];
  v[1] = std::sqrt(a * a + b * b);
  v[2] = std::atan2(b, a);
}

void LchToXYZ(double* v, const double* w) {
  double C = v[1], h = v[2];
  v[1] = C * std::cos(h);
  v[2] = C * std::sin(h);
  LabToXYZ(v, w);
}

void ScaleByWhite(double* v, const double* w) {
  for (int i = 0; i < 3; ++i) v[i] *= w[i];
}

void ReadS15Fixed16Triple(const int32_t* in, double* out) {
  for (int i = 0; i < 3; ++i) out[i] = in[i] / 65536.0;
}

// Grid axes of grey and matrix/TRC sources are companded like L*: a cube
// root with a short linear toe, so that the grid's first intervals are fine
// where destination tables (which work on Lab) change fastest.
double ExpandGridValue(double u) {
  // An axis position of 0.5 is L = 50 and gives about 0.184. CompressGridValue is the inverse, and
  // its threshold is this toe's end, 8 / 903.2963.
  double L = u * 100.0;
  return L <= 8.0 ? L / 903.2962962962963 : std::pow((L + 16.0) / 116.0, 3.0);
}

double CompressGridValue(double v) {
  return v <= 0.008856451679035631 ? v * 9.032962962962963 : (116.0 * std::cbrt(v) - 16.0) / 100.0;
}

void ExpandGridAxis(double* v, int n) {
  for (int i = 0; i < n; ++i) v[i] = ExpandGridValue(v[i]);
}

int32_t InvertMatrix3x3(double* m) {
  double det = (m[4] * m[8] - m[7] * m[5]) * m[0] - (m[1] * m[8] - m[7] * m[2]) * m[3] +
               (m[1] * m[5] - m[2] * m[4]) * m[6];
  // A determinant smaller in magnitude than 1/65536 counts as singular, and m is then left
  // unchanged.
  if (std::trunc(det * 65536.0) == 0.0) return kZrcmBadProfile;
  double r[9];
  r[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  r[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  r[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  r[3] = (m[5] * m[6] - m[3] * m[8]) / det;
  r[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  r[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  r[6] = (m[3] * m[7] - m[4] * m[6]) / det;
  r[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  r[8] = (m[0] * m[4] - m[1] * m[3]) / det;
  for (int i = 0; i < 9; ++i) m[i] = r[i];
  return kZrcmOk;
}

void TransposeMatrix3x3(double* m) {
  double t;
  t = m[1]; m[1] = m[3]; m[3] = t;
  t = m[2]; m[2] = m[6]; m[6] = t;
  t = m[5]; m[5] = m[7]; m[7] = t;
}

void Matrix3x3Identity(double* m) {
  for (int i = 0; i < 9; ++i) m[i] = 0.0;
  m[0] = m[4] = m[8] = 1.0;
}

void Matrix3x3FromColumns(double* m, const double* c0, const double* c1, const double* c2) {
  const double* c[3] = {c0, c1, c2};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) m[3 * k + j] = c[k][j];
}

void Matrix3x3Copy(double* dst, const double* src) {
  for (int i = 0; i < 9; ++i) dst[i] = src[i];
}

void Matrix3x3Apply(double* out, const double* in, const double* m) {
  double r[3];
  for (int j = 0; j < 3; ++j) r[j] = in[0] * m[j] + in[1] * m[3 + j] + in[2] * m[6 + j];
  for (int j = 0; j < 3; ++j) out[j] = r[j];
}

// Computes a times b for column vectors: applying r equals applying b first and then a.
void Matrix3x3Product(double* r, const double* a, const double* b) {
  double t[9];
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int i = 0; i < 3; ++i) s += b[3 * k + i] * a[3 * i + j];
      t[3 * k + j] = s;
    }
  for (int i = 0; i < 9; ++i) r[i] = t[i];
}

void Matrix3x3MultiplyBy(double* m, const double* other) { Matrix3x3Product(m, m, other); }

uint16_t DoubleToU16(double v) {
  // Nearest integer, ties to even, computed without depending on the
  // processor's rounding mode.
  if (!(v > -2147483648.0 && v < 2147483647.0)) return 0;
  double r = ZrFloor(v);
  double diff = v - r;
  // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The cast below keeps the low 16
  // bits, so 65536 becomes 0, which is right for a hue that rounds up to a full turn.
  if (diff > 0.5 || (diff == 0.5 && (static_cast<int32_t>(r) & 1) != 0)) r += 1.0;
  return static_cast<uint16_t>(static_cast<int32_t>(r));
}

void DoublesToU16(const double* in, uint16_t* out, long n) {
  for (long i = 0; i < n; ++i) out[i] = DoubleToU16(in[i]);
}

uint32_t MulFixed32(uint32_t a, uint32_t b) {
  uint64_t p = static_cast<uint64_t>(a) * b;
  // Bit 31 of the product is the half, so 3 * 2^31, or 1.5 after the shift, rounds to 2.
  return static_cast<uint32_t>(p >> 32) + static_cast<uint32_t>((p >> 31) & 1u);
}

long RoundedHypot(long a, long b) {
  // The squares are formed in double, so large arguments do not overflow a long.
  double h = std::sqrt(static_cast<double>(a) * a + static_cast<double>(b) * b);
  double r = std::floor(h);
  double diff = h - r;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  return static_cast<long>(r);
}

}  // namespace zrcm
