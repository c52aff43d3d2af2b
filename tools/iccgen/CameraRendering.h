#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "Mat3.h"

namespace iccgen {

// The camera's own rendering as the camera profiles carry it in their 'A2B0'
// colour table: encoded camera levels are decoded to linear levels, turned
// into rendered RGB by the camera matrix, passed through the tone curve, given
// their colour saturation through the colour-difference matrix and converted
// to D50-relative Lab through the rendered primaries.
class CameraRendering {
public:
    struct Data {
        Mat3 camera;           // camera RGB to rendered RGB
        Mat3 colourDifference; // rendered RGB to luminance, blue and red difference
        // Tone curve: x0, x1, c3, c2, c1, c0, g1, e1, o1, g2, s2, e2, o2.
        std::array<double, 13> tone;
        Mat3 primaries;        // linear rendered RGB to XYZ (D50)
    };

    static const int kGridPoints = 32;

    explicit CameraRendering(const Data& data);

    // 4096 entries: a 12-bit linear level to a 12-bit rendered level.
    const std::vector<uint16_t>& ToneCurve() const { return m_tone; }
    // 32^3 nodes of ICC version 2 16-bit Lab, first input slowest.
    std::vector<uint16_t> BuildGrid() const;
    // A coarse reverse table: Lab nodes (points^3, Lab16 v2 spread over
    // 0..65535) to encoded camera levels.
    std::vector<uint16_t> BuildReverseGrid(int points) const;

    // Camera-level decoding with the 0.03928 threshold.
    static double Linear(double v);
    static double Encode(double lin);

    // Rendered primaries of the two colour modes, adapted to D50.
    static Mat3 SrgbPrimaries();
    static Mat3 AdobePrimaries();
    // Colour-difference matrix that is the exact inverse of the decoding
    // matrix, with the colour differences scaled by `saturation`.
    static Mat3 ColourDifference(double saturation);
    // Decoding matrix: luminance and colour differences back to RGB.
    static Mat3 DifferenceToRgb();

private:
    Vec3 Render(const Vec3& encodedCamera) const; // to relative Lab

    Data m_data;
    Mat3 m_p; // DifferenceToRgb * colourDifference
    std::vector<uint16_t> m_tone;
};

} // namespace iccgen
