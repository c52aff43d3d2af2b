#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace iccgen {

// Assembles an ICC profile: the 128-byte header, the tag table and the tag
// data, each tag starting on a four-byte boundary, in the order the tags were
// added. A tag may share the data of one added before it.
class IccProfileWriter {
public:
    IccProfileWriter(const char* deviceClass, const char* colourSpace, const char* pcs);

    void SetVersion(uint32_t version) { m_version = version; }
    void SetRenderingIntent(uint32_t intent) { m_intent = intent; }

    void AddTag(const char* sig, std::vector<uint8_t> data);
    // The new entry points at the data of the tag already added as `existing`.
    void AddSharedTag(const char* sig, const char* existing);

    std::vector<uint8_t> Serialize() const;

private:
    struct Tag {
        uint32_t sig;
        int dataIndex; // into m_data
    };

    uint32_t m_deviceClass;
    uint32_t m_colourSpace;
    uint32_t m_pcs;
    uint32_t m_version = 0x02100000;
    uint32_t m_intent = 0;
    std::vector<Tag> m_tags;
    std::vector<std::vector<uint8_t>> m_data;
};

} // namespace iccgen
