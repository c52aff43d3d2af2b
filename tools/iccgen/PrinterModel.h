#pragma once
#include <array>

#include "Mat3.h"

namespace iccgen {

// A plausible four-ink printer on coated paper: each ink absorbs part of the
// light in three broad bands (red, green, blue), light passes the ink layers
// twice, a little light is reflected by the ink surface before it enters, and
// printed dots grow by a parabolic dot gain. Separation inverts the model in
// density space, maps colours it cannot print to the nearest printable one,
// replaces part of the grey component by black (GCR) and keeps the total ink
// within a limit.
class PrinterModel {
public:
    using Cmyk = std::array<double, 4>;

    PrinterModel();

    // Measured colour of the paper (the media white), XYZ under D50.
    Vec3 PaperXyz() const;
    // Colour of a CMYK patch (0..1 each), XYZ under D50.
    Vec3 Xyz(const Cmyk& cmyk) const;
    // Media-relative Lab: the paper becomes L* = 100, a* = b* = 0.
    Vec3 RelativeLab(const Cmyk& cmyk) const;
    // Inks for a media-relative Lab colour within the total ink limit.
    Cmyk Separate(const Vec3& lab) const;

    static constexpr double kTotalInkLimit = 3.0;

private:
    Vec3 Reflectance(const Cmyk& effective) const; // per band
    double EffectiveFromCoverage(double c) const;
    double CoverageFromEffective(double e) const;
    // Effective C, M, Y that best reach the band densities with K fixed.
    // Effective C, M, Y for band densities, or for the Lab colour nearest to
    // `lab`, with black fixed; *cost is the squared error left.
    std::array<double, 3> SolveDensity(const Vec3& targetDensity, double effectiveK, std::array<double, 3> start,
                                       double* cost) const;
    std::array<double, 3> SolveLab(const Vec3& lab, double effectiveK, std::array<double, 3> start,
                                   double* cost) const;
    // Inks with black by grey component, before the ink limit.
    Cmyk SeparateExact(const Vec3& lab) const;

    std::array<Vec3, 4> m_absorption; // per ink, per band
    Vec3 m_paper;                     // band reflectance of the paper
    double m_surface;                 // reflection of the ink surface, all bands
    Mat3 m_bandToXyz;
    Mat3 m_xyzToBand;
    double m_dotGain;
};

} // namespace iccgen
