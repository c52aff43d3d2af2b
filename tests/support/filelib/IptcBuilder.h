// Builds IPTC-NAA dataset sequences byte by byte for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zrtest {

class IptcBuilder {
 public:
  // A dataset with the 2-byte length form.
  IptcBuilder& Add(uint8_t record, uint8_t dataset, const std::string& data);
  // A dataset with an extended length of lengthBytes bytes.
  IptcBuilder& AddExtended(uint8_t record, uint8_t dataset, const std::string& data,
                           int lengthBytes);
  // Raw bytes (padding, garbage).
  IptcBuilder& Raw(const std::vector<uint8_t>& bytes);
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

// A minimal JPEG (SOI, APP13 "Photoshop 3.0" with the block as IPTC-NAA
// resource 0x0404, EOI) that metadata tools read.
std::vector<uint8_t> JpegWithIptc(const std::vector<uint8_t>& iptc);

}  // namespace zrtest
