#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Mat3.h"

namespace iccgen {

// A 16-bit lookup table ('mft2'): input tables, a uniform colour grid with the
// last input varying fastest, output tables.
struct IccLut16 {
    uint8_t inputChannels = 0;
    uint8_t outputChannels = 0;
    uint8_t gridPoints = 0;
    Mat3 matrix = Mat3::Identity();
    std::vector<std::vector<uint16_t>> inputTables;  // one per input, equal lengths
    std::vector<uint16_t> clut;                      // gridPoints^inputs x outputs
    std::vector<std::vector<uint16_t>> outputTables; // one per output, equal lengths
};

// Encoders of the tag types the profiles use. Each returns the tag's bytes,
// type signature and reserved word included, without trailing padding.
class IccTagEncoder {
public:
    // textDescriptionType: ASCII part, empty Unicode part, and the ScriptCode
    // part holding the same text when it fits its 67 bytes.
    static std::vector<uint8_t> Desc(const std::string& text);
    // textType: ASCII with its terminating zero.
    static std::vector<uint8_t> Text(const std::string& text);
    // XYZType holding one triple.
    static std::vector<uint8_t> Xyz(const Vec3& xyz);
    // curveType with one entry: a gamma as u8Fixed8 (563 = 2.2).
    static std::vector<uint8_t> CurveGamma(uint16_t u8Fixed8);
    // curveType with a sampled table.
    static std::vector<uint8_t> CurveTable(const std::vector<uint16_t>& table);
    // lut16Type; throws when the table shapes do not match the channel counts.
    static std::vector<uint8_t> Lut16(const IccLut16& lut);

    // An identity table of n entries spread over 0..65535.
    static std::vector<uint16_t> IdentityTable(size_t n);
};

} // namespace iccgen
