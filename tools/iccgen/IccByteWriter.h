#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace iccgen {

// Big-endian byte sink for ICC structures: every field is written one by one.
class IccByteWriter {
public:
    void PutU8(uint8_t v);
    void PutU16(uint16_t v);
    void PutU32(uint32_t v);
    // A four-character signature such as "desc".
    void PutSig(const char* sig);
    // s15Fixed16Number: the value times 65536, rounded to the nearest integer.
    void PutS15Fixed16(double v);
    void PutBytes(const uint8_t* data, size_t n);
    void PutZeros(size_t n);
    // Zero-fills up to the next multiple of four bytes.
    void Align4();
    void PatchU32(size_t pos, uint32_t v);

    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

    static uint32_t Sig(const char* sig);
    static int32_t ToS15Fixed16(double v);

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace iccgen
