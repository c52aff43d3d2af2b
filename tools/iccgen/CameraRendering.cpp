/*
 * Models a camera's rendering in both directions and samples it into lookup tables. The
 * constructor prepares the tone table and the combined colour matrix; Render takes one encoded
 * camera colour through them to Lab, and BuildGrid calls it for each node. BuildReverseGrid runs
 * the inverse steps in the opposite order, so a change to a step in Render needs its counterpart
 * there.
 */
#include "CameraRendering.h"

#include <algorithm>
#include <cmath>

#include "Colorimetry.h"

namespace iccgen {

CameraRendering::CameraRendering(const Data& data) : m_data(data), m_p(DifferenceToRgb() * data.colourDifference)
{
    const auto& t = data.tone;
    m_tone.assign(4096, 0);
    // Starts at 1, so level 0 stays 0 whatever the curve's constants would give.
    for (int e = 1; e < 4096; ++e) {
        const double x = e / 1800.0;
        double y;
        if (x < t[0])
            y = ((t[2] * x + t[3]) * x + t[4]) * x + t[5];
        else if (x < t[1])
            y = t[6] * std::pow(x, t[7]) + t[8];
        else
            y = t[9] * std::pow(x - t[10], t[11]) + t[12];
        // Clamped before the cast, because a value outside 0 to 4095 would break the 12-bit range
        // that Render divides by.
        m_tone[e] = static_cast<uint16_t>(std::clamp(y * 3520.0, 0.0, 4095.0));
    }
}

double CameraRendering::Linear(double v)
{
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Inverse of Linear for values above 0. The threshold is Linear's own divided by 12.92, so both
// switch branches at the same point; change them together.
double CameraRendering::Encode(double lin)
{
    if (lin <= 0.0)
        return 0.0;
    return lin <= 0.03928 / 12.92 ? lin * 12.92 : 1.055 * std::pow(lin, 1.0 / 2.4) - 0.055;
}

Mat3 CameraRendering::SrgbPrimaries()
{
    const Colorimetry::Chromaticity d65{0.3127, 0.3290};
    // The right-hand matrix acts first: RGB to XYZ under D65, then adaptation to D50.
    return Colorimetry::Bradford(Colorimetry::WhiteXYZ(d65), Colorimetry::D50()) *
           Colorimetry::RgbToXyz({0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, d65);
}

Mat3 CameraRendering::AdobePrimaries()
{
    const Colorimetry::Chromaticity d65{0.3127, 0.3290};
    return Colorimetry::Bradford(Colorimetry::WhiteXYZ(d65), Colorimetry::D50()) *
           Colorimetry::RgbToXyz({0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, d65);
}

Mat3 CameraRendering::DifferenceToRgb()
{
    Mat3 c;
    c.m = {1.0, 0.0, 1.4021, 1.0, -0.3455, -0.7146, 1.0, 1.7712, 0.0};
    return c;
}

// With a saturation of 1, m_p becomes the identity apart from rounding. Greys keep their value at
// any saturation, because their colour differences are zero.
Mat3 CameraRendering::ColourDifference(double saturation)
{
    return Mat3::Diagonal({1.0, saturation, saturation}) * DifferenceToRgb().Inverse();
}

Vec3 CameraRendering::Render(const Vec3& encoded) const
{
    Vec3 cam;
    for (int c = 0; c < 3; ++c)
        cam[c] = std::min(Linear(encoded[c]) * 4095.0, 4095.0);
    Vec3 rendered = m_data.camera.Apply(cam);
    Vec3 toned;
    for (int c = 0; c < 3; ++c) {
        // The matrix can give negative or oversized levels, and the result is used as a table
        // index, so it must be held to 0..4095.
        const double v = std::clamp(rendered[c], 0.0, 4095.0);
        toned[c] = m_tone[static_cast<int>(v)] / 4095.0;
    }
    Vec3 rgb = m_p.Apply(toned);
    // The toned values count as encoded, so they are decoded once more before the primaries
    // matrix, which expects linear RGB.
    for (double& v : rgb)
        v = Linear(std::clamp(v, 0.0, 1.0));
    const Vec3 xyz = m_data.primaries.Apply(rgb);
    return Colorimetry::XyzToLab(xyz, Colorimetry::D50());
}

std::vector<uint16_t> CameraRendering::BuildGrid() const
{
    std::vector<uint16_t> grid;
    grid.reserve(kGridPoints * kGridPoints * kGridPoints * 3);
    for (int i = 0; i < kGridPoints; ++i)
        for (int j = 0; j < kGridPoints; ++j)
            for (int k = 0; k < kGridPoints; ++k) {
                // 31 is kGridPoints - 1, which puts the last node exactly at 1.0; the two must
                // change together.
                Vec3 lab = Render({i / 31.0, j / 31.0, k / 31.0});
                lab[0] = std::clamp(lab[0], 0.0, 100.0);
                lab[1] = std::clamp(lab[1], -128.0, 127.0);
                lab[2] = std::clamp(lab[2], -128.0, 127.0);
                uint16_t enc[3];
                Colorimetry::EncodeLab16(lab, enc);
                grid.insert(grid.end(), enc, enc + 3);
            }
    return grid;
}

std::vector<uint16_t> CameraRendering::BuildReverseGrid(int points) const
{
    // Undo the rendering step by step; the tone curve is inverted by search.
    const Mat3 toXyzInv = m_data.primaries.Inverse();
    const Mat3 pInv = m_p.Inverse();
    const Mat3 camInv = m_data.camera.Inverse();
    std::vector<uint16_t> grid;
    for (int i = 0; i < points; ++i)
        for (int j = 0; j < points; ++j)
            for (int k = 0; k < points; ++k) {
                // points must be at least 2, as the step divides by points - 1. With 17 points the
                // step is 4095.9375.
                const double s = 65535.0 / (points - 1);
                const Vec3 lab = Colorimetry::DecodeLab16(i * s, j * s, k * s);
                Vec3 rgb = toXyzInv.Apply(Colorimetry::LabToXyz(lab, Colorimetry::D50()));
                // Lab nodes outside the rendered gamut are clipped here to the nearest limit in
                // each channel.
                for (double& v : rgb)
                    v = Encode(std::clamp(v, 0.0, 1.0));
                Vec3 toned = pInv.Apply(rgb);
                Vec3 linearLevel;
                for (int c = 0; c < 3; ++c) {
                    const double want = std::clamp(toned[c], 0.0, 1.0) * 4095.0;
                    size_t level = 0;
                    // Finds the first level whose tone value reaches the wanted one, which relies
                    // on a curve that does not fall. If none does, the search stops at the last
                    // level, 4095.
                    while (level + 1 < m_tone.size() && m_tone[level] < want)
                        ++level;
                    linearLevel[c] = static_cast<double>(level);
                }
                Vec3 cam = camInv.Apply(linearLevel);
                for (int c = 0; c < 3; ++c)
                    grid.push_back(Colorimetry::ToU16(Encode(std::clamp(cam[c] / 4095.0, 0.0, 1.0))));
            }
    return grid;
}

} // namespace iccgen
