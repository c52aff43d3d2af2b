/*
 * Builds a small-content RGB to Lab profile of fixed layout and gives access to its tag table by
 * entry number. The accessors work on the finished bytes, without bounds checks, so the entry must
 * exist.
 */
#include "support/icc/CameraBaseProfile.h"

#include <algorithm>

namespace zrtest {
namespace {

uint32_t Get32(const Bytes& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// The zero fill supplies the four reserved bytes and the closing NUL.
Bytes TextBody(const std::string& text) {
  Bytes b(8 + text.size() + 1, 0);
  const char type[4] = {'t', 'e', 'x', 't'};
  std::copy(type, type + 4, b.begin());
  std::copy(text.begin(), text.end(), b.begin() + 8);
  return b;
}

}  // namespace

Bytes MakeCameraBaseProfile(const std::string& description, const std::string& copyright) {
  IccProfileBuilder p(IccSig("scnr"), IccSig("RGB "), IccSig("Lab "));
  p.AddTag(IccSig("desc"), IccDesc(description));
  p.AddTag(IccSig("cprt"), TextBody(copyright));
  p.AddTag(IccSig("wtpt"), IccXYZ(0.9642, 1.0, 0.8249));
  IccLutModel forward;
  // These sizes fix the layout. 'A2B0' takes 52 + 24576 + 196608 + 18 = 221254 bytes, padded to
  // 221256; with 20 for 'wtpt' and 252 for 'B2A0' that makes 221528.
  forward.gridPoints = 32;
  forward.inEntries = 4096;
  forward.outEntries = 3;
  forward.clut = [](const double* in, double* out) {
    out[0] = (in[0] + in[1] + in[2]) / 3.0;
    out[1] = out[2] = 0.5;
  };
  p.AddTag(IccSig("A2B0"), IccMft2(forward));
  IccLutModel reverse;
  reverse.gridPoints = 3;
  reverse.inEntries = 3;
  reverse.outEntries = 3;
  reverse.clut = [](const double* in, double* out) { out[0] = out[1] = out[2] = in[0]; };
  p.AddTag(IccSig("B2A0"), IccMft2(reverse));
  return p.Build();
}

// 136 is the 128-byte header, the 4-byte count and the 4-byte signature; entry 3 has its offset at
// 172.
uint32_t TagOffset(const Bytes& profile, int entry) { return Get32(profile, 136 + 12 * entry); }
uint32_t TagSize(const Bytes& profile, int entry) { return Get32(profile, 140 + 12 * entry); }

// Rewrites the table entry alone; the tag's body stays where it was.
void SetTagEntry(Bytes& profile, int entry, uint32_t signature, uint32_t offset, uint32_t size) {
  Set32(profile, 132 + 12 * entry, signature);
  Set32(profile, 136 + 12 * entry, offset);
  Set32(profile, 140 + 12 * entry, size);
}

}  // namespace zrtest
