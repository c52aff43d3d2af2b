/*
 * Converts between raw fuzz bytes and a structured input. Decode accepts input of any length, and
 * Encode writes the same fields in the same order, so the two must change together.
 */
#include "support/raw/CompactFuzzInput.h"

namespace compacttest {

namespace {
struct Reader {
  const uint8_t* p;
  size_t left;
  // Little-endian; bytes past the end count as 0, so Take(2) with only 0x34 left gives 0x34.
  uint32_t Take(size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
      if (left) {
        v |= static_cast<uint32_t>(*p++) << (8 * i);
        --left;
      }
    }
    return v;
  }
};
void Put(std::vector<uint8_t>* out, uint32_t v, size_t n) {
  for (size_t i = 0; i < n; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

CompactFuzzInput CompactFuzzInput::Decode(const uint8_t* data, size_t size) {
  Reader r = {data, size};
  CompactFuzzInput in;
  // The modulo keeps the width in 17..64: a byte of 50 gives 19.
  in.width = 17 + static_cast<long>(r.Take(1) % 48);
  in.height = 5 + static_cast<long>(r.Take(1) % 24);
  const uint32_t flags = r.Take(1);
  in.otherPattern = (flags & 1) != 0;
  in.alternate = (flags & 2) != 0;
  in.mode = static_cast<long>((flags >> 2) & 3);
  for (uint32_t& p : in.parameters) p = r.Take(4);
  in.red = static_cast<long>(r.Take(2));
  in.blue = static_cast<long>(r.Take(2));
  const uint32_t recordSize = r.Take(2);
  // Stops with the input, so a large stated size adds no padding.
  for (uint32_t i = 0; i < recordSize && r.left; ++i) in.record.push_back(static_cast<uint8_t>(r.Take(1)));
  in.samples.resize(static_cast<size_t>(in.width) * in.height);
  for (uint16_t& s : in.samples) s = static_cast<uint16_t>(r.Take(2));
  return in;
}

// Decode restores the same values only if they fit their fields, such as a width of 17 to 64 and a
// record of at most 65535 bytes.
std::vector<uint8_t> CompactFuzzInput::Encode() const {
  std::vector<uint8_t> out;
  Put(&out, static_cast<uint32_t>(width - 17), 1);
  Put(&out, static_cast<uint32_t>(height - 5), 1);
  Put(&out, (otherPattern ? 1u : 0u) | (alternate ? 2u : 0u) | (static_cast<uint32_t>(mode & 3) << 2), 1);
  for (uint32_t p : parameters) Put(&out, p, 4);
  Put(&out, static_cast<uint32_t>(red), 2);
  Put(&out, static_cast<uint32_t>(blue), 2);
  Put(&out, static_cast<uint32_t>(record.size()), 2);
  out.insert(out.end(), record.begin(), record.end());
  for (uint16_t s : samples) Put(&out, s, 2);
  return out;
}

}  // namespace compacttest
