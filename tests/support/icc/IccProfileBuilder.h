// Builds small ICC profiles byte by byte for the colour-engine tests: header,
// tag table and tag bodies ('desc', 'XYZ ', 'sf32', 'curv', 'para', 'mft1',
// 'mft2', 'mAB ', 'mBA '), with helpers that sample colour models into the
// tables of RGB, CMYK, grey and Lab profiles.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zrtest {

constexpr uint32_t IccSig(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint8_t(s[3]);
}

using Bytes = std::vector<uint8_t>;

class IccProfileBuilder {
 public:
  IccProfileBuilder(uint32_t deviceClass, uint32_t dataSpace, uint32_t connectionSpace,
                    uint32_t version = 0x02100000);
  // The header's connection-space white (D50 by default).
  void SetIlluminant(double x, double y, double z);
  // Adds a tag with its full body (type signature first).
  void AddTag(uint32_t signature, const Bytes& body);
  // Adds a tag entry that shares the data of an earlier tag.
  void AddSharedTag(uint32_t signature, uint32_t existing);
  Bytes Build() const;

 private:
  struct Tag {
    uint32_t signature;
    int bodyIndex;
  };
  uint32_t m_class, m_dataSpace, m_pcs, m_version;
  double m_illuminant[3] = {0.9642, 1.0, 0.8249};
  std::vector<Tag> m_tags;
  std::vector<Bytes> m_bodies;
};

// Tag bodies.
Bytes IccDesc(const std::string& text);
Bytes IccXYZ(double x, double y, double z);
Bytes IccSf32(const std::vector<double>& values);
Bytes IccCurvGamma(uint16_t u8Fixed8);
Bytes IccCurvTable(const std::vector<uint16_t>& table);
Bytes IccPara(uint16_t functionType, const std::vector<double>& params);

// A table-based tag described by functions: input curves (per channel,
// 0..1 -> 0..1), the CLUT function (in[] of inputs values 0..1, out[] of
// outputs values 0..1) and output curves.
struct IccLutModel {
  int inputs = 3, outputs = 3;
  int gridPoints = 17;
  int inEntries = 256, outEntries = 256;  // mft2 table lengths
  std::function<double(int channel, double x)> inCurve;   // null: identity
  std::function<void(const double* in, double* out)> clut;
  std::function<double(int channel, double x)> outCurve;  // null: identity
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
Bytes IccMft1(const IccLutModel& spec);
Bytes IccMft2(const IccLutModel& spec);
// 'mAB ' (atob) or 'mBA ': A curves on the device side, a CLUT of 16-bit
// values, M curves and matrix (when withMatrix), B curves on the
// connection side. Curves are sampled as 'curv' tables of 256 entries.
Bytes IccLutAB(const IccLutModel& spec, bool atob, bool withMatrix, bool withClut = true);

// Colour models used to fill the tables (D50 connection space).
// sRGB-like device RGB (gamma 2.2, D50-adapted sRGB primaries) to XYZ.
void ModelRgbToXYZ(const double* rgb, double* xyz);
void ModelXYZToRgb(const double* xyz, double* rgb);
void ModelXYZToLinearRgb(const double* xyz, double* lin);
// A synthetic CMYK press: CMYK to XYZ and the inverse with 50 % grey
// component replacement.
void ModelCmykToXYZ(const double* cmyk, double* xyz);
void ModelXYZToCmyk(const double* xyz, double* cmyk);
void IccXYZToLab(const double* xyz, double* lab);
void IccLabToXYZ(const double* lab, double* xyz);
// Lab to 0..1 on the 16-bit ICC encodings: version 2 (L 100 = 65280) or 4.
void IccEncodeLab(const double* lab, double* out, bool v4);
void IccDecodeLab(const double* in, double* lab, bool v4);

// Ready-made profiles.
// Matrix/TRC RGB display profile with D50 sRGB colorants; the tone curve is
// a 'curv' gamma when gamma8 is non-zero, else a 1024-entry sRGB table.
Bytes MakeMatrixTrcRgb(uint16_t gamma8, uint32_t version = 0x02100000);
// Grey display profile with a 'kTRC' gamma.
Bytes MakeGrayProfile(uint16_t gamma8);
// RGB or CMYK profile with A2B0 and B2A0 of the given type ('mft1', 'mft2'
// or 'mAB '/'mBA ' for lutAB) and a Lab connection space.
enum class IccTableKind { kMft1, kMft2, kLutAB };
Bytes MakeTableRgb(IccTableKind kind);
Bytes MakeTableCmyk(IccTableKind kind);
// Lab (or 'Lch ') data and connection space, identity tables.
Bytes MakeLabIdentity(bool lch = false);

}  // namespace zrtest
