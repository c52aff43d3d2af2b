#include "IccProfileWriter.h"

#include <stdexcept>

#include "Colorimetry.h"
#include "IccByteWriter.h"

namespace iccgen {

namespace {

// Fixed creation date, so that every build writes identical files.
const uint16_t kDate[6] = {2001, 1, 1, 0, 0, 0};

} // namespace

IccProfileWriter::IccProfileWriter(const char* deviceClass, const char* colourSpace, const char* pcs)
    : m_deviceClass(IccByteWriter::Sig(deviceClass)),
      m_colourSpace(IccByteWriter::Sig(colourSpace)),
      m_pcs(IccByteWriter::Sig(pcs))
{
}

void IccProfileWriter::AddTag(const char* sig, std::vector<uint8_t> data)
{
    m_data.push_back(std::move(data));
    m_tags.push_back({IccByteWriter::Sig(sig), static_cast<int>(m_data.size() - 1)});
}

void IccProfileWriter::AddSharedTag(const char* sig, const char* existing)
{
    const uint32_t want = IccByteWriter::Sig(existing);
    for (const Tag& t : m_tags) {
        if (t.sig == want) {
            m_tags.push_back({IccByteWriter::Sig(sig), t.dataIndex});
            return;
        }
    }
    throw std::invalid_argument("shared tag refers to a tag not added");
}

std::vector<uint8_t> IccProfileWriter::Serialize() const
{
    IccByteWriter w;
    w.PutU32(0);                       // size, patched below
    w.PutU32(0);                       // preferred CMM: none
    w.PutU32(m_version);
    w.PutU32(m_deviceClass);
    w.PutU32(m_colourSpace);
    w.PutU32(m_pcs);
    for (uint16_t v : kDate)
        w.PutU16(v);
    w.PutSig("acsp");
    w.PutSig("MSFT");                  // primary platform of the host
    w.PutU32(0);                       // flags
    w.PutSig("ZRIN");                  // device manufacturer
    w.PutU32(0);                       // device model
    w.PutU32(0);                       // attributes (two words)
    w.PutU32(0);
    w.PutU32(m_intent);
    for (double v : Colorimetry::D50())
        w.PutS15Fixed16(v);
    w.PutSig("ZRIN");                  // creator
    w.PutZeros(128 - w.Size());        // profile ID and reserved bytes

    w.PutU32(static_cast<uint32_t>(m_tags.size()));
    const size_t tableStart = w.Size();
    w.PutZeros(12 * m_tags.size());

    std::vector<uint32_t> offsets(m_data.size(), 0);
    std::vector<bool> placed(m_data.size(), false);
    for (size_t i = 0; i < m_tags.size(); ++i) {
        const int d = m_tags[i].dataIndex;
        if (!placed[d]) {
            w.Align4();
            offsets[d] = static_cast<uint32_t>(w.Size());
            w.PutBytes(m_data[d].data(), m_data[d].size());
            placed[d] = true;
        }
        const size_t entry = tableStart + 12 * i;
        w.PatchU32(entry, m_tags[i].sig);
        w.PatchU32(entry + 4, offsets[d]);
        w.PatchU32(entry + 8, static_cast<uint32_t>(m_data[d].size()));
    }
    w.Align4();
    w.PatchU32(0, static_cast<uint32_t>(w.Size()));
    return w.Take();
}

} // namespace iccgen
