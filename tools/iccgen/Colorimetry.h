#pragma once
#include <cstdint>

#include "Mat3.h"

namespace iccgen {

// CIE colorimetry used to derive profile data from published primaries,
// white points and transfer functions.
class Colorimetry {
public:
    struct Chromaticity {
        double x, y;
    };

    // The ICC connection-space white (D50), as every profile header states it.
    static Vec3 D50();
    // XYZ of a chromaticity at luminance Y = 1.
    static Vec3 WhiteXYZ(Chromaticity c);
    // Linear RGB to XYZ: the columns are the primaries scaled so that RGB
    // (1, 1, 1) gives the white at Y = 1.
    static Mat3 RgbToXyz(Chromaticity r, Chromaticity g, Chromaticity b, Chromaticity white);
    // Bradford chromatic adaptation from one white to another.
    static Mat3 Bradford(const Vec3& fromWhite, const Vec3& toWhite);

    static Vec3 XyzToLab(const Vec3& xyz, const Vec3& white);
    static Vec3 LabToXyz(const Vec3& lab, const Vec3& white);

    // sRGB (IEC 61966-2-1) transfer function and its inverse.
    static double SrgbDecode(double v);
    static double SrgbEncode(double lin);

    // ICC version 2 16-bit Lab: L * 652.8, (a + 128) * 256, clamped to 16 bits.
    static void EncodeLab16(const Vec3& lab, uint16_t out[3]);
    static Vec3 DecodeLab16(double l16, double a16, double b16);

    static uint16_t ToU16(double unit); // 0..1 to 0..65535, rounded and clamped
};

} // namespace iccgen
