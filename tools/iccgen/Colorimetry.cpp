/*
 * Colour arithmetic for the profile tables: chromaticities to matrices, white adaptation, XYZ to
 * and from Lab, and 16-bit encodings. The functions hold no state, and each conversion must get
 * the same white in both directions to round-trip.
 */
#include "Colorimetry.h"

#include <algorithm>
#include <cmath>

namespace iccgen {

namespace {

// CIE constants in their exact rational form.
const double kEpsilon = 216.0 / 24389.0;
const double kKappa = 24389.0 / 27.0;

// The branches meet at kEpsilon, where kKappa * t is 8 and both give 24/116.
double LabF(double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0; }

double LabFInverse(double f)
{
    const double f3 = f * f * f;
    return f3 > kEpsilon ? f3 : (116.0 * f - 16.0) / kKappa;
}

} // namespace

Vec3 Colorimetry::D50() { return {0.9642, 1.0, 0.8249}; }

// Scales to Y = 1, so c.y must not be 0. The chromaticity 0.3127, 0.3290 gives about 0.9505, 1,
// 1.0891.
Vec3 Colorimetry::WhiteXYZ(Chromaticity c) { return {c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y}; }

Mat3 Colorimetry::RgbToXyz(Chromaticity r, Chromaticity g, Chromaticity b, Chromaticity white)
{
    const Mat3 prim = Mat3::FromColumns(WhiteXYZ(r), WhiteXYZ(g), WhiteXYZ(b));
    // Solves for the strength of each primary that makes RGB (1, 1, 1) land exactly on the white.
    const Vec3 s = prim.Inverse().Apply(WhiteXYZ(white));
    return prim * Mat3::Diagonal(s);
}

// Scales in cone space so that fromWhite maps to toWhite; equal whites give the identity apart
// from rounding.
Mat3 Colorimetry::Bradford(const Vec3& fromWhite, const Vec3& toWhite)
{
    Mat3 cone;
    cone.m = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
    const Vec3 src = cone.Apply(fromWhite);
    const Vec3 dst = cone.Apply(toWhite);
    return cone.Inverse() * Mat3::Diagonal({dst[0] / src[0], dst[1] / src[1], dst[2] / src[2]}) * cone;
}

Vec3 Colorimetry::XyzToLab(const Vec3& xyz, const Vec3& white)
{
    const double fx = LabF(xyz[0] / white[0]);
    const double fy = LabF(xyz[1] / white[1]);
    const double fz = LabF(xyz[2] / white[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Vec3 Colorimetry::LabToXyz(const Vec3& lab, const Vec3& white)
{
    const double fy = (lab[0] + 16.0) / 116.0;
    const double fx = fy + lab[1] / 500.0;
    const double fz = fy - lab[2] / 200.0;
    return {LabFInverse(fx) * white[0], LabFInverse(fy) * white[1], LabFInverse(fz) * white[2]};
}

// Switches at 0.04045, unlike CameraRendering::Linear, so the two differ slightly between the
// thresholds.
double Colorimetry::SrgbDecode(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Colorimetry::SrgbEncode(double lin)
{
    if (lin <= 0.0)
        return 0.0;
    return lin <= 0.0031308 ? lin * 12.92 : 1.055 * std::pow(lin, 1.0 / 2.4) - 0.055;
}

void Colorimetry::EncodeLab16(const Vec3& lab, uint16_t out[3])
{
    // L = 100 becomes 65280, not 65535, and a neutral a or b becomes 32768.
    const double v[3] = {lab[0] * 652.8, (lab[1] + 128.0) * 256.0, (lab[2] + 128.0) * 256.0};
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint16_t>(std::clamp(std::floor(v[i] + 0.5), 0.0, 65535.0));
}

// Does not clamp: 65535 decodes to an L of about 100.39, which BuildReverseGrid reaches at its
// last node.
Vec3 Colorimetry::DecodeLab16(double l16, double a16, double b16)
{
    return {l16 / 652.8, a16 / 256.0 - 128.0, b16 / 256.0 - 128.0};
}

uint16_t Colorimetry::ToU16(double unit)
{
    // Rounds to nearest, so 0.5 gives 32768; the clamp keeps values outside 0..1 from wrapping in
    // the cast.
    return static_cast<uint16_t>(std::clamp(std::floor(unit * 65535.0 + 0.5), 0.0, 65535.0));
}

} // namespace iccgen
