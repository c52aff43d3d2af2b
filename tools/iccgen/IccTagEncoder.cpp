#include "IccTagEncoder.h"

#include <cmath>
#include <stdexcept>

#include "IccByteWriter.h"

namespace iccgen {

std::vector<uint8_t> IccTagEncoder::Desc(const std::string& text)
{
    const uint32_t n = static_cast<uint32_t>(text.size() + 1);
    IccByteWriter w;
    w.PutSig("desc");
    w.PutU32(0);
    w.PutU32(n);
    w.PutBytes(reinterpret_cast<const uint8_t*>(text.c_str()), n);
    w.PutU32(0); // Unicode language code
    w.PutU32(0); // Unicode count
    w.PutU16(0); // ScriptCode code
    if (n <= 67) {
        w.PutU8(static_cast<uint8_t>(n));
        w.PutBytes(reinterpret_cast<const uint8_t*>(text.c_str()), n);
        w.PutZeros(67 - n);
    } else {
        w.PutU8(0);
        w.PutZeros(67);
    }
    return w.Take();
}

std::vector<uint8_t> IccTagEncoder::Text(const std::string& text)
{
    IccByteWriter w;
    w.PutSig("text");
    w.PutU32(0);
    w.PutBytes(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1);
    return w.Take();
}

std::vector<uint8_t> IccTagEncoder::Xyz(const Vec3& xyz)
{
    IccByteWriter w;
    w.PutSig("XYZ ");
    w.PutU32(0);
    for (double v : xyz)
        w.PutS15Fixed16(v);
    return w.Take();
}

std::vector<uint8_t> IccTagEncoder::CurveGamma(uint16_t u8Fixed8)
{
    IccByteWriter w;
    w.PutSig("curv");
    w.PutU32(0);
    w.PutU32(1);
    w.PutU16(u8Fixed8);
    return w.Take();
}

std::vector<uint8_t> IccTagEncoder::CurveTable(const std::vector<uint16_t>& table)
{
    if (table.size() < 2)
        throw std::invalid_argument("a sampled curve needs at least two entries");
    IccByteWriter w;
    w.PutSig("curv");
    w.PutU32(0);
    w.PutU32(static_cast<uint32_t>(table.size()));
    for (uint16_t v : table)
        w.PutU16(v);
    return w.Take();
}

std::vector<uint8_t> IccTagEncoder::Lut16(const IccLut16& lut)
{
    if (lut.inputTables.size() != lut.inputChannels || lut.outputTables.size() != lut.outputChannels ||
        lut.inputTables.empty() || lut.outputTables.empty() || lut.gridPoints < 2)
        throw std::invalid_argument("lut16: channel counts and tables differ");
    const size_t n = lut.inputTables[0].size();
    const size_t m = lut.outputTables[0].size();
    if (n < 2 || n > 4096 || m < 2 || m > 4096)
        throw std::invalid_argument("lut16: table length outside 2..4096");
    for (const auto& t : lut.inputTables)
        if (t.size() != n)
            throw std::invalid_argument("lut16: input tables differ in length");
    for (const auto& t : lut.outputTables)
        if (t.size() != m)
            throw std::invalid_argument("lut16: output tables differ in length");
    size_t nodes = 1;
    for (int i = 0; i < lut.inputChannels; ++i)
        nodes *= lut.gridPoints;
    if (lut.clut.size() != nodes * lut.outputChannels)
        throw std::invalid_argument("lut16: grid size differs from the channel counts");

    IccByteWriter w;
    w.PutSig("mft2");
    w.PutU32(0);
    w.PutU8(lut.inputChannels);
    w.PutU8(lut.outputChannels);
    w.PutU8(lut.gridPoints);
    w.PutU8(0);
    for (double v : lut.matrix.m)
        w.PutS15Fixed16(v);
    w.PutU16(static_cast<uint16_t>(n));
    w.PutU16(static_cast<uint16_t>(m));
    for (const auto& t : lut.inputTables)
        for (uint16_t v : t)
            w.PutU16(v);
    for (uint16_t v : lut.clut)
        w.PutU16(v);
    for (const auto& t : lut.outputTables)
        for (uint16_t v : t)
            w.PutU16(v);
    return w.Take();
}

std::vector<uint16_t> IccTagEncoder::IdentityTable(size_t n)
{
    std::vector<uint16_t> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = static_cast<uint16_t>(std::floor(static_cast<double>(i) * 65535.0 / static_cast<double>(n - 1) + 0.5));
    return t;
}

} // namespace iccgen
