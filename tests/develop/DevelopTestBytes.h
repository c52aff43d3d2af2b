// Byte-sequence builder for golden records: little-endian fields, GUIDs in
// their in-memory layout, written from the record tables by hand.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

class TestBytes {
 public:
  TestBytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  TestBytes& u16(uint16_t v) { return u8((uint8_t)v).u8((uint8_t)(v >> 8)); }
  TestBytes& i16(int16_t v) { return u16((uint16_t)v); }
  TestBytes& u32(uint32_t v) { return u16((uint16_t)v).u16((uint16_t)(v >> 16)); }
  TestBytes& i32(int32_t v) { return u32((uint32_t)v); }
  TestBytes& f64(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i) u8((uint8_t)(u >> (8 * i)));
    return *this;
  }
  // "{7A86A940-E91B-11D2-A90A-00AA00B1C1B7}" in the in-memory GUID layout.
  TestBytes& guid(const char* text) {
    unsigned a, b1, c, d[8];
    std::sscanf(text, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &a, &b1, &c, &d[0], &d[1], &d[2], &d[3], &d[4],
                &d[5], &d[6], &d[7]);
    u32(a).u16((uint16_t)b1).u16((uint16_t)c);
    for (unsigned v : d) u8((uint8_t)v);
    return *this;
  }
  // Space-separated hexadecimal bytes as they stand: "9d dc 7d 00".
  TestBytes& hex(const char* text) {
    unsigned v;
    int n;
    while (std::sscanf(text, " %2x%n", &v, &n) == 1) {
      u8((uint8_t)v);
      text += n;
    }
    return *this;
  }
  TestBytes& raw(const std::vector<uint8_t>& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  TestBytes& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  // Patches a u32 at an offset.
  TestBytes& put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
    return *this;
  }
  size_t size() const { return b.size(); }
  const uint8_t* data() const { return b.data(); }
  std::vector<uint8_t> b;
};

// Writes a record into an exactly sized buffer.
template <class R>
std::vector<uint8_t> WriteAll(R& record) {
  std::vector<uint8_t> out((size_t)record.GetSize(), 0xCD);
  record.Write(out.data(), (int32_t)out.size());
  return out;
}

inline std::string Hex(const std::vector<uint8_t>& v) {
  std::string s;
  char t[4];
  for (uint8_t x : v) {
    std::snprintf(t, sizeof t, "%02x ", x);
    s += t;
  }
  return s;
}
