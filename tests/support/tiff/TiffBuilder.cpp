/*
 * Turns queued directory entries and data blobs into TIFF bytes. The typed adders convert their
 * values to file byte order at once, while pointers are kept as indices of directories or blobs.
 * Layout fixes the positions in a first pass and writes the bytes in a second, so a pointer may
 * name something that stands later in the output. The offset getters answer for the latest build,
 * so build before asking.
 */
#include "support/tiff/TiffBuilder.h"

#include <algorithm>

namespace tifftest {

namespace {
uint32_t TypeSize(uint16_t type) {
  switch (type) {
    case kShort: case kSShort: return 2;
    case kLong: case kSLong: return 4;
    case kRational: case kSRational: return 8;
    default: return 1;
  }
}
}  // namespace

void TiffBuilder::Put16(std::vector<uint8_t>* out, uint16_t v) const {
  if (m_big) {
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
  } else {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
  }
}

void TiffBuilder::Put32(std::vector<uint8_t>* out, uint32_t v) const {
  for (int i = 0; i < 4; ++i) {
    int shift = m_big ? 8 * (3 - i) : 8 * i;
    out->push_back(static_cast<uint8_t>(v >> shift));
  }
}

int TiffBuilder::AddIfd() {
  m_ifds.emplace_back();
  return static_cast<int>(m_ifds.size() - 1);
}

void TiffBuilder::Short(int ifd, uint16_t tag, const std::vector<uint16_t>& v, uint16_t type) {
  std::vector<uint8_t> b;
  for (uint16_t x : v) Put16(&b, x);
  Raw(ifd, tag, type, static_cast<uint32_t>(v.size()), b);
}

void TiffBuilder::Long(int ifd, uint16_t tag, const std::vector<uint32_t>& v, uint16_t type) {
  std::vector<uint8_t> b;
  for (uint32_t x : v) Put32(&b, x);
  Raw(ifd, tag, type, static_cast<uint32_t>(v.size()), b);
}

void TiffBuilder::Rational(int ifd, uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& v,
                           uint16_t type) {
  std::vector<uint8_t> b;
  for (const auto& p : v) {
    Put32(&b, p.first);
    Put32(&b, p.second);
  }
  Raw(ifd, tag, type, static_cast<uint32_t>(v.size()), b);
}

// The count includes the NUL: "S" has count 2 and fits inline, "Zerin" has 6 and goes out of line.
void TiffBuilder::Ascii(int ifd, uint16_t tag, const std::string& s) {
  std::vector<uint8_t> b(s.begin(), s.end());
  b.push_back(0);
  Raw(ifd, tag, kAscii, static_cast<uint32_t>(b.size()), b);
}

void TiffBuilder::Bytes(int ifd, uint16_t tag, uint16_t type, const std::vector<uint8_t>& v) {
  Raw(ifd, tag, type, static_cast<uint32_t>(v.size()), v);
}

// The count is stored as given and not compared with bytes, so an entry can announce more or fewer
// values than it carries. ifd must be an index from AddIfd.
void TiffBuilder::Raw(int ifd, uint16_t tag, uint16_t type, uint32_t count,
                      const std::vector<uint8_t>& bytes) {
  Entry e;
  e.tag = tag;
  e.type = type;
  e.count = count;
  e.bytes = bytes;
  m_ifds[ifd].entries.push_back(e);
}

// Layout reserves no value space for such an entry, so count can claim a table of any length.
void TiffBuilder::Field(int ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t field) {
  Entry e;
  e.tag = tag;
  e.type = type;
  e.count = count;
  e.fieldGiven = true;
  e.field = field;
  m_ifds[ifd].entries.push_back(e);
}

void TiffBuilder::IfdPointer(int ifd, uint16_t tag, int target, uint16_t type) {
  Entry e;
  e.tag = tag;
  e.type = type;
  e.count = 1;
  e.ifdTargets = {target};
  m_ifds[ifd].entries.push_back(e);
}

void TiffBuilder::IfdPointers(int ifd, uint16_t tag, const std::vector<int>& targets) {
  Entry e;
  e.tag = tag;
  e.type = kLong;
  e.count = static_cast<uint32_t>(targets.size());
  e.ifdTargets = targets;
  m_ifds[ifd].entries.push_back(e);
}

void TiffBuilder::BlobPointers(int ifd, uint16_t tag, const std::vector<int>& blobs) {
  Entry e;
  e.tag = tag;
  e.type = kLong;
  e.count = static_cast<uint32_t>(blobs.size());
  e.blobTargets = blobs;
  m_ifds[ifd].entries.push_back(e);
}

int TiffBuilder::AddBlob(const std::vector<uint8_t>& bytes) {
  m_blobs.push_back(bytes);
  return static_cast<int>(m_blobs.size() - 1);
}

// Also 0 when the directory lacks the tag or nothing has been built; for a repeated tag the last
// out-of-line value counts.
uint32_t TiffBuilder::ValueOffset(int ifd, uint16_t tag) const {
  auto it = m_valueOffsets.find({ifd, tag});
  return it == m_valueOffsets.end() ? 0 : it->second;
}

std::vector<uint8_t> TiffBuilder::Build() { return Layout(0, true, -1); }

std::vector<uint8_t> TiffBuilder::BuildDirectory(uint32_t origin) { return Layout(origin, false, 0); }

// When only names a directory, the others keep offset 0, so pointers to them come out as 0.
std::vector<uint8_t> TiffBuilder::Layout(uint32_t origin, bool header, int only) {
  for (Ifd& d : m_ifds) {
    // TIFF wants ascending tags; the stable sort keeps entries with the same tag in the order they
    // were added.
    std::stable_sort(d.entries.begin(), d.entries.end(),
                     [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  }
  // First pass: positions of directories, values and blobs.
  m_ifdOffsets.assign(m_ifds.size(), 0);
  m_blobOffsets.assign(m_blobs.size(), 0);
  m_valueOffsets.clear();
  uint32_t pos = header ? 8 : 0;
  std::vector<std::vector<uint32_t>> valuePos(m_ifds.size());
  for (size_t i = 0; i < m_ifds.size(); ++i) {
    if (only >= 0 && static_cast<int>(i) != only) continue;
    const Ifd& d = m_ifds[i];
    m_ifdOffsets[i] = origin + pos;
    // Entry count, 12 bytes per entry and the next-directory offset: three entries take 2 + 36 + 4
    // = 42 bytes, and the out-of-line values follow.
    pos += 2 + 12 * static_cast<uint32_t>(d.entries.size()) + 4;
    for (const Entry& e : d.entries) {
      uint32_t size = e.fieldGiven ? 0
                      : !e.ifdTargets.empty() || !e.blobTargets.empty()
                          ? 4 * e.count
                          : static_cast<uint32_t>(e.bytes.size());
      if (size > 4 || e.type == kRational || e.type == kSRational) {
        valuePos[i].push_back(origin + pos);
        m_valueOffsets[{static_cast<int>(i), e.tag}] = origin + pos;
        // A 7-byte value takes 8 bytes; the second pass must pad the same way, or later offsets
        // would miss their data.
        pos += size + (size & 1);
      } else {
        // 0 marks an inline value for the second pass.
        valuePos[i].push_back(0);
      }
    }
  }
  for (size_t b = 0; b < m_blobs.size(); ++b) {
    m_blobOffsets[b] = origin + pos;
    pos += static_cast<uint32_t>(m_blobs[b].size());
    // pos runs in step with out.size() of the second pass: 5 bytes at 26 end at 31, and the next
    // blob starts at 32.
    pos += pos & 1;
  }
  // Second pass: the bytes.
  std::vector<uint8_t> out;
  if (header) {
    out.push_back(m_big ? 'M' : 'I');
    out.push_back(m_big ? 'M' : 'I');
    Put16(&out, 42);
    Put32(&out, m_hasFirstRaw ? m_firstRaw : (m_ifds.empty() ? 0 : m_ifdOffsets[0]));
  }
  for (size_t i = 0; i < m_ifds.size(); ++i) {
    if (only >= 0 && static_cast<int>(i) != only) continue;
    const Ifd& d = m_ifds[i];
    Put16(&out, static_cast<uint16_t>(d.entries.size()));
    std::vector<std::vector<uint8_t>> values;
    for (size_t k = 0; k < d.entries.size(); ++k) {
      const Entry& e = d.entries[k];
      Put16(&out, e.tag);
      Put16(&out, e.type);
      Put32(&out, e.count);
      std::vector<uint8_t> bytes = e.bytes;
      if (!e.ifdTargets.empty() || !e.blobTargets.empty()) {
        bytes.clear();
        for (int t : e.ifdTargets) Put32(&bytes, m_ifdOffsets[t]);
        for (int t : e.blobTargets) Put32(&bytes, m_blobOffsets[t]);
      }
      if (e.fieldGiven) {
        Put32(&out, e.field);
      } else if (valuePos[i][k]) {
        Put32(&out, valuePos[i][k]);
        bytes.resize(bytes.size() + (bytes.size() & 1), 0);
        values.push_back(bytes);
      } else {
        // Short values stand at the front of the field: SHORT 6 gives 00 06 00 00 big-endian and
        // 06 00 00 00 little-endian.
        bytes.resize(4, 0);
        out.insert(out.end(), bytes.begin(), bytes.end());
      }
    }
    uint32_t next = d.nextRaw;
    // A directory given through SetNext wins over an offset from SetNextRaw.
    if (d.next >= 0) next = m_ifdOffsets[d.next];
    Put32(&out, next);
    for (const auto& v : values) out.insert(out.end(), v.begin(), v.end());
  }
  for (const auto& b : m_blobs) {
    out.insert(out.end(), b.begin(), b.end());
    if (out.size() & 1) out.push_back(0);
  }
  (void)TypeSize;
  return out;
}

// note is not const because building sorts its entries and records their offsets.
std::vector<uint8_t> MakerNoteWithHeader(TiffBuilder& note) {
  std::vector<uint8_t> out = {'Z', 'e', 'r', 'i', 'n', 0, 2, 0, 0, 0};
  std::vector<uint8_t> tiff = note.Build();
  out.insert(out.end(), tiff.begin(), tiff.end());
  return out;
}

std::vector<uint8_t> ExifSegment(TiffBuilder& tiff) {
  const std::vector<uint8_t> block = tiff.Build();
  // The length counts its own two bytes and the six of the identifier but not the marker, and is
  // big-endian whatever order the block uses. A 300-byte block gives 308, stored as 01 34. With 16
  // bits for the length, the block may have at most 65527 bytes.
  const size_t length = 2 + 6 + block.size();
  std::vector<uint8_t> out = {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                              'E', 'x', 'i', 'f', 0, 0};
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

}  // namespace tifftest
