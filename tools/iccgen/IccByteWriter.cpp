#include "IccByteWriter.h"

#include <cmath>
#include <stdexcept>

namespace iccgen {

void IccByteWriter::PutU8(uint8_t v) { m_bytes.push_back(v); }

void IccByteWriter::PutU16(uint16_t v)
{
    m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    m_bytes.push_back(static_cast<uint8_t>(v));
}

void IccByteWriter::PutU32(uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        m_bytes.push_back(static_cast<uint8_t>(v >> shift));
}

void IccByteWriter::PutSig(const char* sig) { PutU32(Sig(sig)); }

void IccByteWriter::PutS15Fixed16(double v) { PutU32(static_cast<uint32_t>(ToS15Fixed16(v))); }

void IccByteWriter::PutBytes(const uint8_t* data, size_t n) { m_bytes.insert(m_bytes.end(), data, data + n); }

void IccByteWriter::PutZeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }

void IccByteWriter::Align4()
{
    while (m_bytes.size() % 4 != 0)
        m_bytes.push_back(0);
}

void IccByteWriter::PatchU32(size_t pos, uint32_t v)
{
    if (pos + 4 > m_bytes.size())
        throw std::out_of_range("PatchU32 beyond the written bytes");
    for (int i = 0; i < 4; ++i)
        m_bytes[pos + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

uint32_t IccByteWriter::Sig(const char* sig)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<uint8_t>(sig[i]);
    return v;
}

int32_t IccByteWriter::ToS15Fixed16(double v)
{
    const double scaled = std::floor(v * 65536.0 + 0.5);
    if (scaled < -2147483648.0 || scaled > 2147483647.0)
        throw std::range_error("value outside s15Fixed16");
    return static_cast<int32_t>(scaled);
}

} // namespace iccgen
