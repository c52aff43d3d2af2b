/*
 * Builds a small QuickTime movie in memory and records where its atoms lie. Content is appended to
 * byte vectors, big-endian, and Atom wraps each finished vector with its size, so atoms are built
 * from the innermost outwards. The maker's block is the exception: it is zero-filled first and
 * then written in place, little-endian. Write joins the parts and afterwards walks the same order
 * again to compute offsets, so a change to the nesting or order must be made in both places.
 */
#include "support/formats/QuickTimeFixture.h"

#include <cstring>

namespace qtfix {

namespace {

typedef std::vector<uint8_t> Bytes;

void BE16(Bytes* v, uint32_t x) {
  v->push_back(static_cast<uint8_t>(x >> 8));
  v->push_back(static_cast<uint8_t>(x));
}
void BE32(Bytes* v, uint32_t x) {
  BE16(v, x >> 16);
  BE16(v, x & 0xFFFF);
}
void Zeros(Bytes* v, size_t n) { v->insert(v->end(), n, 0); }

// An atom: size, type, content (a container's content is its children).
Bytes Atom(const char* type, const Bytes& content) {
  // The size counts its own eight header bytes, so an atom with empty content has size 8. The type
  // must supply four characters.
  Bytes a;
  BE32(&a, static_cast<uint32_t>(content.size() + 8));
  a.insert(a.end(), type, type + 4);
  a.insert(a.end(), content.begin(), content.end());
  return a;
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  // Empty parts add nothing; Write relies on this for the optional iods and udta.
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void PutLE16(uint8_t* p, uint32_t x) {
  p[0] = static_cast<uint8_t>(x);
  p[1] = static_cast<uint8_t>(x >> 8);
}
void PutLE32(uint8_t* p, uint32_t x) {
  PutLE16(p, x & 0xFFFF);
  PutLE16(p + 2, x >> 16);
}
void PutRational(uint8_t* p, const Rational& r) {
  PutLE32(p, r.first);
  PutLE32(p + 4, r.second);
}
// Text longer than width is cut without a terminator; shorter text leaves the block's zeros behind
// it, so the 20 characters of the default description are followed by four NULs.
void PutText(uint8_t* p, const std::string& s, size_t width) {
  std::memcpy(p, s.data(), s.size() < width ? s.size() : width);
}

Bytes MovieHeader(uint32_t modificationTime) {
  Bytes c;
  BE32(&c, 0);                       // version, flags
  // Unsigned arithmetic, so a modification time below 3600 wraps round to a large creation time.
  BE32(&c, modificationTime - 3600); // creation
  BE32(&c, modificationTime);
  BE32(&c, 600);                     // time scale
  BE32(&c, 600);                     // duration
  BE32(&c, 0x00010000);              // rate
  BE16(&c, 0x0100);                  // volume
  Zeros(&c, 10);
  // The identity matrix: 0x10000 is 1.0 in 16.16 fixed point and 0x40000000 is 1.0 in 2.30.
  const uint32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  for (uint32_t m : matrix) BE32(&c, m);
  Zeros(&c, 24);                     // preview, poster, selection and current times
  BE32(&c, 2);                       // next track id
  return Atom("mvhd", c);
}

Bytes TrackHeader(uint16_t width, uint16_t height) {
  Bytes c;
  BE32(&c, 0x0000000F);
  Zeros(&c, 8);
  BE32(&c, 1);  // track id
  Zeros(&c, 4);
  BE32(&c, 600);
  Zeros(&c, 16);
  const uint32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
  for (uint32_t m : matrix) BE32(&c, m);
  // 16.16 fixed point: a width of 640 becomes 0x02800000.
  BE32(&c, static_cast<uint32_t>(width) << 16);
  BE32(&c, static_cast<uint32_t>(height) << 16);
  return Atom("tkhd", c);
}

Bytes MediaHeader() {
  Bytes c;
  Zeros(&c, 12);
  BE32(&c, 600);
  BE32(&c, 600);
  Zeros(&c, 4);
  return Atom("mdhd", c);
}

Bytes Handler(const char* component, const char* subtype) {
  Bytes c;
  Zeros(&c, 4);
  c.insert(c.end(), component, component + 4);
  c.insert(c.end(), subtype, subtype + 4);
  Zeros(&c, 12);
  c.push_back(0);  // empty name
  return Atom("hdlr", c);
}

Bytes SampleDescription(const Options& o) {
  Bytes e;
  e.insert(e.end(), {'j', 'p', 'e', 'g'});
  Zeros(&e, 6);
  BE16(&e, 1);     // data reference
  BE16(&e, 0);     // version
  BE16(&e, 0);     // revision
  e.insert(e.end(), {'Z', 'R', 'I', 'N'});
  BE32(&e, 0x200); // temporal quality
  BE32(&e, o.spatialQuality);
  BE16(&e, o.width);
  BE16(&e, o.height);
  BE32(&e, o.resolution);
  BE32(&e, o.resolution);
  BE32(&e, 0);     // data size
  BE16(&e, 1);     // frames per sample
  Bytes name(32, 0);
  const char kName[] = "Photo - JPEG";
  // A Pascal string in a fixed 32-byte field: the count 12, the characters, then zeros.
  name[0] = sizeof kName - 1;
  std::memcpy(name.data() + 1, kName, sizeof kName - 1);
  e.insert(e.end(), name.begin(), name.end());
  BE16(&e, o.depth);
  BE16(&e, 0xFFFF); // no colour table
  Bytes entry;
  // The entry's size includes its own four bytes: 82 + 4 = 86.
  BE32(&entry, static_cast<uint32_t>(e.size() + 4));
  entry.insert(entry.end(), e.begin(), e.end());
  Bytes c;
  BE32(&c, 0);
  BE32(&c, 1);
  c.insert(c.end(), entry.begin(), entry.end());
  return Atom("stsd", c);
}

// "udta" holding one maker atom, so that the shooting data lands at its
// fixed offsets from the start of "udta".
Bytes UserData(const Shooting& s) {
  // The headers of udta and ZRsd take 16 bytes, so the block stops 344 bytes after the start of
  // udta, and the description at 103 is byte 87 of the block.
  Bytes block(344 - 16, 0);
  uint8_t* u = block.data() - 16;  // u + k is the byte k bytes from the start of "udta"
  PutText(u + 103, s.description, 24);
  PutText(u + 127, s.model, 8);
  PutLE16(u + 135, s.orientation);
  PutRational(u + 137, s.exposureTime);
  PutRational(u + 145, s.fNumber);
  PutRational(u + 153, s.exposureBias);
  PutRational(u + 161, s.maxAperture);
  PutLE16(u + 169, s.metering);
  PutLE16(u + 171, s.whiteBalance);
  PutLE16(u + 173, s.flash);
  PutRational(u + 175, s.focalLength);
  PutText(u + 278, s.software, 16);
  PutLE16(u + 294, s.colourCode);
  PutLE16(u + 296, s.exposureProgram);
  PutLE16(u + 298, s.iso);
  PutLE16(u + 300, s.focusMode);
  PutRational(u + 302, s.digitalZoom);
  PutLE16(u + 310, s.adjustment);
  PutLE16(u + 312, s.lensAdapter);
  PutRational(u + 314, s.value314);
  PutRational(u + 322, s.value322);
  PutLE16(u + 330, s.field330);
  PutLE16(u + 332, s.colourField);
  PutLE16(u + 334, s.field334);
  return Atom("udta", Atom("ZRsd", block));
}

}  // namespace

Movie Write(const Options& o) {
  Movie m;
  Bytes pnot;
  BE32(&pnot, o.modificationTime);
  BE16(&pnot, 0);
  pnot.insert(pnot.end(), {'P', 'I', 'C', 'T'});
  BE16(&pnot, 1);
  // The preview picture: its frame at 10 (top, left, bottom, right), the
  // JPEG at 230, six closing bytes.
  Bytes pict(230 - 8, 0);
  pict[0] = 0;
  pict[1] = 0;
  // The vector starts after the eight header bytes, so index 6 is offset 14. Top and left stay
  // zero, which makes bottom the height and right the width.
  pict[6] = static_cast<uint8_t>(o.previewHeight >> 8);
  pict[7] = static_cast<uint8_t>(o.previewHeight);
  pict[8] = static_cast<uint8_t>(o.previewWidth >> 8);
  pict[9] = static_cast<uint8_t>(o.previewWidth);
  pict.insert(pict.end(), o.preview.begin(), o.preview.end());
  pict.insert(pict.end(), {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00});
  const Bytes atoms[3] = {Atom("pnot", pnot), Atom("PICT", pict), Atom("mdat", o.frame)};
  const Bytes stbl = Atom("stbl", SampleDescription(o));
  const Bytes minf = Atom("minf", Join({Atom("vmhd", Bytes(12, 0)), stbl}));
  const Bytes mdia = Atom("mdia", Join({MediaHeader(), Handler("mhlr", "vide"), minf}));
  const Bytes trak = Atom("trak", Join({TrackHeader(o.width, o.height), mdia}));
  Bytes iods;
  if (o.iods) iods = Atom("iods", Bytes(16, 0));
  const Bytes udta = o.userData ? UserData(o.shooting) : Bytes();
  const Bytes header = MovieHeader(o.modificationTime);
  const Bytes moov = Atom("moov", Join({header, iods, trak, udta}));
  // Each start is taken before its bytes are appended. With an empty preview and frame, pnot is 20
  // bytes and PICT 236, giving PICT at 20, mdat at 256 and moov at 264.
  for (const Bytes& a : atoms) {
    m.atoms.emplace_back(static_cast<uint32_t>(m.bytes.size()), static_cast<uint32_t>(a.size()));
    m.bytes.insert(m.bytes.end(), a.begin(), a.end());
  }
  m.previewStart = m.atoms[1].first;
  m.movieDataStart = m.atoms[2].first;
  m.movieStart = static_cast<uint32_t>(m.bytes.size());
  m.atoms.emplace_back(m.movieStart, static_cast<uint32_t>(moov.size()));
  m.bytes.insert(m.bytes.end(), moov.begin(), moov.end());
  // Positions inside the movie atom.
  uint32_t at = m.movieStart + 8;
  m.atoms.emplace_back(at, static_cast<uint32_t>(header.size()));
  at += static_cast<uint32_t>(header.size());
  if (o.iods) {
    m.atoms.emplace_back(at, static_cast<uint32_t>(iods.size()));
    at += static_cast<uint32_t>(iods.size());
  }
  m.atoms.emplace_back(at, static_cast<uint32_t>(trak.size()));
  // TrackHeader has the same length for any dimensions, so zeros suffice to measure it: 8 + 92
  // puts mdia 100 bytes into trak.
  const uint32_t mdiaAt = at + 8 + static_cast<uint32_t>(TrackHeader(0, 0).size());
  const uint32_t minfAt = mdiaAt + 8 + static_cast<uint32_t>(MediaHeader().size() + Handler("mhlr", "vide").size());
  // 8 for the header of minf and 20 for vmhd, which has 12 content bytes.
  const uint32_t stblAt = minfAt + 8 + 20;
  m.sampleStart = stblAt + 8;
  m.atoms.emplace_back(mdiaAt, static_cast<uint32_t>(mdia.size()));
  m.atoms.emplace_back(minfAt, static_cast<uint32_t>(minf.size()));
  m.atoms.emplace_back(stblAt, static_cast<uint32_t>(stbl.size()));
  // stsd is the only child of stbl, so its size is that of stbl less the header.
  m.atoms.emplace_back(m.sampleStart, static_cast<uint32_t>(stbl.size() - 8));
  // Until here at still marks the start of trak, which the nested offsets depend on.
  at += static_cast<uint32_t>(trak.size());
  if (o.userData) {
    // userDataStart stays 0 when there is no udta.
    m.userDataStart = at;
    m.atoms.emplace_back(at, static_cast<uint32_t>(udta.size()));
  }
  return m;
}

}  // namespace qtfix
