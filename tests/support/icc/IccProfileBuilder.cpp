/*
 * Assembles ICC profiles in memory from tag bodies and simple colour models. The builder collects
 * bodies and signatures, and Build lays out header, tag table and data in one pass. The Icc
 * functions encode single tag bodies; the table encoders sample an IccLutModel's curves and CLUT
 * function on a grid. The Make functions join the two, feeding the Model conversions through the
 * Lab encoding into the tables. Numbers are written big-endian, and table values are fractions
 * from 0 to 1 until they are rounded to 8 or 16 bits.
 */
#include "support/icc/IccProfileBuilder.h"

#include <algorithm>
#include <cmath>

namespace zrtest {
namespace {

void Put8(Bytes& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}
// Signed 16.16 fixed point: 1.0 becomes 0x00010000 and 0.9642 becomes 63190. The step through
// int32_t gives negative values their two's complement form; converting a negative double straight
// to unsigned is undefined.
void PutS15(Bytes& b, double v) { Put32(b, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0)))); }
void Set32(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 24);
  b[at + 1] = uint8_t(v >> 16);
  b[at + 2] = uint8_t(v >> 8);
  b[at + 3] = uint8_t(v);
}
// Pads relative to the start of b, so inside a tag body it aligns to the tag, which Build in turn
// places on a multiple of four.
void Align4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}
double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// Clamping first keeps a value just above 1 from wrapping round to near 0. 0.5 gives 32767.5 and
// rounds to 32768.
uint16_t To16(double v) { return static_cast<uint16_t>(std::lround(Clamp01(v) * 65535.0)); }
uint8_t To8(double v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0)); }

// The CLUT in ICC order (first input slowest), values 0..1.
std::vector<double> SampleClut(const IccLutModel& s, const std::vector<int>& points) {
  // The node count is the product of the points of the inputs in use; surplus entries of points
  // are ignored.
  size_t n = 1;
  for (int k = 0; k < s.inputs; ++k) n *= points[k];
  std::vector<double> out(n * s.outputs);
  std::vector<int> idx(s.inputs, 0);
  for (size_t node = 0; node < n; ++node) {
    // Four slots each, so a model may have at most four inputs and four outputs.
    double in[4] = {0, 0, 0, 0}, o[4] = {0, 0, 0, 0};
    // Maps the first grid point to 0 and the last to 1, so an axis needs at least two points to
    // avoid a division by zero.
    for (int k = 0; k < s.inputs; ++k) in[k] = double(idx[k]) / (points[k] - 1);
    s.clut(in, o);
    for (int c = 0; c < s.outputs; ++c) out[node * s.outputs + c] = o[c];
    // Counts up like an odometer, last input fastest: with 3 points on two axes the order is
    // (0,0), (0,1), (0,2), (1,0). The CLUT must be stored in this order.
    for (int k = s.inputs - 1; k >= 0; --k) {
      if (++idx[k] < points[k]) break;
      idx[k] = 0;
    }
  }
  return out;
}

// An unset function stands for the identity, so models name only the curves they need.
double Curve(const std::function<double(int, double)>& f, int c, double x) {
  return f ? f(c, x) : x;
}

Bytes CurvFrom(const std::function<double(int, double)>& f, int c) {
  std::vector<uint16_t> t(256);
  for (int i = 0; i < 256; ++i) t[i] = To16(Curve(f, c, i / 255.0));
  return IccCurvTable(t);
}

const double kD50[3] = {0.9642, 1.0, 0.8249};
// D50-adapted sRGB colorants (columns r, g, b).
const double kRgbToXYZ[9] = {0.4360747, 0.2225045, 0.0139322, 0.3850649, 0.7168786,
                             0.0971045, 0.1430804, 0.0606169, 0.7141733};

// Cofactors divided by the determinant, so a singular matrix is not allowed. r must not be the
// same array as m, because entries of m are still read after r is partly written.
void Invert3(const double* m, double* r) {
  double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[3] * (m[1] * m[8] - m[2] * m[7]) +
               m[6] * (m[1] * m[5] - m[2] * m[4]);
  r[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  r[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  r[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  r[3] = (m[5] * m[6] - m[3] * m[8]) / det;
  r[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  r[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  r[6] = (m[3] * m[7] - m[4] * m[6]) / det;
  r[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  r[8] = (m[0] * m[4] - m[1] * m[3]) / det;
}
// The matrix is stored column by column. The result goes through r so that in and out may be the
// same array.
void Apply3(const double* m, const double* in, double* out) {
  double r[3];
  for (int j = 0; j < 3; ++j) r[j] = in[0] * m[j] + in[1] * m[3 + j] + in[2] * m[6 + j];
  for (int j = 0; j < 3; ++j) out[j] = r[j];
}
}  // namespace

IccProfileBuilder::IccProfileBuilder(uint32_t deviceClass, uint32_t dataSpace,
                                     uint32_t connectionSpace, uint32_t version)
    : m_class(deviceClass), m_dataSpace(dataSpace), m_pcs(connectionSpace), m_version(version) {}

void IccProfileBuilder::SetIlluminant(double x, double y, double z) {
  m_illuminant[0] = x;
  m_illuminant[1] = y;
  m_illuminant[2] = z;
}

// Stores the body apart from its tag entry, which refers to it by index; that is what lets several
// tags share one body. Repeated signatures are not checked.
void IccProfileBuilder::AddTag(uint32_t signature, const Bytes& body) {
  m_bodies.push_back(body);
  m_tags.push_back({signature, static_cast<int>(m_bodies.size() - 1)});
}

// The existing tag must have been added before. If no tag has that signature, nothing is added and
// no error is raised.
void IccProfileBuilder::AddSharedTag(uint32_t signature, uint32_t existing) {
  for (const Tag& t : m_tags)
    if (t.signature == existing) {
      // push_back may move the vector under the running loop, so the return has to follow at once.
      m_tags.push_back({signature, t.bodyIndex});
      return;
    }
}

// Writes the parts in file order and fills in later what is not known yet: the total size and the
// table's offsets. The builder is not changed, so it can be extended and built again.
Bytes IccProfileBuilder::Build() const {
  Bytes b;
  Put32(b, 0);  // size, set below
  Put32(b, 0);
  Put32(b, m_version);
  Put32(b, m_class);
  Put32(b, m_dataSpace);
  Put32(b, m_pcs);
  // A fixed date keeps the output identical from run to run.
  const uint16_t date[6] = {2026, 1, 1, 0, 0, 0};
  for (uint16_t d : date) Put16(b, d);
  Put32(b, IccSig("acsp"));
  for (int i = 0; i < 6; ++i) Put32(b, 0);  // platform, flags, maker, model, attributes
  Put32(b, 0);                               // intent
  for (double v : m_illuminant) PutS15(b, v);
  Put32(b, 0);  // creator
  // The fields so far take 84 bytes; zeros fill the header up to its fixed 128.
  b.resize(128, 0);
  Put32(b, static_cast<uint32_t>(m_tags.size()));
  size_t table = b.size();
  // Reserves 12 bytes per tag now, as the offsets are known only once the bodies are placed.
  b.resize(table + 12 * m_tags.size(), 0);
  std::vector<uint32_t> offsets(m_bodies.size()), sizes(m_bodies.size());
  // Runs over bodies, not tags, so a shared body is written once and its tags get the same offset
  // and size.
  for (size_t i = 0; i < m_bodies.size(); ++i) {
    Align4(b);
    offsets[i] = static_cast<uint32_t>(b.size());
    // The size recorded leaves out the padding after the body.
    sizes[i] = static_cast<uint32_t>(m_bodies[i].size());
    b.insert(b.end(), m_bodies[i].begin(), m_bodies[i].end());
  }
  Align4(b);
  for (size_t i = 0; i < m_tags.size(); ++i) {
    Set32(b, table + 12 * i, m_tags[i].signature);
    Set32(b, table + 12 * i + 4, offsets[m_tags[i].bodyIndex]);
    Set32(b, table + 12 * i + 8, sizes[m_tags[i].bodyIndex]);
  }
  // Comes after the last padding, so the total includes it and is a multiple of four.
  Set32(b, 0, static_cast<uint32_t>(b.size()));
  return b;
}

Bytes IccDesc(const std::string& text) {
  Bytes b;
  Put32(b, IccSig("desc"));
  Put32(b, 0);
  // The count includes the closing NUL: "sRGB" is stored as 5.
  Put32(b, static_cast<uint32_t>(text.size() + 1));
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  Put32(b, 0);  // Unicode language and count
  Put32(b, 0);
  Put16(b, 0);  // ScriptCode code, count and 67 bytes
  Put8(b, 0);
  b.resize(b.size() + 67, 0);
  return b;
}

Bytes IccXYZ(double x, double y, double z) {
  Bytes b;
  Put32(b, IccSig("XYZ "));
  Put32(b, 0);
  PutS15(b, x);
  PutS15(b, y);
  PutS15(b, z);
  return b;
}

Bytes IccSf32(const std::vector<double>& values) {
  Bytes b;
  Put32(b, IccSig("sf32"));
  Put32(b, 0);
  for (double v : values) PutS15(b, v);
  return b;
}

Bytes IccCurvGamma(uint16_t g) {
  Bytes b;
  Put32(b, IccSig("curv"));
  Put32(b, 0);
  // A count of 1 marks the single value as an 8.8 fixed-point gamma instead of a table.
  Put32(b, 1);
  Put16(b, g);
  return b;
}

Bytes IccCurvTable(const std::vector<uint16_t>& t) {
  Bytes b;
  Put32(b, IccSig("curv"));
  Put32(b, 0);
  Put32(b, static_cast<uint32_t>(t.size()));
  for (uint16_t v : t) Put16(b, v);
  return b;
}

// The number of parameters must suit the function type; it is not checked here.
Bytes IccPara(uint16_t type, const std::vector<double>& params) {
  Bytes b;
  Put32(b, IccSig("para"));
  Put32(b, 0);
  Put16(b, type);
  Put16(b, 0);
  for (double v : params) PutS15(b, v);
  return b;
}

// Input tables, CLUT and output tables follow the header in this order. Both entry counts must be
// at least 2, since positions are divided by the count less one.
Bytes IccMft2(const IccLutModel& s) {
  Bytes b;
  Put32(b, IccSig("mft2"));
  Put32(b, 0);
  Put8(b, s.inputs);
  Put8(b, s.outputs);
  Put8(b, s.gridPoints);
  Put8(b, 0);
  for (double m : s.matrix) PutS15(b, m);
  Put16(b, s.inEntries);
  Put16(b, s.outEntries);
  for (int c = 0; c < s.inputs; ++c)
    for (int i = 0; i < s.inEntries; ++i) Put16(b, To16(Curve(s.inCurve, c, double(i) / (s.inEntries - 1))));
  // Four equal axes serve three- and four-input models alike.
  std::vector<double> clut = SampleClut(s, std::vector<int>(4, s.gridPoints));
  for (double v : clut) Put16(b, To16(v));
  for (int c = 0; c < s.outputs; ++c)
    for (int i = 0; i < s.outEntries; ++i) Put16(b, To16(Curve(s.outCurve, c, double(i) / (s.outEntries - 1))));
  return b;
}

// Unlike 'mft2' this type stores no entry counts, because its curves always have 256 entries of
// one byte.
Bytes IccMft1(const IccLutModel& s) {
  Bytes b;
  Put32(b, IccSig("mft1"));
  Put32(b, 0);
  Put8(b, s.inputs);
  Put8(b, s.outputs);
  Put8(b, s.gridPoints);
  Put8(b, 0);
  for (double m : s.matrix) PutS15(b, m);
  for (int c = 0; c < s.inputs; ++c)
    for (int i = 0; i < 256; ++i) Put8(b, To8(Curve(s.inCurve, c, i / 255.0)));
  std::vector<double> clut = SampleClut(s, std::vector<int>(4, s.gridPoints));
  for (double v : clut) Put8(b, To8(v));
  for (int c = 0; c < s.outputs; ++c)
    for (int i = 0; i < 256; ++i) Put8(b, To8(Curve(s.outCurve, c, i / 255.0)));
  return b;
}

// Writes the B curves, then the optional matrix with M curves, then the optional CLUT with A
// curves. The five offset slots are B, matrix, M, CLUT and A; a slot left at zero means the
// element is absent. Offsets count from the start of the tag.
Bytes IccLutAB(const IccLutModel& s, bool atob, bool withMatrix, bool withClut) {
  Bytes b;
  Put32(b, IccSig(atob ? "mAB " : "mBA "));
  Put32(b, 0);
  Put8(b, s.inputs);
  Put8(b, s.outputs);
  Put16(b, 0);
  const size_t offsets = b.size();
  for (int i = 0; i < 5; ++i) Put32(b, 0);
  const int pcsSide = atob ? s.outputs : s.inputs;
  const int deviceSide = atob ? s.inputs : s.outputs;
  // A curves are the device-side curves: the input curves of 'mAB ' and the
  // output curves of 'mBA '; B curves the connection-side ones.
  auto aCurve = atob ? s.inCurve : s.outCurve;
  auto bCurve = atob ? s.outCurve : s.inCurve;
  // Stores the offset of the first curve in the slot; the others are found by following on, each
  // starting on a multiple of four.
  auto putCurves = [&](int slot, int n, const std::function<double(int, double)>& f) {
    Align4(b);
    Set32(b, offsets + 4 * slot, static_cast<uint32_t>(b.size()));
    for (int c = 0; c < n; ++c) {
      Align4(b);
      Bytes curve = CurvFrom(f, c);
      b.insert(b.end(), curve.begin(), curve.end());
    }
  };
  putCurves(0, pcsSide, bCurve);
  if (withMatrix) {
    Align4(b);
    Set32(b, offsets + 4, static_cast<uint32_t>(b.size()));
    for (double m : s.matrix) PutS15(b, m);
    // The matrix element is nine factors and three offsets, here zero.
    for (int i = 0; i < 3; ++i) PutS15(b, 0.0);
    // The null function yields identity M curves, which accompany the matrix.
    putCurves(2, pcsSide, nullptr);
  }
  if (withClut) {
    Align4(b);
    Set32(b, offsets + 12, static_cast<uint32_t>(b.size()));
    // The grid field has 16 bytes whatever the number of inputs; unused dimensions are zero.
    for (int i = 0; i < 16; ++i) Put8(b, i < s.inputs ? s.gridPoints : 0);
    // Two bytes per CLUT value, matching the Put16 below.
    Put8(b, 2);
    Put8(b, 0);
    Put16(b, 0);
    std::vector<double> clut = SampleClut(s, std::vector<int>(4, s.gridPoints));
    for (double v : clut) Put16(b, To16(v));
    putCurves(4, deviceSide, aCurve);
  }
  Align4(b);
  return b;
}

// Uses a plain 2.2 power, not the piecewise sRGB curve.
void ModelRgbToXYZ(const double* rgb, double* xyz) {
  double lin[3];
  for (int i = 0; i < 3; ++i) lin[i] = std::pow(Clamp01(rgb[i]), 2.2);
  Apply3(kRgbToXYZ, lin, xyz);
}

// Leaves the result unclamped, so colours outside the gamut come out below 0 or above 1. The
// 16-bit RGB tables use this.
void ModelXYZToLinearRgb(const double* xyz, double* lin) {
  double inv[9];
  Invert3(kRgbToXYZ, inv);
  Apply3(inv, xyz, lin);
}

void ModelXYZToRgb(const double* xyz, double* rgb) {
  double inv[9], lin[3];
  Invert3(kRgbToXYZ, inv);
  Apply3(inv, xyz, lin);
  for (int i = 0; i < 3; ++i) rgb[i] = std::pow(Clamp01(lin[i]), 1.0 / 2.2);
}

// Ink and black multiply as transmittances. The scaling keeps linear light between 0.02 for full
// ink and 0.97 for bare paper.
void ModelCmykToXYZ(const double* cmyk, double* xyz) {
  double lin[3];
  for (int i = 0; i < 3; ++i) {
    double p = (1.0 - Clamp01(cmyk[i])) * (1.0 - Clamp01(cmyk[3]));
    lin[i] = std::pow(p, 1.6) * 0.95 + 0.02;
  }
  Apply3(kRgbToXYZ, lin, xyz);
}

void ModelXYZToCmyk(const double* xyz, double* cmyk) {
  double inv[9], lin[3], p[3];
  Invert3(kRgbToXYZ, inv);
  Apply3(inv, xyz, lin);
  for (int i = 0; i < 3; ++i) p[i] = std::pow(Clamp01((lin[i] - 0.02) / 0.95), 1.0 / 1.6);
  // Half of the darkness common to all inks goes to black. For p = 0.6, 0.4, 0.2, k is 0.2 and the
  // inks are 0.25, 0.5, 0.75; the forward model gives 0.75 * 0.8 = 0.6 back. k stays at or below
  // 0.5, so the division below is by at least 0.5.
  double k = 0.5 * (1.0 - std::max(p[0], std::max(p[1], p[2])));
  for (int i = 0; i < 3; ++i) cmyk[i] = Clamp01(1.0 - p[i] / (1.0 - k));
  cmyk[3] = k;
}

void IccXYZToLab(const double* xyz, double* lab) {
  // 216 / 24389 is (6/29) cubed, where the cube root and the straight line meet; the inverse below
  // switches at 6/29 to match.
  auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
  double fx = f(xyz[0] / kD50[0]), fy = f(xyz[1] / kD50[1]), fz = f(xyz[2] / kD50[2]);
  lab[0] = 116.0 * fy - 16.0;
  lab[1] = 500.0 * (fx - fy);
  lab[2] = 200.0 * (fy - fz);
}

void IccLabToXYZ(const double* lab, double* xyz) {
  auto finv = [](double t) { return t > 6.0 / 29.0 ? t * t * t : (116.0 * t - 16.0) * 27.0 / 24389.0; };
  double fy = (lab[0] + 16.0) / 116.0;
  xyz[0] = finv(fy + lab[1] / 500.0) * kD50[0];
  xyz[1] = finv(fy) * kD50[1];
  xyz[2] = finv(fy - lab[2] / 200.0) * kD50[2];
}

// The two versions scale differently. In the older 16-bit form L = 100 is 65280 of 65535 and a = 0
// is 32768; in v4, L = 100 is full scale and a = 0 is 128 / 255. Encoder and decoder must be given
// the same v4 value.
void IccEncodeLab(const double* lab, double* out, bool v4) {
  if (v4) {
    out[0] = lab[0] / 100.0;
    out[1] = (lab[1] + 128.0) / 255.0;
    out[2] = (lab[2] + 128.0) / 255.0;
  } else {
    out[0] = lab[0] * 652.8 / 65535.0;
    out[1] = (lab[1] + 128.0) * 256.0 / 65535.0;
    out[2] = (lab[2] + 128.0) * 256.0 / 65535.0;
  }
  for (int i = 0; i < 3; ++i) out[i] = Clamp01(out[i]);
}

void IccDecodeLab(const double* in, double* lab, bool v4) {
  if (v4) {
    lab[0] = in[0] * 100.0;
    lab[1] = in[1] * 255.0 - 128.0;
    lab[2] = in[2] * 255.0 - 128.0;
  } else {
    // Full scale decodes to about 100.4 here, slightly above white.
    lab[0] = in[0] * 65535.0 / 652.8;
    lab[1] = in[1] * 65535.0 / 256.0 - 128.0;
    lab[2] = in[2] * 65535.0 / 256.0 - 128.0;
  }
}

// A nonzero gamma8 is an 8.8 gamma; zero selects a 1024-entry table of the sRGB curve.
Bytes MakeMatrixTrcRgb(uint16_t gamma8, uint32_t version) {
  IccProfileBuilder p(IccSig("mntr"), IccSig("RGB "), IccSig("XYZ "), version);
  p.AddTag(IccSig("desc"), IccDesc(gamma8 ? "Test RGB gamma" : "Test RGB sRGB curve"));
  p.AddTag(IccSig("wtpt"), IccXYZ(0.9642, 1.0, 0.8249));
  p.AddTag(IccSig("rXYZ"), IccXYZ(kRgbToXYZ[0], kRgbToXYZ[1], kRgbToXYZ[2]));
  p.AddTag(IccSig("gXYZ"), IccXYZ(kRgbToXYZ[3], kRgbToXYZ[4], kRgbToXYZ[5]));
  p.AddTag(IccSig("bXYZ"), IccXYZ(kRgbToXYZ[6], kRgbToXYZ[7], kRgbToXYZ[8]));
  if (gamma8) {
    p.AddTag(IccSig("rTRC"), IccCurvGamma(gamma8));
  } else {
    std::vector<uint16_t> t(1024);
    for (int i = 0; i < 1024; ++i) {
      double x = i / 1023.0;
      double y = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
      t[i] = To16(y);
    }
    p.AddTag(IccSig("rTRC"), IccCurvTable(t));
  }
  // Must come after 'rTRC' is added, or the green and blue curves would be missing.
  p.AddSharedTag(IccSig("gTRC"), IccSig("rTRC"));
  p.AddSharedTag(IccSig("bTRC"), IccSig("rTRC"));
  return p.Build();
}

Bytes MakeGrayProfile(uint16_t gamma8) {
  IccProfileBuilder p(IccSig("mntr"), IccSig("GRAY"), IccSig("XYZ "));
  p.AddTag(IccSig("desc"), IccDesc("Test grey"));
  p.AddTag(IccSig("wtpt"), IccXYZ(0.9642, 1.0, 0.8249));
  p.AddTag(IccSig("kTRC"), IccCurvGamma(gamma8));
  return p.Build();
}

namespace {
Bytes TableTag(IccTableKind kind, const IccLutModel& s, bool atob) {
  switch (kind) {
    case IccTableKind::kMft1: return IccMft1(s);
    case IccTableKind::kMft2: return IccMft2(s);
    // Three-to-three tables get a matrix in both directions. With four inks on one side, only the
    // table from Lab to device gets one.
    default: return IccLutAB(s, atob, s.inputs == 3 && s.outputs == 3 ? true : !atob);
  }
}
}  // namespace

Bytes MakeTableRgb(IccTableKind kind) {
  // The one flag picks both the profile version and the Lab encoding, so the two agree.
  const bool v4 = kind == IccTableKind::kLutAB;
  IccProfileBuilder p(IccSig("mntr"), IccSig("RGB "), IccSig("Lab "), v4 ? 0x04200000 : 0x02100000);
  p.AddTag(IccSig("desc"), IccDesc("Test RGB table"));
  p.AddTag(IccSig("wtpt"), IccXYZ(0.9642, 1.0, 0.8249));
  IccLutModel a2b;
  // The tables work on cube roots of linear light, on which Lab is nearly
  // linear: input curves take device values there, output curves back.
  a2b.inCurve = [](int, double x) { return std::pow(x, 2.2 / 3.0); };
  a2b.clut = [v4](const double* t, double* o) {
    double rgb[3], xyz[3], lab[3];
    // Undoes the input curve, since the CLUT receives values that have already passed through it:
    // x to the 2.2/3, then to the 3/2.2, is x.
    for (int i = 0; i < 3; ++i) rgb[i] = std::pow(t[i], 3.0 / 2.2);
    ModelRgbToXYZ(rgb, xyz);
    IccXYZToLab(xyz, lab);
    IccEncodeLab(lab, o, v4);
  };
  p.AddTag(IccSig("A2B0"), TableTag(kind, a2b, true));
  IccLutModel b2a;
  b2a.gridPoints = 33;
  // 16-bit CLUTs hold linear light, offset into 0..1 and gamma encoded, so
  // that they are smooth across the gamut boundary, and the output curves
  // clip. The 8-bit CLUT holds device values, as 8-bit profiles do, for
  // precision near black.
  const bool bytes = kind == IccTableKind::kMft1;
  b2a.clut = [v4, bytes](const double* e, double* o) {
    double lab[3], xyz[3], lin[3];
    IccDecodeLab(e, lab, v4);
    IccLabToXYZ(lab, xyz);
    ModelXYZToLinearRgb(xyz, lin);
    for (int i = 0; i < 3; ++i)
      o[i] = bytes ? std::pow(Clamp01(lin[i]), 1.0 / 2.2)
                   : std::pow(Clamp01((lin[i] + 0.25) / 1.5), 1.0 / 2.2);
  };
  if (!bytes)
    b2a.outCurve = [](int, double y) {
      return std::pow(Clamp01(1.5 * std::pow(y, 2.2) - 0.25), 1.0 / 2.2);
    };
  p.AddTag(IccSig("B2A0"), TableTag(kind, b2a, false));
  p.AddSharedTag(IccSig("A2B1"), IccSig("A2B0"));
  p.AddSharedTag(IccSig("B2A1"), IccSig("B2A0"));
  return p.Build();
}

Bytes MakeTableCmyk(IccTableKind kind) {
  const bool v4 = kind == IccTableKind::kLutAB;
  IccProfileBuilder p(IccSig("prtr"), IccSig("CMYK"), IccSig("Lab "), v4 ? 0x04200000 : 0x02100000);
  p.AddTag(IccSig("desc"), IccDesc("Test CMYK table"));
  p.AddTag(IccSig("wtpt"), IccXYZ(0.9642, 1.0, 0.8249));
  IccLutModel a2b;
  a2b.inputs = 4;
  // Nine points on four axes make 6561 nodes; 33 would make over a million.
  a2b.gridPoints = 9;
  a2b.clut = [v4](const double* c, double* o) {
    double xyz[3], lab[3];
    ModelCmykToXYZ(c, xyz);
    IccXYZToLab(xyz, lab);
    IccEncodeLab(lab, o, v4);
  };
  p.AddTag(IccSig("A2B0"), TableTag(kind, a2b, true));
  IccLutModel b2a;
  b2a.outputs = 4;
  b2a.gridPoints = 33;
  b2a.clut = [v4](const double* e, double* o) {
    double lab[3], xyz[3];
    IccDecodeLab(e, lab, v4);
    IccLabToXYZ(lab, xyz);
    ModelXYZToCmyk(xyz, o);
  };
  p.AddTag(IccSig("B2A0"), TableTag(kind, b2a, false));
  p.AddSharedTag(IccSig("A2B1"), IccSig("A2B0"));
  p.AddSharedTag(IccSig("B2A1"), IccSig("B2A0"));
  return p.Build();
}

// Two grid points and two-entry curves are enough, because linear interpolation between the
// corners reproduces the input. Input and output share one encoding, so values pass through
// without conversion.
Bytes MakeLabIdentity(bool lch) {
  uint32_t space = lch ? IccSig("Lch ") : IccSig("Lab ");
  IccProfileBuilder p(IccSig("abst"), space, space);
  p.AddTag(IccSig("desc"), IccDesc(lch ? "Test Lch identity" : "Test Lab identity"));
  p.AddTag(IccSig("wtpt"), IccXYZ(0.9642, 1.0, 0.8249));
  IccLutModel s;
  s.gridPoints = 2;
  s.inEntries = s.outEntries = 2;
  s.clut = [](const double* in, double* out) {
    for (int i = 0; i < 3; ++i) out[i] = in[i];
  };
  p.AddTag(IccSig("A2B0"), IccMft2(s));
  p.AddTag(IccSig("B2A0"), IccMft2(s));
  return p.Build();
}

}  // namespace zrtest
