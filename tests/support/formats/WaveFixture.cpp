/*
 * Builds WAVE files from nested byte vectors: Chunk frames data with an id and a little-endian
 * length, the other writers feed it, and Riff puts the outer header round the finished chunks.
 */
#include "support/formats/WaveFixture.h"

namespace wavefix {

namespace {

void Put32(std::vector<uint8_t>* v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v->push_back(static_cast<uint8_t>(x >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> Chunk(const std::string& id, const std::vector<uint8_t>& data, bool pad) {
  // The id must have at least four characters; only the first four are used.
  std::vector<uint8_t> out(id.begin(), id.begin() + 4);
  Put32(&out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  // The pad byte is not counted in the length: five data bytes give length 5 and 14 bytes in all.
  if (pad && data.size() % 2) out.push_back(0);
  return out;
}

std::vector<uint8_t> Text(const std::string& id, const std::string& text, bool withNul, bool pad) {
  std::vector<uint8_t> data = Bytes(text);
  if (withNul) data.push_back(0);
  return Chunk(id, data, pad);
}

std::vector<uint8_t> List(const std::string& type, const std::vector<std::vector<uint8_t>>& subChunks) {
  std::vector<uint8_t> body(type.begin(), type.begin() + 4);
  for (const auto& c : subChunks) body.insert(body.end(), c.begin(), c.end());
  return Chunk("LIST", body);
}

std::vector<uint8_t> Format() {
  std::vector<uint8_t> d;
  d.push_back(1);  // PCM
  d.push_back(0);
  d.push_back(1);  // mono
  d.push_back(0);
  Put32(&d, 8000);
  // Bytes per second, equal to the rate because a sample is one byte.
  Put32(&d, 8000);
  d.push_back(1);  // block align
  d.push_back(0);
  d.push_back(8);  // bits
  d.push_back(0);
  return Chunk("fmt ", d);
}

std::vector<uint8_t> Samples(uint32_t n, bool pad) {
  std::vector<uint8_t> d(n);
  // Values run from 96 to 159 round the 8-bit midpoint 128, starting 96, 133, 106.
  for (uint32_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(128 + ((i * 37) % 64) - 32);
  return Chunk("data", d, pad);
}

std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> body = Bytes("WAVE");
  for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  std::vector<uint8_t> out = Bytes("RIFF");
  // Counts WAVE and the chunks but not the eight bytes before them, so no chunks gives 4.
  Put32(&out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace wavefix
