// Byte forms of the dust-removal classes built by the tests: the dust-map
// blob "DstR", the stored process context "DstL" and the dust-removal
// settings record, each from its fields, with zlib streams made here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dustfix {

// zlib stream of the bytes (compress2 at the given level).
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data, int level = 6);

// Little-endian 32-bit field at offset (the vector grows when needed).
void PutU32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value);
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t offset);

// A DstR blob: header fields, then the stream at 12 + headerLength (the
// bytes between offset 40 and the stream are filled with 0xEE).
struct DustMapSpec {
  long width = 0;
  long height = 0;
  std::vector<uint8_t> pixels;  // width x height, rows top to bottom
  uint32_t model = 258;
  uint32_t value = 200;
  uint32_t exitPupil = 20;
  uint32_t aperture = 48;
  uint32_t headerLength = 28;
  // The stream to store; empty means Deflate(pixels).
  std::vector<uint8_t> stream;
  // Bytes appended to the stream and counted in its length.
  std::vector<uint8_t> trailer;
};
std::vector<uint8_t> BuildDustMap(const DustMapSpec& spec);

// A map of value 255 with round spots: centre, radius and the darkest
// value at the centre (the value rises linearly to 128 at the radius).
struct DustSpot {
  double x, y, radius;
  int core;
};
std::vector<uint8_t> SpotMap(long width, long height, const std::vector<DustSpot>& spots);

// A DstL stored context: header, the tone table of entries values (table
// given, or a ramp when empty), the gain map and the mask (empty: B = 0).
struct StoredContextSpec {
  long width = 0;
  long height = 0;
  int32_t orientation = 0;
  uint32_t entries = 0x20000;
  std::vector<uint16_t> table;
  std::vector<uint8_t> gain;  // width x height
  std::vector<uint8_t> mask;  // width x height or empty
  uint32_t headerLength = 28;
};
std::vector<uint8_t> BuildStoredContext(const StoredContextSpec& spec);

// The dust-removal settings record of a blob and the eight parameters.
struct DustRecordSpec {
  std::vector<uint8_t> blob;
  uint16_t word1 = 1900;
  uint8_t bytes[5] = {1, 1, 0, 0, 0};
  uint16_t word2 = 0;
  uint16_t word3 = 0;
  uint16_t version = 1;
};
std::vector<uint8_t> BuildDustRecord(const DustRecordSpec& spec);

}  // namespace dustfix
