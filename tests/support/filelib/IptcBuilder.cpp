/*
 * Appends IPTC datasets to one growing byte vector, and separately wraps a finished block in a
 * small JPEG. Each builder call adds at the end and returns the builder, so the order of chained
 * calls is the order in the file.
 */
#include "support/filelib/IptcBuilder.h"

namespace zrtest {

IptcBuilder& IptcBuilder::Add(uint8_t record, uint8_t dataset, const std::string& data) {
  m_bytes.push_back(0x1C);
  m_bytes.push_back(record);
  m_bytes.push_back(dataset);
  // The length goes high byte first: 300 bytes give 0x01 0x2C. Data must stay below 32768 bytes,
  // because the top bit of this field marks the extended form.
  m_bytes.push_back(static_cast<uint8_t>(data.size() >> 8));
  m_bytes.push_back(static_cast<uint8_t>(data.size()));
  m_bytes.insert(m_bytes.end(), data.begin(), data.end());
  return *this;
}

IptcBuilder& IptcBuilder::AddExtended(uint8_t record, uint8_t dataset, const std::string& data,
                                      int lengthBytes) {
  m_bytes.push_back(0x1C);
  m_bytes.push_back(record);
  m_bytes.push_back(dataset);
  // The top bit announces an extended length, and the following bits count its bytes: lengthBytes
  // 4 gives 0x80 0x04.
  m_bytes.push_back(0x80);
  m_bytes.push_back(static_cast<uint8_t>(lengthBytes));
  for (int i = lengthBytes - 1; i >= 0; --i) {
    m_bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(data.size()) >> (8 * i)));
  }
  m_bytes.insert(m_bytes.end(), data.begin(), data.end());
  return *this;
}

IptcBuilder& IptcBuilder::Raw(const std::vector<uint8_t>& bytes) {
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  return *this;
}

namespace {

void PutBE(std::vector<uint8_t>* v, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) v->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> JpegWithIptc(const std::vector<uint8_t>& iptc) {
  std::vector<uint8_t> payload;
  const char ident[] = "Photoshop 3.0";
  payload.insert(payload.end(), ident, ident + sizeof ident);  // with its NUL
  const char sig[] = "8BIM";
  payload.insert(payload.end(), sig, sig + 4);
  PutBE(&payload, 0x0404, 2);
  PutBE(&payload, 0, 2);  // empty name, padded to even
  PutBE(&payload, static_cast<uint32_t>(iptc.size()), 4);
  payload.insert(payload.end(), iptc.begin(), iptc.end());
  // The pad byte is not counted in the size written above.
  if (iptc.size() % 2) payload.push_back(0);
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xED};
  // The segment length counts its own two bytes but not the marker: 10 IPTC bytes make a payload
  // of 36 and a length of 38.
  PutBE(&jpeg, static_cast<uint32_t>(payload.size() + 2), 2);
  jpeg.insert(jpeg.end(), payload.begin(), payload.end());
  jpeg.push_back(0xFF);
  jpeg.push_back(0xD9);
  return jpeg;
}

}  // namespace zrtest
