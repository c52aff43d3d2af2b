#include "color/engine/ZrcmKernels.h"

#include "color/engine/CZrcmProfileModel.h"
#include <cmath>
#include <cstdlib>
#include <emmintrin.h>
#include "color/engine/ZrcmColorMath.h"
#include "color/engine/ZrcmFixedPoint.h"

namespace zrcm {
namespace {
constexpr uint32_t kSigLab = ZrcmSig('L', 'a', 'b', ' ');
constexpr uint32_t kSigXYZ = ZrcmSig('X', 'Y', 'Z', ' ');
constexpr uint32_t kSigLch = ZrcmSig('L', 'c', 'h', ' ');
constexpr double kInv65535 = 1.5259021896696422e-5;
constexpr double kYToGray = 1.999969482421875;
// Version 4 'mAB '/'mBA ' tables encode Lab on 0..65535 for L 0..100 and
// (a + 128) * 257; the engine's scale is 256/257 of that.
constexpr double kV4LabToV2 = 256.0 / 257.0;

// An Lch model passes its values on: Lch pixels reach the grid already
// converted to Lab. Lab models go through their tables, which need not be
// the identity (an ITU fax Lab encoding, for example).
bool IsIdentity(const CZrcmProfileModel& m) {
  return m.inputSpace == kSigLch && m.outputSpace == kSigLch;
}

double EvalCurve(const CZrcmBuffer<uint16_t>& t, double scale, double k, double x) {
  const uint32_t n = t.Count();
  const uint16_t* d = t.Data();
  if (n == 0 || !d) return x;
  if (n == 1 || x < 0.0) return d[0] * k;
  double p = x * scale;
  if (x < 65535.0 && p < n - 1) {
    uint32_t i = static_cast<uint32_t>(p);
    if (i > n - 2) i = n - 2;
    return ((double(d[i + 1]) - d[i]) * (p - i) + d[i]) * k;
  }
  return d[n - 1] * k;
}

void ApplyMatrixOffset(const CZrcmProfileModel& m, double* v) {
  double x[3] = {v[0] * kInv65535, v[1] * kInv65535, v[2] * kInv65535};
  Matrix3x3Apply(x, x, m.matrix);
  for (int i = 0; i < 3; ++i) v[i] = (x[i] + m.matrixOffset[i]) * 65535.0;
}

// What a source stage hands on.
struct Value {
  double v[4] = {0, 0, 0, 0};
};

// Source stages.
void SourceLut(const CZrcmProfileModel& m, const double* in, Value& e) {
  for (uint32_t i = 0; i < m.inputs; ++i) e.v[i] = in[i];
  if (m.inputSpace == kSigXYZ && m.inputs == 3) Matrix3x3Apply(e.v, e.v, m.matrix);
  for (uint32_t i = 0; i < m.inputs; ++i) e.v[i] *= 65535.0;
  if (IsIdentity(m)) return;
  double out[4];
  m.grid.Evaluate(e.v, out);
  for (uint32_t i = 0; i < 4; ++i) e.v[i] = out[i];
  EvalOutputCurves(m, e.v);
}

void SourceLutAB(const CZrcmProfileModel& m, const double* in, Value& e) {
  for (uint32_t i = 0; i < m.inputs; ++i) e.v[i] = in[i] * 65535.0;
  if (IsIdentity(m)) return;
  double out[4];
  m.grid.Evaluate(e.v, out);
  for (uint32_t i = 0; i < 4; ++i) e.v[i] = out[i];
  if (m.outputs == 3) {
    EvalMidCurves(m, e.v);
    ApplyMatrixOffset(m, e.v);
  }
  EvalOutputCurves(m, e.v);
  if (m.outputSpace == kSigLab)
    for (int i = 0; i < 3; ++i) e.v[i] *= kV4LabToV2;
}

// Connection-space value of a table source as XYZ (white Y = 1).
void TableToXYZ(const CZrcmProfileModel& src, const double* e, double* xyz) {
  for (int i = 0; i < 3; ++i) xyz[i] = e[i];
  if (src.outputSpace == kSigXYZ) {
    DecodeXYZ16(xyz);
  } else {
    DecodeLab16(xyz);
    LabToXYZ(xyz, src.illuminant);
  }
}

// XYZ encoded for a table destination's connection space.
void EncodeForTable(const CZrcmProfileModel& dst, const double* xyz, double* out) {
  for (int i = 0; i < 3; ++i) out[i] = xyz[i];
  const uint32_t D = dst.inputSpace;
  if (D == kSigXYZ) {
    EncodeXYZ16(out);
  } else if (D == kSigLch && !IsIdentity(dst)) {
    XYZToLch(out, dst.illuminant);
    EncodeLch16(out);
  } else {
    XYZToLab(out, dst.illuminant);
    EncodeLab16(out);
  }
}

// Encoded Lab16 value re-encoded for a table destination (same white).
void LabToTable(const CZrcmProfileModel& src, const CZrcmProfileModel& dst, double* v) {
  const uint32_t D = dst.inputSpace;
  if (D == kSigXYZ) {
    DecodeLab16(v);
    LabToXYZ(v, src.illuminant);
    EncodeXYZ16(v);
  } else if (D == kSigLch && !IsIdentity(dst)) {
    DecodeLab16(v);
    double a = v[1], b = v[2];
    v[1] = std::sqrt(a * a + b * b);
    v[2] = std::atan2(b, a);
    EncodeLch16(v);
  }
}

void XYZToTable(const CZrcmProfileModel& src, const CZrcmProfileModel& dst, double* v) {
  const uint32_t D = dst.inputSpace;
  if (D == kSigXYZ) return;
  DecodeXYZ16(v);
  if (D == kSigLch && !IsIdentity(dst)) {
    XYZToLch(v, src.illuminant);
    EncodeLch16(v);
  } else {
    XYZToLab(v, src.illuminant);
    EncodeLab16(v);
  }
}

double GrayFromXYZ(const CZrcmProfileModel& dst, const double* xyz) {
  if (dst.inputSpace == kSigXYZ) {
    double t[3] = {xyz[0], xyz[1], xyz[2]};
    EncodeXYZ16(t);
    return t[1] * kYToGray;
  }
  double t[3] = {xyz[0], xyz[1], xyz[2]};
  XYZToLab(t, dst.illuminant);
  EncodeLab16(t);
  return t[0];
}

enum Stage { kStageGray, kStageLut, kStageMatrixTrc, kStageLutAB };

template <int SK, int DK>
int32_t Eval(const CZrcmKernelContext* ctx, const double* in, double* out) {
  const CZrcmProfileModel& src = *ctx->source;
  const CZrcmProfileModel& dst = *ctx->destination;
  // Source stage.
  Value e;
  double g = 0.0;
  if (SK == kStageLut) {
    SourceLut(src, in, e);
  } else if (SK == kStageLutAB) {
    SourceLutAB(src, in, e);
  } else if (SK == kStageMatrixTrc) {
    double lin[3] = {ExpandGridValue(in[0]), ExpandGridValue(in[1]), ExpandGridValue(in[2])};
    Matrix3x3Apply(e.v, lin, src.matrix);
  } else {
    g = ExpandGridValue(in[0]);
  }
  const bool srcTable = SK == kStageLut || SK == kStageLutAB;
  const bool sXYZ = src.outputSpace == kSigXYZ;  // else Lab or Lch, read as Lab16
  // Connection step: d holds the destination's input (encoded value for a
  // table, XYZ for matrix/TRC, G for grey).
  double d[4] = {0, 0, 0, 0};
  if (ctx->intent == 2) {
    double xyz[3];
    if (srcTable) {
      TableToXYZ(src, e.v, xyz);
    } else if (SK == kStageMatrixTrc) {
      for (int i = 0; i < 3; ++i) xyz[i] = e.v[i];
    } else if (!sXYZ) {
      xyz[0] = g * 65535.0 * 100.0 / 65280.0;
      xyz[1] = xyz[2] = 0.0;
      LabToXYZ(xyz, src.illuminant);
    } else {
      for (int i = 0; i < 3; ++i) xyz[i] = g * src.illuminant[i];
    }
    for (int i = 0; i < 3; ++i)
      xyz[i] *= dst.mediaWhite[i] != 0.0 ? src.mediaWhite[i] / dst.mediaWhite[i] : 1.0;
    if (DK == kStageLut || DK == kStageLutAB) {
      EncodeForTable(dst, xyz, d);
    } else if (DK == kStageMatrixTrc) {
      for (int i = 0; i < 3; ++i) d[i] = xyz[i];
    } else {
      d[0] = GrayFromXYZ(dst, xyz);
    }
  } else if (DK == kStageLut || DK == kStageLutAB) {
    if (srcTable) {
      for (int i = 0; i < 3; ++i) d[i] = e.v[i];
      if (sXYZ) XYZToTable(src, dst, d); else LabToTable(src, dst, d);
    } else if (SK == kStageMatrixTrc) {
      EncodeForTable(dst, e.v, d);
    } else if (!sXYZ) {
      d[0] = g * 65535.0;
      d[1] = d[2] = 32768.0;
      LabToTable(src, dst, d);
    } else {
      for (int i = 0; i < 3; ++i) d[i] = g * 32768.0 * src.illuminant[i];
      XYZToTable(src, dst, d);
    }
  } else if (DK == kStageMatrixTrc) {
    TableToXYZ(src, e.v, d);
  } else {
    const bool dXYZ = dst.inputSpace == kSigXYZ;
    if (!dXYZ) {
      if (!sXYZ) {
        d[0] = e.v[0];
      } else {
        double t[3] = {e.v[0], e.v[1], e.v[2]};
        DecodeXYZ16(t);
        XYZToLab(t, src.illuminant);
        EncodeLab16(t);
        d[0] = t[0];
      }
    } else if (!sXYZ) {
      double t[3] = {e.v[0], e.v[1], e.v[2]};
      DecodeLab16(t);
      LabToXYZ(t, src.illuminant);
      EncodeXYZ16(t);
      d[0] = t[1] * kYToGray;
    } else {
      d[0] = e.v[1] * kYToGray;
    }
  }
  // Destination stage.
  if (DK == kStageMatrixTrc) {
    Matrix3x3Apply(out, d, dst.matrix);
    return 0;
  }
  if (DK == kStageGray) {
    out[0] = d[0] * kInv65535;
    return 0;
  }
  double r[4] = {d[0], d[1], d[2], d[3]};
  if (!IsIdentity(dst)) {
    if (DK == kStageLut) {
      // ICC order: the matrix (XYZ connection space only) before the input tables.
      if (dst.inputSpace == kSigXYZ && dst.inputs == 3) {
        DecodeXYZ16(d);
        Matrix3x3Apply(d, d, dst.matrix);
        EncodeXYZ16(d);
      }
      EvalInputCurves(dst, d);
    } else {
      if (dst.inputSpace == kSigLab)
        for (int i = 0; i < 3; ++i) {
          d[i] /= kV4LabToV2;
          if (d[i] > 65535.0) d[i] = 65535.0;
        }
      EvalInputCurves(dst, d);
      if (dst.inputs == 3) {
        ApplyMatrixOffset(dst, d);
        EvalMidCurves(dst, d);
      }
    }
    dst.grid.Evaluate(d, r);
  }
  for (uint32_t i = 0; i < dst.outputs; ++i) out[i] = r[i] * kInv65535;
  return 0;
}
}  // namespace

void EvalInputCurves(const CZrcmProfileModel& m, double* v) {
  for (int i = static_cast<int>(m.inputs) - 1; i >= 0; --i)
    v[i] = EvalCurve(m.inputCurves[i], m.inputIndexScale[i], m.inputValueScale, v[i]);
}

void EvalMidCurves(const CZrcmProfileModel& m, double* v) {
  for (int i = 2; i >= 0; --i)
    v[i] = EvalCurve(m.midCurves[i], m.midIndexScale[i], m.midValueScale, v[i]);
}

void EvalOutputCurves(const CZrcmProfileModel& m, double* v) {
  for (int i = static_cast<int>(m.outputs) - 1; i >= 0; --i)
    v[i] = EvalCurve(m.outputCurves[i], m.outputIndexScale[i], m.outputValueScale, v[i]);
}

int32_t EvalGrayToLut(const CZrcmKernelContext* c, const double* i, double* o) { return Eval<0, 1>(c, i, o); }
int32_t EvalGrayToLutAB(const CZrcmKernelContext* c, const double* i, double* o) { return Eval<0, 3>(c, i, o); }
int32_t EvalLutToGray(const CZrcmKernelContext* c, const double* i, double* o) { return Eval<1, 0>(c, i, o); }
int32_t EvalLutToLut(const CZrcmKernelContext* c, const double* i, double* o) { return Eval<1, 1>(c, i, o); }
int32_t EvalLutToMatrixTrc(const CZrcmKernelContext* c, const double* i, double* o) { return Eval<1, 2>(c, i, o); }
int32_t EvalLutToLutAB(const CZrcmKernelContext* c, const double* i, double* o) { return Eval<1, 3>(c, i, o); }
int32_t EvalMatrixTrcToLut(const CZrcmKernelContext* c, const double* i, double* o) { return Eval<2, 1>(c, i, o); }
int32_t EvalMatrixTrcToLutAB(const CZrcmKernelContext* c, const double* i, double* o) { return Eval<2, 3>(c, i, o); }
int32_t EvalLutABToGray(const CZrcmKernelContext* c, const double* i, double* o) { return Eval<3, 0>(c, i, o); }
int32_t EvalLutABToLut(const CZrcmKernelContext* c, const double* i, double* o) { return Eval<3, 1>(c, i, o); }
int32_t EvalLutABToMatrixTrc(const CZrcmKernelContext* c, const double* i, double* o) { return Eval<3, 2>(c, i, o); }
int32_t EvalLutABToLutAB(const CZrcmKernelContext* c, const double* i, double* o) { return Eval<3, 3>(c, i, o); }

ZrcmKernel SelectKernel(uint32_t s, uint32_t d) {
  static const ZrcmKernel kTable[4][4] = {
      {nullptr, EvalGrayToLut, nullptr, EvalGrayToLutAB},
      {EvalLutToGray, EvalLutToLut, EvalLutToMatrixTrc, EvalLutToLutAB},
      {nullptr, EvalMatrixTrcToLut, nullptr, EvalMatrixTrcToLutAB},
      {EvalLutABToGray, EvalLutABToLut, EvalLutABToMatrixTrc, EvalLutABToLutAB}};
  if (s > 3 || d > 3) return nullptr;
  return kTable[s][d];
}

namespace {
template <typename Sum>
void MatrixRowPlainT(const int16_t* m, const uint16_t* src, uint16_t* dst, uint32_t count) {
  const Sum m00 = m[0], m01 = m[1], m02 = m[2];
  const Sum m10 = m[4], m11 = m[5], m12 = m[6];
  const Sum m20 = m[8], m21 = m[9], m22 = m[10];
  auto clamp = [](Sum v) -> uint16_t {
    return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
  };
  for (uint32_t px = count; px-- > 0;) {
    const uint16_t* in = src + 4 * px;
    const Sum i0 = in[0], i1 = in[1], i2 = in[2];
    uint16_t* out = dst + 4 * px;
    out[0] = clamp((m00 * i0 + m01 * i1 + m02 * i2) >> kMatrixFracBits);
    out[1] = clamp((m10 * i0 + m11 * i1 + m12 * i2) >> kMatrixFracBits);
    out[2] = clamp((m20 * i0 + m21 * i1 + m22 * i2) >> kMatrixFracBits);
  }
}
}  // namespace

namespace {
void MatrixRowPlainSse2(const int16_t* m, const uint16_t* src, uint16_t* dst, uint32_t count);
}  // namespace

void MatrixRowPlain(const int16_t* m, const uint16_t* src, uint16_t* dst, uint32_t count) {
  SelectMatrixRow(m, false)(m, src, dst, count);
}

namespace {
template <typename Sum>
void MatrixRowMmxT(const int16_t* m, const uint16_t* src, uint16_t* dst, uint32_t count) {
  const Sum m00 = m[0], m01 = m[1], m02 = m[2], m03 = m[3];
  const Sum m10 = m[4], m11 = m[5], m12 = m[6], m13 = m[7];
  const Sum m20 = m[8], m21 = m[9], m22 = m[10], m23 = m[11];
  // Saturation of (value - 32768) to 16 signed bits, then 32768 back.
  auto clamp = [](Sum v) -> uint16_t {
    return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
  };
  for (uint32_t px = count; px-- > 0;) {
    const uint16_t* in = src + 4 * px;
    // Inputs are halved first, so that they fit signed 16-bit lanes.
    const Sum h0 = in[0] >> 1, h1 = in[1] >> 1, h2 = in[2] >> 1, h3 = in[3] >> 1;
    uint16_t* out = dst + 4 * px;
    out[0] = clamp((m00 * h0 + m01 * h1 + m02 * h2 + m03 * h3) >> (kMatrixFracBits - 1));
    out[1] = clamp((m10 * h0 + m11 * h1 + m12 * h2 + m13 * h3) >> (kMatrixFracBits - 1));
    out[2] = clamp((m20 * h0 + m21 * h1 + m22 * h2 + m23 * h3) >> (kMatrixFracBits - 1));
    // The fourth lane holds the third row's last two products alone.
    out[3] = clamp((m22 * h2 + m23 * h3) >> (kMatrixFracBits - 1));
  }
}

// Two pixels of four u16 per register. pmaddwd gives the pair sums of each
// row; they are added up to (s0, s1, s2, z) per pixel in 32 bits, where z is
// the third row's last pair (the fourth lane of the MMX form).
inline void MatrixSums(__m128i x, __m128i r0, __m128i r1, __m128i r2, __m128i& a, __m128i& b) {
  const __m128i X = _mm_madd_epi16(x, r0), Y = _mm_madd_epi16(x, r1), Z = _mm_madd_epi16(x, r2);
  const __m128i lo = _mm_unpacklo_epi32(X, Y), hi = _mm_unpackhi_epi32(X, Y);
  const __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
  const __m128i s2 = _mm_add_epi32(Z, _mm_srli_epi64(Z, 32));
  a = _mm_unpacklo_epi64(s01, s2);
  b = _mm_unpackhi_epi64(s01, s2);
}

// Clamps 32-bit values to 0..65535: signed saturation of v - 32768, then
// 32768 back.
inline __m128i ClampPackU16(__m128i a, __m128i b) {
  const __m128i k = _mm_set1_epi32(kSignedOffset);
  const __m128i r = _mm_packs_epi32(_mm_sub_epi32(a, k), _mm_sub_epi32(b, k));
  return _mm_xor_si128(r, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
}

inline __m128i MatrixRowVector(const int16_t* m, int r, bool fourth) {
  const int16_t m3 = fourth ? m[4 * r + 3] : 0;
  return _mm_setr_epi16(m[4 * r], m[4 * r + 1], m[4 * r + 2], m3, m[4 * r], m[4 * r + 1],
                        m[4 * r + 2], m3);
}

// Plain form for matrices whose row sums fit 32 bits. Inputs are offset by
// -32768 to fit signed lanes and the matrix row times 32768 is added back,
// which gives the exact sums; the fourth output value keeps its content.
void MatrixRowPlainSse2(const int16_t* m, const uint16_t* src, uint16_t* dst, uint32_t count) {
  const __m128i r0 = MatrixRowVector(m, 0, false), r1 = MatrixRowVector(m, 1, false),
                r2 = MatrixRowVector(m, 2, false);
  const __m128i bias = _mm_setr_epi32(kSignedOffset * (m[0] + m[1] + m[2]), kSignedOffset * (m[4] + m[5] + m[6]),
                                      kSignedOffset * (m[8] + m[9] + m[10]), 0);
  const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const __m128i keep = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  uint32_t px = 0;
  for (; px + 2 <= count; px += 2) {
    const __m128i x = _mm_xor_si128(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * px)), flip);
    __m128i a, b;
    MatrixSums(x, r0, r1, r2, a, b);
    a = _mm_srai_epi32(_mm_add_epi32(a, bias), kMatrixFracBits);
    b = _mm_srai_epi32(_mm_add_epi32(b, bias), kMatrixFracBits);
    __m128i* out = reinterpret_cast<__m128i*>(dst + 4 * px);
    const __m128i old = _mm_and_si128(_mm_loadu_si128(out), keep);
    _mm_storeu_si128(out, _mm_or_si128(_mm_andnot_si128(keep, ClampPackU16(a, b)), old));
  }
  if (px < count) MatrixRowPlainT<int32_t>(m, src + 4 * px, dst + 4 * px, count - px);
}

// MMX form for matrices whose lane sums fit 32 bits.
void MatrixRowMmxSse2(const int16_t* m, const uint16_t* src, uint16_t* dst, uint32_t count) {
  const __m128i r0 = MatrixRowVector(m, 0, true), r1 = MatrixRowVector(m, 1, true),
                r2 = MatrixRowVector(m, 2, true);
  uint32_t px = 0;
  for (; px + 2 <= count; px += 2) {
    const __m128i x =
        _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * px)), 1);
    __m128i a, b;
    MatrixSums(x, r0, r1, r2, a, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * px),
                     ClampPackU16(_mm_srai_epi32(a, kMatrixFracBits - 1), _mm_srai_epi32(b, kMatrixFracBits - 1)));
  }
  if (px < count) MatrixRowMmxT<int32_t>(m, src + 4 * px, dst + 4 * px, count - px);
}
}  // namespace

void MatrixRowMmx(const int16_t* m, const uint16_t* src, uint16_t* dst, uint32_t count) {
  SelectMatrixRow(m, true)(m, src, dst, count);
}

ZrcmMatrixRow SelectMatrixRow(const int16_t* m, bool mmx) {
  // Row sums stay in 32 bits unless a row's coefficient magnitudes add up to
  // 4.0 or more (8.0 for the MMX form, whose inputs are halved); such
  // matrices take 64-bit sums, which saturate instead of wrapping. The plain
  // form reads three coefficients of a row, the MMX form four.
  const int columns = mmx ? 4 : 3;
  int32_t widest = 0;
  for (int r = 0; r < 3; ++r) {
    int32_t w = 0;
    for (int c = 0; c < columns; ++c) w += std::abs(int32_t(m[4 * r + c]));
    widest = w > widest ? w : widest;
  }
  if (mmx) return widest < kMmxRowLimit ? MatrixRowMmxSse2 : MatrixRowMmxT<int64_t>;
  return widest < kPlainRowLimit ? MatrixRowPlainSse2 : MatrixRowPlainT<int64_t>;
}
}  // namespace zrcm
