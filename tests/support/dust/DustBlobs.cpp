/*
 * Packs field values into the byte layouts of the dust-removal classes. BuildDustMap and
 * BuildStoredContext share a scheme: Head writes signature, version and header length, PutU32
 * fills fixed offsets, and the zlib streams follow the header, which holds their byte lengths.
 * BuildDustRecord wraps a finished blob in an outer record, and SpotMap makes pixels for a map.
 * Multi-byte values are stored lowest byte first, whatever the host.
 */
#include "support/dust/DustBlobs.h"

#include <zlib.h>

#include <cmath>

namespace dustfix {

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data, int level) {
  // compressBound gives the worst-case size, so the output cannot run out of room; compress2 then
  // replaces size with the length used.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) return {};
  out.resize(size);
  return out;
}

void PutU32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value) {
  if (bytes->size() < offset + 4) bytes->resize(offset + 4, 0);
  for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The caller must make sure that four bytes exist at offset; unlike PutU32, nothing is grown here.
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[offset + i];
  return v;
}

namespace {

// The common head of both forms: signature "Dst" + kind, version 1, header
// length; the rest of the header filled with fill.
std::vector<uint8_t> Head(char kind, uint32_t headerLength, uint8_t fill) {
  // headerLength leaves out the first 12 bytes, so a value of 28 makes 40 bytes in all.
  std::vector<uint8_t> b(12 + headerLength, fill);
  b[0] = 'D';
  b[1] = 's';
  b[2] = 't';
  b[3] = static_cast<uint8_t>(kind);
  PutU32(&b, 4, 1);
  PutU32(&b, 8, headerLength);
  return b;
}

}  // namespace

std::vector<uint8_t> BuildDustMap(const DustMapSpec& spec) {
  std::vector<uint8_t> stream = spec.stream.empty() ? Deflate(spec.pixels) : spec.stream;
  stream.insert(stream.end(), spec.trailer.begin(), spec.trailer.end());
  std::vector<uint8_t> b = Head('R', spec.headerLength, 0xEE);
  PutU32(&b, 12, spec.model);
  PutU32(&b, 16, static_cast<uint32_t>(spec.width));
  PutU32(&b, 20, static_cast<uint32_t>(spec.height));
  PutU32(&b, 24, spec.value);
  PutU32(&b, 28, spec.exitPupil);
  PutU32(&b, 32, spec.aperture);
  PutU32(&b, 36, static_cast<uint32_t>(stream.size()));
  // PutU32 grows the vector to 40 bytes when headerLength is below 28; cutting it back keeps the
  // stream at the offset the header declares, at the cost of the last fields.
  b.resize(12 + spec.headerLength);
  b.insert(b.end(), stream.begin(), stream.end());
  return b;
}

std::vector<uint8_t> SpotMap(long width, long height, const std::vector<DustSpot>& spots) {
  std::vector<uint8_t> map(static_cast<size_t>(width * height), 255);
  for (const DustSpot& s : spots) {
    for (long y = 0; y < height; ++y)
      for (long x = 0; x < width; ++x) {
        const double d = std::hypot(x - s.x, y - s.y);
        // Also keeps a radius of 0 from reaching the division below.
        if (d >= s.radius) continue;
        // With core 20 and radius 4, a pixel 2 away gets 20 + 108 * 0.5 = 74; where spots overlap,
        // the darker value stays.
        const int v = static_cast<int>(s.core + (128 - s.core) * (d / s.radius));
        uint8_t& m = map[static_cast<size_t>(y * width + x)];
        if (v < m) m = static_cast<uint8_t>(v);
      }
  }
  return map;
}

std::vector<uint8_t> BuildStoredContext(const StoredContextSpec& spec) {
  std::vector<uint8_t> table(spec.entries * 2);
  for (uint32_t i = 0; i < spec.entries; ++i) {
    // Entries past the end of the given table follow the ramp, which wraps at 16 bits: entry 65536
    // holds 0.
    const uint16_t v = i < spec.table.size() ? spec.table[i] : static_cast<uint16_t>(i);
    table[2 * i] = static_cast<uint8_t>(v);
    table[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  const std::vector<uint8_t> packed = Deflate(table);
  // An empty map keeps length 0; deflating it would give a short but non-empty stream.
  const std::vector<uint8_t> gain = spec.gain.empty() ? std::vector<uint8_t>() : Deflate(spec.gain);
  const std::vector<uint8_t> mask = spec.mask.empty() ? std::vector<uint8_t>() : Deflate(spec.mask);
  std::vector<uint8_t> b = Head('L', spec.headerLength, 0);
  PutU32(&b, 12, static_cast<uint32_t>(spec.width));
  PutU32(&b, 16, static_cast<uint32_t>(spec.height));
  PutU32(&b, 20, static_cast<uint32_t>(spec.orientation));
  PutU32(&b, 24, spec.entries);
  PutU32(&b, 28, static_cast<uint32_t>(packed.size()));
  PutU32(&b, 32, static_cast<uint32_t>(gain.size()));
  PutU32(&b, 36, static_cast<uint32_t>(mask.size()));
  b.resize(12 + spec.headerLength);
  b.insert(b.end(), packed.begin(), packed.end());
  b.insert(b.end(), gain.begin(), gain.end());
  b.insert(b.end(), mask.begin(), mask.end());
  return b;
}

std::vector<uint8_t> BuildDustRecord(const DustRecordSpec& spec) {
  static const uint8_t kId[16] = {0x7D, 0x75, 0x52, 0xF8, 0x4C, 0x65, 0x0B, 0x46,
                                  0x9D, 0x02, 0x64, 0x66, 0x5E, 0x45, 0x69, 0x6B};
  const uint32_t n = static_cast<uint32_t>(spec.blob.size());
  std::vector<uint8_t> b(kId, kId + 16);
  b.push_back(static_cast<uint8_t>(spec.version));
  b.push_back(static_cast<uint8_t>(spec.version >> 8));
  // Counts from its own first byte to the record's end, 4 + 4 + n + 11, so a 10-byte blob gives 29
  // in a record of 47 bytes.
  PutU32(&b, 18, n + 19);
  PutU32(&b, 22, n);
  b.insert(b.end(), spec.blob.begin(), spec.blob.end());
  b.push_back(static_cast<uint8_t>(spec.word1));
  b.push_back(static_cast<uint8_t>(spec.word1 >> 8));
  for (uint8_t v : spec.bytes) b.push_back(v);
  b.push_back(static_cast<uint8_t>(spec.word2));
  b.push_back(static_cast<uint8_t>(spec.word2 >> 8));
  b.push_back(static_cast<uint8_t>(spec.word3));
  b.push_back(static_cast<uint8_t>(spec.word3 >> 8));
  return b;
}

}  // namespace dustfix
