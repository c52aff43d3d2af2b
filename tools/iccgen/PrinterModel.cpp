#include "PrinterModel.h"

#include <algorithm>
#include <cmath>

#include "Colorimetry.h"

namespace iccgen {

namespace {

const Colorimetry::Chromaticity kBandR{0.64, 0.33};
const Colorimetry::Chromaticity kBandG{0.30, 0.60};
const Colorimetry::Chromaticity kBandB{0.15, 0.06};
const Colorimetry::Chromaticity kD65{0.3127, 0.3290};
const double kMinTransmission = 1e-5;
// Squared density error below which a colour counts as printable.
const double kReachable = 1e-8;

// Grey component replaced by black: none below 15 % grey, all of it at full grey.
double BlackForGrey(double grey)
{
    if (grey <= 0.15)
        return 0.0;
    return std::pow(std::min(1.0, (grey - 0.15) / 0.85), 1.2);
}

} // namespace

PrinterModel::PrinterModel() : m_surface(0.01), m_dotGain(0.5)
{
    // Single-pass absorption of each ink in the red, green and blue bands.
    m_absorption[0] = {0.80, 0.35, 0.10}; // cyan
    m_absorption[1] = {0.06, 0.80, 0.30}; // magenta
    m_absorption[2] = {0.01, 0.06, 0.82}; // yellow
    m_absorption[3] = {0.87, 0.87, 0.86}; // black
    m_paper = {0.92, 0.92, 0.90};
    // The bands are the sRGB primaries seen under D50: reflectance 1 in all
    // three bands is the D50 white.
    m_bandToXyz = Colorimetry::Bradford(Colorimetry::WhiteXYZ(kD65), Colorimetry::D50()) *
                  Colorimetry::RgbToXyz(kBandR, kBandG, kBandB, kD65);
    m_xyzToBand = m_bandToXyz.Inverse();
}

double PrinterModel::EffectiveFromCoverage(double c) const
{
    c = std::clamp(c, 0.0, 1.0);
    return c + m_dotGain * c * (1.0 - c);
}

double PrinterModel::CoverageFromEffective(double e) const
{
    e = std::clamp(e, 0.0, 1.0);
    const double g = m_dotGain;
    const double disc = (1.0 + g) * (1.0 + g) - 4.0 * g * e;
    return std::clamp(((1.0 + g) - std::sqrt(std::max(0.0, disc))) / (2.0 * g), 0.0, 1.0);
}

Vec3 PrinterModel::Reflectance(const Cmyk& e) const
{
    Vec3 r;
    for (int b = 0; b < 3; ++b) {
        double transmission = 1.0;
        for (int i = 0; i < 4; ++i) {
            const double t = 1.0 - m_absorption[i][b] * e[i];
            transmission *= t * t;
        }
        r[b] = m_surface + (m_paper[b] - m_surface) * transmission;
    }
    return r;
}

Vec3 PrinterModel::PaperXyz() const { return m_bandToXyz.Apply(m_paper); }

Vec3 PrinterModel::Xyz(const Cmyk& cmyk) const
{
    Cmyk e;
    for (int i = 0; i < 4; ++i)
        e[i] = EffectiveFromCoverage(cmyk[i]);
    return m_bandToXyz.Apply(Reflectance(e));
}

Vec3 PrinterModel::RelativeLab(const Cmyk& cmyk) const
{
    const Vec3 xyz = Xyz(cmyk);
    const Vec3 paper = PaperXyz();
    const Vec3 d50 = Colorimetry::D50();
    const Vec3 rel = {xyz[0] * d50[0] / paper[0], xyz[1] * d50[1] / paper[1], xyz[2] * d50[2] / paper[2]};
    return Colorimetry::XyzToLab(rel, d50);
}

namespace {

// Projected Gauss-Newton on three variables bounded to 0..1 for a residual
// of three components, with a forward-difference Jacobian and step halving.
template <class Residual>
std::array<double, 3> MinimizeBounded(std::array<double, 3> x, Residual residual, double* finalCost)
{
    auto costOf = [](const Vec3& r) { return r[0] * r[0] + r[1] * r[1] + r[2] * r[2]; };
    Vec3 r = residual(x);
    double cost = costOf(r);
    for (int iter = 0; iter < 60 && cost > 1e-16; ++iter) {
        double jac[3][3]; // [component][variable]
        for (int i = 0; i < 3; ++i) {
            std::array<double, 3> xh = x;
            const double h = x[i] > 0.5 ? -1e-7 : 1e-7;
            xh[i] += h;
            const Vec3 rh = residual(xh);
            for (int c = 0; c < 3; ++c)
                jac[c][i] = (rh[c] - r[c]) / h;
        }
        // A variable at a bound whose gradient pushes it outwards stays fixed.
        bool freeVar[3];
        for (int i = 0; i < 3; ++i) {
            double g = 0.0;
            for (int c = 0; c < 3; ++c)
                g += jac[c][i] * r[c];
            freeVar[i] = !((x[i] <= 0.0 && g > 0.0) || (x[i] >= 1.0 && g < 0.0));
        }
        // Normal equations on the free variables; a tiny damping keeps them regular.
        Mat3 normal;
        Vec3 rhs = {0.0, 0.0, 0.0};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double v = 0.0;
                if (freeVar[i] && freeVar[j])
                    for (int c = 0; c < 3; ++c)
                        v += jac[c][i] * jac[c][j];
                else
                    v = (i == j) ? 1.0 : 0.0;
                normal.m[3 * i + j] = v;
            }
            if (freeVar[i]) {
                normal.m[4 * i] += 1e-9;
                for (int c = 0; c < 3; ++c)
                    rhs[i] -= jac[c][i] * r[c];
            }
        }
        const Vec3 step = normal.Inverse().Apply(rhs);
        bool improved = false;
        double scale = 1.0;
        for (int tries = 0; tries < 12 && !improved; ++tries, scale *= 0.5) {
            std::array<double, 3> trial;
            for (int i = 0; i < 3; ++i)
                trial[i] = std::clamp(x[i] + scale * step[i], 0.0, 1.0);
            const Vec3 tr = residual(trial);
            const double c = costOf(tr);
            if (c < cost) {
                x = trial;
                r = tr;
                cost = c;
                improved = true;
            }
        }
        if (!improved)
            break;
    }
    *finalCost = cost;
    return x;
}

} // namespace

std::array<double, 3> PrinterModel::SolveDensity(const Vec3& target, double eK, std::array<double, 3> start,
                                                 double* cost) const
{
    // Ink density of band b: -2 sum_i ln(1 - a_ib e_i).
    auto residual = [&](const std::array<double, 3>& e) {
        Vec3 r;
        for (int b = 0; b < 3; ++b) {
            double d = -2.0 * std::log(1.0 - m_absorption[3][b] * eK);
            for (int i = 0; i < 3; ++i)
                d -= 2.0 * std::log(1.0 - m_absorption[i][b] * e[i]);
            r[b] = d - target[b];
        }
        return r;
    };
    return MinimizeBounded(start, residual, cost);
}

std::array<double, 3> PrinterModel::SolveLab(const Vec3& lab, double eK, std::array<double, 3> start,
                                             double* cost) const
{
    const Vec3 d50 = Colorimetry::D50();
    const Vec3 paper = PaperXyz();
    auto residual = [&](const std::array<double, 3>& e) {
        const Vec3 xyz = m_bandToXyz.Apply(Reflectance({e[0], e[1], e[2], eK}));
        const Vec3 rel = {xyz[0] * d50[0] / paper[0], xyz[1] * d50[1] / paper[1], xyz[2] * d50[2] / paper[2]};
        const Vec3 got = Colorimetry::XyzToLab(rel, d50);
        return Vec3{got[0] - lab[0], got[1] - lab[1], got[2] - lab[2]};
    };
    return MinimizeBounded(start, residual, cost);
}

PrinterModel::Cmyk PrinterModel::SeparateExact(const Vec3& lab) const
{
    const Vec3 d50 = Colorimetry::D50();
    const Vec3 paper = PaperXyz();
    const Vec3 rel = Colorimetry::LabToXyz(lab, d50);
    const Vec3 xyz = {rel[0] * paper[0] / d50[0], rel[1] * paper[1] / d50[1], rel[2] * paper[2] / d50[2]};
    const Vec3 band = m_xyzToBand.Apply(xyz);
    // Density of the ink layers alone, without the surface reflection.
    Vec3 target;
    for (int b = 0; b < 3; ++b) {
        const double transmission = (band[b] - m_surface) / (m_paper[b] - m_surface);
        target[b] = -std::log(std::clamp(transmission, kMinTransmission, 1.0));
    }

    // Colour inks alone; a colour they cannot make becomes the nearest one
    // they can (smallest Lab difference).
    double cost;
    std::array<double, 3> e = SolveDensity(target, 0.0, {0.5, 0.5, 0.5}, &cost);
    if (cost > kReachable)
        e = SolveLab(lab, 0.0, e, &cost);
    double grey = 1.0;
    for (double v : e)
        grey = std::min(grey, CoverageFromEffective(v));
    // Black takes over part of the grey component; the colour inks are solved again.
    const double k = BlackForGrey(grey);
    const double eK = EffectiveFromCoverage(k);
    e = SolveDensity(target, eK, e, &cost);
    if (cost > kReachable)
        e = SolveLab(lab, eK, e, &cost);
    return {CoverageFromEffective(e[0]), CoverageFromEffective(e[1]), CoverageFromEffective(e[2]), k};
}

PrinterModel::Cmyk PrinterModel::Separate(const Vec3& labIn) const
{
    Cmyk ink = SeparateExact({std::clamp(labIn[0], 0.0, 100.0), labIn[1], labIn[2]});
    const double colour = ink[0] + ink[1] + ink[2];
    if (colour + ink[3] > kTotalInkLimit && colour > 0.0) {
        const double f = (kTotalInkLimit - ink[3]) / colour;
        for (int i = 0; i < 3; ++i)
            ink[i] *= f;
    }
    return ink;
}

} // namespace iccgen
