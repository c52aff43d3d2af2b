#include "StandardProfiles.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "CameraRendering.h"
#include "Colorimetry.h"
#include "IccProfileWriter.h"
#include "IccTagEncoder.h"
#include "PrinterModel.h"

namespace iccgen {

namespace {

const char* const kCopyright = "Copyright (c) 2001 Zerin Corporation";
const uint16_t kGamma22 = 563; // u8Fixed8 of 2.2 (563 / 256)

const Colorimetry::Chromaticity kD65{0.3127, 0.3290};
const Colorimetry::Chromaticity kIlluminantC{0.310, 0.316};

void AddTexts(IccProfileWriter& w, const std::string& description, const std::string& copyright = kCopyright)
{
    w.AddTag("desc", IccTagEncoder::Desc(description));
    w.AddTag("cprt", IccTagEncoder::Text(copyright));
}

// A display profile from primaries, a white point and one tone curve for all
// three channels. The colorants are Bradford-adapted to the D50 connection
// space; 'wtpt' holds the display's own white, as version 2 profiles state it.
std::vector<uint8_t> MatrixTrcProfile(const std::string& description, Colorimetry::Chromaticity r,
                                      Colorimetry::Chromaticity g, Colorimetry::Chromaticity b,
                                      Colorimetry::Chromaticity white, std::vector<uint8_t> curve)
{
    const Mat3 adapted = Colorimetry::Bradford(Colorimetry::WhiteXYZ(white), Colorimetry::D50()) *
                         Colorimetry::RgbToXyz(r, g, b, white);
    IccProfileWriter w("mntr", "RGB ", "XYZ ");
    AddTexts(w, description);
    w.AddTag("wtpt", IccTagEncoder::Xyz(Colorimetry::WhiteXYZ(white)));
    w.AddTag("rXYZ", IccTagEncoder::Xyz(adapted.Column(0)));
    w.AddTag("gXYZ", IccTagEncoder::Xyz(adapted.Column(1)));
    w.AddTag("bXYZ", IccTagEncoder::Xyz(adapted.Column(2)));
    w.AddTag("rTRC", std::move(curve));
    w.AddSharedTag("gTRC", "rTRC");
    w.AddSharedTag("bTRC", "rTRC");
    return w.Serialize();
}

// Identity 16-bit table of three channels: two grid points per axis whose
// corners hold their own coordinates.
IccLut16 IdentityLut3()
{
    IccLut16 lut;
    lut.inputChannels = 3;
    lut.outputChannels = 3;
    lut.gridPoints = 2;
    lut.inputTables.assign(3, IccTagEncoder::IdentityTable(2));
    lut.outputTables.assign(3, IccTagEncoder::IdentityTable(2));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                lut.clut.push_back(static_cast<uint16_t>(i * 65535));
                lut.clut.push_back(static_cast<uint16_t>(j * 65535));
                lut.clut.push_back(static_cast<uint16_t>(k * 65535));
            }
    return lut;
}

std::vector<uint8_t> IdentityProfile(const char* space, const std::string& description)
{
    IccProfileWriter w("abst", space, space);
    AddTexts(w, description);
    w.AddTag("wtpt", IccTagEncoder::Xyz(Colorimetry::D50()));
    w.AddTag("A2B0", IccTagEncoder::Lut16(IdentityLut3()));
    w.AddTag("B2A0", IccTagEncoder::Lut16(IdentityLut3()));
    return w.Serialize();
}

// Tone curve of the camera renderings: the medium-contrast curve.
const std::array<double, 13> kCameraTone = {0.2081547, 0.4575, -16.4139543, 4.5883976, 1.589303, -0.001, 1.2425,
                                            0.5075, -0.1796531, 0.7060823, 0.3075, 0.365839, 0.303118};

Mat3 RowMajor(std::array<double, 9> v)
{
    Mat3 m;
    m.m = v;
    return m;
}

// A camera input profile laid out as the camera profile builder patches it:
// 'desc', 'cprt', 'wtpt', 'A2B0', 'B2A0' in this order, the 'A2B0' a 16-bit
// table with 4096-entry input tables and 32 grid points per axis. Its
// three-entry output tables and the three-point reverse table make the part
// from 'wtpt' on exactly kCameraTailSize bytes, the figure the builder's
// profile sizes rest on.
std::vector<uint8_t> CameraProfile(const std::string& description, const std::string& copyright,
                                   const CameraRendering::Data& data)
{
    const CameraRendering rendering(data);
    IccProfileWriter w("scnr", "RGB ", "Lab ");
    AddTexts(w, description, copyright);
    w.AddTag("wtpt", IccTagEncoder::Xyz(Colorimetry::D50()));

    IccLut16 forward;
    forward.inputChannels = 3;
    forward.outputChannels = 3;
    forward.gridPoints = CameraRendering::kGridPoints;
    forward.inputTables.assign(3, IccTagEncoder::IdentityTable(4096));
    forward.clut = rendering.BuildGrid();
    forward.outputTables.assign(3, IccTagEncoder::IdentityTable(3));
    w.AddTag("A2B0", IccTagEncoder::Lut16(forward));

    IccLut16 reverse;
    reverse.inputChannels = 3;
    reverse.outputChannels = 3;
    reverse.gridPoints = 3;
    reverse.inputTables.assign(3, IccTagEncoder::IdentityTable(3));
    reverse.clut = rendering.BuildReverseGrid(3);
    reverse.outputTables.assign(3, IccTagEncoder::IdentityTable(3));
    w.AddTag("B2A0", IccTagEncoder::Lut16(reverse));
    return w.Serialize();
}

// Offset of the 'wtpt' entry's data (tag entry 2) in a serialised profile.
uint32_t ThirdTagOffset(const std::vector<uint8_t>& p)
{
    const size_t e = 132 + 2 * 12 + 4;
    return (uint32_t(p[e]) << 24) | (uint32_t(p[e + 1]) << 16) | (uint32_t(p[e + 2]) << 8) | p[e + 3];
}

} // namespace

std::vector<uint8_t> StandardProfiles::Srgb()
{
    std::vector<uint16_t> table(1024);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = Colorimetry::ToU16(Colorimetry::SrgbDecode(static_cast<double>(i) / 1023.0));
    return MatrixTrcProfile("sRGB IEC61966-2.1", {0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, kD65,
                            IccTagEncoder::CurveTable(table));
}

std::vector<uint8_t> StandardProfiles::AdobeCompatible()
{
    return MatrixTrcProfile("Zerin RGB compatible with Adobe RGB (1998)", {0.64, 0.33}, {0.21, 0.71},
                            {0.15, 0.06}, kD65, IccTagEncoder::CurveGamma(kGamma22));
}

std::vector<uint8_t> StandardProfiles::Ntsc1953()
{
    return MatrixTrcProfile("Zerin NTSC (1953) RGB", {0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}, kIlluminantC,
                            IccTagEncoder::CurveGamma(kGamma22));
}

std::vector<uint8_t> StandardProfiles::GrayGamma22()
{
    IccProfileWriter w("mntr", "GRAY", "XYZ ");
    AddTexts(w, "Zerin Gray Gamma 2.2");
    w.AddTag("wtpt", IccTagEncoder::Xyz(Colorimetry::D50()));
    w.AddTag("kTRC", IccTagEncoder::CurveGamma(kGamma22));
    return w.Serialize();
}

std::vector<uint8_t> StandardProfiles::Cmyk()
{
    const PrinterModel printer;

    // CMYK to Lab: 17 points per ink.
    IccLut16 toLab;
    toLab.inputChannels = 4;
    toLab.outputChannels = 3;
    toLab.gridPoints = 17;
    toLab.inputTables.assign(4, IccTagEncoder::IdentityTable(2));
    toLab.outputTables.assign(3, IccTagEncoder::IdentityTable(2));
    const int p4 = toLab.gridPoints;
    toLab.clut.reserve(size_t(p4) * p4 * p4 * p4 * 3);
    for (int c = 0; c < p4; ++c)
        for (int m = 0; m < p4; ++m)
            for (int y = 0; y < p4; ++y)
                for (int k = 0; k < p4; ++k) {
                    const double s = 1.0 / (p4 - 1);
                    uint16_t enc[3];
                    Colorimetry::EncodeLab16(printer.RelativeLab({c * s, m * s, y * s, k * s}), enc);
                    toLab.clut.insert(toLab.clut.end(), enc, enc + 3);
                }

    // Lab to CMYK: 33 points per axis. The L* input table stretches 0..100
    // over the whole grid, so that the paper white falls on a node and gets
    // no ink; a* and b* span their whole 16-bit range.
    IccLut16 toCmyk;
    toCmyk.inputChannels = 3;
    toCmyk.outputChannels = 4;
    toCmyk.gridPoints = 33;
    toCmyk.inputTables.assign(3, IccTagEncoder::IdentityTable(2));
    std::vector<uint16_t> lightness(256);
    for (size_t i = 0; i < lightness.size(); ++i)
        lightness[i] = Colorimetry::ToU16(std::min(1.0, i * 65535.0 / 255.0 / 65280.0));
    toCmyk.inputTables[0] = lightness;
    toCmyk.inputTables[1] = IccTagEncoder::IdentityTable(256);
    toCmyk.inputTables[2] = IccTagEncoder::IdentityTable(256);
    toCmyk.outputTables.assign(4, IccTagEncoder::IdentityTable(2));
    const int p3 = toCmyk.gridPoints;
    toCmyk.clut.reserve(size_t(p3) * p3 * p3 * 4);
    for (int l = 0; l < p3; ++l)
        for (int a = 0; a < p3; ++a)
            for (int b = 0; b < p3; ++b) {
                const double s = 65535.0 / (p3 - 1);
                const PrinterModel::Cmyk ink =
                    printer.Separate(Colorimetry::DecodeLab16(l * 65280.0 / (p3 - 1), a * s, b * s));
                for (double v : ink)
                    toCmyk.clut.push_back(Colorimetry::ToU16(v));
            }

    IccProfileWriter w("prtr", "CMYK", "Lab ");
    AddTexts(w, "Zerin CMYK (coated, GCR)");
    w.AddTag("wtpt", IccTagEncoder::Xyz(printer.PaperXyz()));
    w.AddTag("A2B0", IccTagEncoder::Lut16(toLab));
    w.AddSharedTag("A2B1", "A2B0");
    w.AddSharedTag("A2B2", "A2B0");
    w.AddTag("B2A0", IccTagEncoder::Lut16(toCmyk));
    w.AddSharedTag("B2A1", "B2A0");
    w.AddSharedTag("B2A2", "B2A0");
    return w.Serialize();
}

std::vector<uint8_t> StandardProfiles::LabIdentity() { return IdentityProfile("Lab ", "Zerin Lab identity"); }

std::vector<uint8_t> StandardProfiles::LchIdentity() { return IdentityProfile("Lch ", "Zerin Lch identity"); }

std::vector<uint8_t> StandardProfiles::CameraBase()
{
    CameraRendering::Data data;
    data.camera = RowMajor({1.52, -0.40, -0.12, -0.17, 1.35, -0.18, -0.03, -0.37, 1.40});
    data.colourDifference = CameraRendering::ColourDifference(1.0);
    data.tone = kCameraTone;
    data.primaries = CameraRendering::SrgbPrimaries();
    std::vector<uint8_t> p =
        CameraProfile("Zerin camera base profile for QRW", kCopyright, data);
    if (p.size() - ThirdTagOffset(p) != kCameraTailSize)
        throw std::logic_error("camera base profile: unexpected layout from 'wtpt' on");
    return p;
}

std::vector<uint8_t> StandardProfiles::CameraStoredR7()
{
    CameraRendering::Data data;
    data.camera = RowMajor({1.30, -0.25, -0.05, -0.10, 1.22, -0.12, -0.01, -0.22, 1.23});
    data.colourDifference = CameraRendering::ColourDifference(1.12);
    data.tone = kCameraTone;
    data.primaries = CameraRendering::AdobePrimaries();
    // Short texts: the stored profile keeps the size the builder reports for it.
    std::vector<uint8_t> p = CameraProfile("Zerin R7 for QRW", "(c) Zerin", data);
    if (p.size() != kStoredCameraSize || p.size() - ThirdTagOffset(p) != kCameraTailSize)
        throw std::logic_error("stored camera profile: unexpected size");
    return p;
}

std::vector<StandardProfiles::File> StandardProfiles::All()
{
    std::vector<File> files;
    files.push_back({"ZRsRGB.icm", Srgb()});
    files.push_back({"ZRAdobe.icm", AdobeCompatible()});
    files.push_back({"ZRNTSC.icm", Ntsc1953()});
    files.push_back({"ZRGrayG22.icm", GrayGamma22()});
    files.push_back({"ZrCMYK.icm", Cmyk()});
    files.push_back({"ZrLch2.icm", LchIdentity()});
    files.push_back({"ZRLab.icm", LabIdentity()});
    files.push_back({"ZRRBase_QRW.icm", CameraBase()});
    files.push_back({"ZRR7_QRW.icm", CameraStoredR7()});
    return files;
}

} // namespace iccgen
