/*
 * Parses a colour profile held in memory and hands out its tags as records of numbers, tables and
 * curves. ParseHeader must succeed first: it locks the image, checks the tag table and leaves
 * m_data pointing into the buffer. A read then makes one tag current, which sets m_cursor and
 * m_limit, and walks the cursor through big-endian fields. The integer readers check nothing, so
 * the tag readers compare sizes with the tag or with m_limit beforehand. Cursor, limit and current
 * tag are shared state, so one tag has to be read to its end before another is entered.
 */
#include "color/engine/CZrcmProfile.h"

#include <algorithm>
#include <new>

namespace {
constexpr uint32_t kSigLab = ZrcmSig('L', 'a', 'b', ' ');
constexpr uint32_t kSigXYZ = ZrcmSig('X', 'Y', 'Z', ' ');
constexpr uint32_t kSigLch = ZrcmSig('L', 'c', 'h', ' ');
constexpr uint32_t kSigAcsp = ZrcmSig('a', 'c', 's', 'p');
constexpr uint32_t kTypeXYZ = ZrcmSig('X', 'Y', 'Z', ' ');
constexpr uint32_t kTypeDesc = ZrcmSig('d', 'e', 's', 'c');
constexpr uint32_t kTypeSf32 = ZrcmSig('s', 'f', '3', '2');
constexpr uint32_t kTypeMft1 = ZrcmSig('m', 'f', 't', '1');
constexpr uint32_t kTypeMft2 = ZrcmSig('m', 'f', 't', '2');
constexpr uint32_t kTypeMAB = ZrcmSig('m', 'A', 'B', ' ');
constexpr uint32_t kTypeMBA = ZrcmSig('m', 'B', 'A', ' ');
constexpr uint32_t kTypeCurv = ZrcmSig('c', 'u', 'r', 'v');
constexpr uint32_t kTypePara = ZrcmSig('p', 'a', 'r', 'a');
// Largest CLUT value count the 16-bit and A/B readers accept. At two bytes a value it comes to
// 0x7FFFFFFE bytes, which still fits 32 bits.
constexpr uint64_t kMaxTable = 0x3FFFFFFF;
}  // namespace

// The image is borrowed: it is unlocked here but not freed, so the buffer has to outlive the
// profile.
CZrcmProfile::~CZrcmProfile() {
  if (m_image) m_image->Unlock();
}

// Big-endian, so bytes 00 00 01 02 give 258. Nothing is checked here; the caller must know that
// four bytes are left.
uint32_t CZrcmProfile::ReadU32() {
  const uint8_t* p = m_data + m_cursor;
  m_cursor += 4;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint16_t CZrcmProfile::ReadU16() {
  const uint8_t* p = m_data + m_cursor;
  m_cursor += 2;
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// The minimum of 132 bytes is the fixed 128-byte header plus the tag count. Bounds come from the
// buffer's own length, not from the size field stored in the header.
int32_t CZrcmProfile::ParseHeader(CZrcmBuffer<uint8_t>& image) {
  if (!image.HasStorage() || image.Count() < 132) return kZrcmBadProfile;
  // A second parse releases the earlier image first, so that every Lock stays paired with one
  // Unlock.
  if (m_image) m_image->Unlock();
  m_image = &image;
  m_data = image.Lock();
  m_imageSize = image.Count();
  m_limit = m_imageSize;
  m_cursor = 0;
  m_size = ReadU32();
  m_cmm = ReadU32();
  m_version = ReadU32();
  m_class = ReadU32();
  m_dataSpace = ReadU32();
  m_connectionSpace = ReadU32();
  for (auto& d : m_date) d = ReadU16();
  m_signature = ReadU32();
  m_platform = ReadU32();
  m_flags = ReadU32();
  m_manufacturer = ReadU32();
  m_model = ReadU32();
  m_attributes[0] = ReadU32();
  m_attributes[1] = ReadU32();
  m_intent = ReadU32();
  for (auto& v : m_illuminant) v = static_cast<int32_t>(ReadU32());
  m_creator = ReadU32();
  if ((m_connectionSpace != kSigLab && m_connectionSpace != kSigXYZ &&
       m_connectionSpace != kSigLch) ||
      m_signature != kSigAcsp)
    return kZrcmBadProfile;
  // The fields read above end at byte 84; the rest of the header is skipped, as the tag count
  // stands at 128.
  m_cursor = 128;
  uint32_t count = ReadU32();
  // The sum is 64-bit because a 32-bit one could wrap: a count of 0x15555556 times 12 is 2^32 + 8.
  // Checking it before the resize also bounds the allocation by the image size.
  const uint64_t tableEnd = 132 + 12ull * count;
  if (tableEnd > m_imageSize) return kZrcmBadProfile;
  try {
    m_tags.resize(count);
  } catch (const std::bad_alloc&) {
    return kZrcmOutOfMemory;
  }
  for (auto& t : m_tags) {
    t.signature = ReadU32();
    t.offset = ReadU32();
    t.size = ReadU32();
    // A tag is at least its type and reserved word, lies inside the image and
    // after the header and tag table.
    if (t.size < 8 || t.offset < tableEnd ||
        static_cast<uint64_t>(t.offset) + t.size > m_imageSize)
      return kZrcmBadProfile;
  }
  // Tags may share their data exactly; partly overlapping tags are malformed.
  std::vector<TagEntry> sorted;
  try {
    sorted = m_tags;
  } catch (const std::bad_alloc&) {
    return kZrcmOutOfMemory;
  }
  // Sorting by offset, then size, puts identical ranges side by side, so remembering one previous
  // range is enough. It works on a copy because FindTag depends on the file order of m_tags.
  std::sort(sorted.begin(), sorted.end(), [](const TagEntry& a, const TagEntry& b) {
    return a.offset != b.offset ? a.offset < b.offset : a.size < b.size;
  });
  uint64_t prevStart = 0, prevEnd = 0;
  for (const auto& t : sorted) {
    uint64_t start = t.offset, end = uint64_t(t.offset) + t.size;
    // With 200..300 seen, another 200..300 passes as shared data and 300..350 passes as adjacent,
    // but 250..350 is rejected.
    bool same = start == prevStart && end == prevEnd;
    if (!same && start < prevEnd) return kZrcmBadProfile;
    if (end > prevEnd || same) {
      prevStart = start;
      prevEnd = end;
    }
  }
  // An index left from an earlier parse must not be used with the new table.
  m_found = false;
  return kZrcmOk;
}

// Searches from the end, so the last of several entries with one signature wins. A miss also
// clears the current tag.
bool CZrcmProfile::FindTag(uint32_t signature) {
  for (size_t i = m_tags.size(); i-- > 0;) {
    if (m_tags[i].signature == signature) {
      m_found = true;
      m_current = static_cast<uint32_t>(i);
      return true;
    }
  }
  m_found = false;
  return false;
}

// Not a plain getter: it moves the cursor to just after the type word and limits reads to this
// tag. ParseHeader has made sure that the tag holds at least 8 bytes and that offset plus size
// does not wrap.
uint32_t CZrcmProfile::GetTagType() {
  if (!m_found) return 0;
  const TagEntry& t = m_tags[m_current];
  m_cursor = t.offset;
  m_limit = t.offset + t.size;
  return ReadU32();
}

// Keeps the current tag if its signature matches, otherwise searches. Callers can tell a missing
// tag (kZrcmTagAbsent) from one of another type (kZrcmBadProfile).
int32_t CZrcmProfile::EnterTag(uint32_t signature, uint32_t type) {
  if (!m_data) return kZrcmBadProfile;
  if (!m_found || m_tags[m_current].signature != signature) {
    if (!FindTag(signature)) return kZrcmTagAbsent;
  }
  if (GetTagType() != type) return kZrcmBadProfile;
  m_cursor += 4;  // reserved
  return kZrcmOk;
}

int32_t CZrcmProfile::ReadXYZTag(uint32_t signature, CZrcmNumberArray& out) {
  int32_t r = EnterTag(signature, kTypeXYZ);
  if (r != kZrcmOk) return r;
  // The tag size gives the number of triples: 20 bytes hold one. Leftover bytes are ignored, and a
  // tag of 8 bytes succeeds with a count of 0, so callers must check the count.
  uint32_t n = (m_tags[m_current].size - 8) / 12;
  if (out.values.Resize(n * 3) != kZrcmOk) return kZrcmOutOfMemory;
  int32_t* v = out.values.Data();
  for (uint32_t i = 0; i < n * 3; ++i) v[i] = static_cast<int32_t>(ReadU32());
  out.count = n;
  return kZrcmOk;
}

int32_t CZrcmProfile::ReadSf32Tag(uint32_t signature, CZrcmNumberArray& out) {
  int32_t r = EnterTag(signature, kTypeSf32);
  if (r != kZrcmOk) return r;
  // One value per four bytes after the 8-byte prefix; a 3x3 matrix takes 44 bytes and gives 9.
  uint32_t n = (m_tags[m_current].size - 8) / 4;
  if (out.values.Resize(n) != kZrcmOk) return kZrcmOutOfMemory;
  int32_t* v = out.values.Data();
  for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(ReadU32());
  out.count = n;
  return kZrcmOk;
}

int32_t CZrcmProfile::ReadDescTag(uint32_t signature, CZrcmDescTag& out) {
  int32_t r = EnterTag(signature, kTypeDesc);
  if (r != kZrcmOk) return r;
  if (!CanRead(4)) return kZrcmBadProfile;
  uint32_t n = ReadU32();
  // The length comes from the file, so it is checked before the string is allocated and copied.
  if (!CanRead(n)) return kZrcmBadProfile;
  try {
    out.text.assign(reinterpret_cast<const char*>(m_data + m_cursor), n);
  } catch (const std::bad_alloc&) {
    return kZrcmOutOfMemory;
  }
  // The count includes the NUL; keep the text up to it.
  size_t nul = out.text.find('\0');
  if (nul != std::string::npos) out.text.resize(nul);
  out.asciiCount = n;
  m_cursor += n;
  return kZrcmOk;
}

// Two bounds apply: `available` for the enclosing element and m_limit for the tag. On success the
// cursor stands just past the curve, which lets ReadLutAB read several in a row.
int32_t CZrcmProfile::ReadCurve(CZrcmCurve& out, uint64_t available) {
  if (available < 12 || !CanRead(12)) return kZrcmBadProfile;
  const uint32_t start = m_cursor;
  const uint64_t end = uint64_t(start) + available;
  uint32_t type = ReadU32();
  m_cursor += 4;
  if (type == kTypeCurv) {
    uint32_t count = ReadU32();
    uint64_t bytes = 2ull * count;
    if (uint64_t(m_cursor) + bytes > end || !CanRead(bytes)) return kZrcmBadProfile;
    // Drops a table left in a reused record, so that the kinds without a table end up with an
    // empty one.
    out.table.Free();
    if (count == 0) {
      out.kind = CZrcmCurve::kIdentity;
    } else if (count == 1) {
      out.kind = CZrcmCurve::kGamma;
      // A single entry is an exponent with 8 fraction bits, not a table: 0x0233 is 563 / 256,
      // about 2.2.
      out.g = ReadU16() / 256.0;
    } else {
      if (out.table.Resize(count) != kZrcmOk) return kZrcmOutOfMemory;
      uint16_t* t = out.table.Data();
      for (uint32_t i = 0; i < count; ++i) t[i] = ReadU16();
      out.kind = CZrcmCurve::kTable;
    }
    return kZrcmOk;
  }
  if (type == kTypePara) {
    uint16_t fn = ReadU16();
    m_cursor += 2;
    // Number of parameters stored for function types 0 to 4.
    static const int kParams[5] = {1, 3, 4, 5, 7};
    if (fn > 4) return kZrcmBadProfile;
    uint64_t bytes = 4ull * kParams[fn];
    if (uint64_t(m_cursor) + bytes > end || !CanRead(bytes)) return kZrcmBadProfile;
    // Parameters that a function type does not store keep neutral values: a scale of 1 for the
    // second, 0 for the later ones.
    double p[7] = {1, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < kParams[fn]; ++i) p[i] = static_cast<int32_t>(ReadU32()) / 65536.0;
    out.table.Free();
    out.functionType = fn;
    out.g = p[0];
    out.a = p[1];
    out.b = p[2];
    out.c = p[3];
    out.d = p[4];
    out.e = p[5];
    out.f = p[6];
    // Type 0 is a bare power, so it shares the kind of a one-entry 'curv'.
    out.kind = fn == 0 ? CZrcmCurve::kGamma : CZrcmCurve::kParametric;
    return kZrcmOk;
  }
  return kZrcmBadProfile;
}

// EnterTag does not fit here, since it demands one type and either curve type will do. The cursor
// is left at the tag's start because ReadCurve reads the type word itself.
int32_t CZrcmProfile::ReadCurveTag(uint32_t signature, CZrcmCurve& out) {
  if (!m_found || m_tags[m_current].signature != signature) {
    if (!FindTag(signature)) return kZrcmTagAbsent;
  }
  const TagEntry& t = m_tags[m_current];
  m_cursor = t.offset;
  m_limit = t.offset + t.size;
  return ReadCurve(out, t.size);
}

int32_t CZrcmProfile::ReadLut8Tag(uint32_t signature, CZrcmLut8Tag& out) {
  int32_t r = EnterTag(signature, kTypeMft1);
  if (r != kZrcmOk) return r;
  const uint32_t size = m_tags[m_current].size;
  // 48 bytes are the 8-byte prefix, four bytes of counts and padding, and nine matrix values.
  // EnterTag has consumed 8 of them, hence 40 here.
  if (size < 48 || !CanRead(40)) return kZrcmBadProfile;
  out.inputs = ReadU8();
  out.outputs = ReadU8();
  out.points = ReadU8();
  m_cursor += 1;
  for (auto& m : out.matrix) m = static_cast<int32_t>(ReadU32());
  if (out.inputs < 1 || out.inputs > 4 || out.outputs < 1 || out.outputs > 4)
    return kZrcmBadProfile;
  if (out.points < 2) return kZrcmBadProfile;
  uint64_t clut = out.outputs;
  // Needs 64 bits: four inputs, 255 points and four outputs give 16913002500 values.
  for (int i = 0; i < out.inputs; ++i) clut *= out.points;
  uint64_t total = 256ull * (out.inputs + out.outputs) + clut;
  // The size test above keeps the subtraction from wrapping. Passing this check also makes the
  // later casts of `clut` to 32 bits lossless.
  if (total > size - 48u || !CanRead(total)) return kZrcmBadProfile;
  for (int i = 0; i < out.inputs; ++i) {
    if (out.inTables[i].SetFrom(m_data + m_cursor, 256) != kZrcmOk) return kZrcmOutOfMemory;
    m_cursor += 256;
  }
  if (out.clut.SetFrom(m_data + m_cursor, static_cast<uint32_t>(clut)) != kZrcmOk)
    return kZrcmOutOfMemory;
  m_cursor += static_cast<uint32_t>(clut);
  for (int i = 0; i < out.outputs; ++i) {
    if (out.outTables[i].SetFrom(m_data + m_cursor, 256) != kZrcmOk) return kZrcmOutOfMemory;
    m_cursor += 256;
  }
  return kZrcmOk;
}

int32_t CZrcmProfile::ReadLut16Tag(uint32_t signature, CZrcmLutTag& out) {
  int32_t r = EnterTag(signature, kTypeMft2);
  if (r != kZrcmOk) return r;
  const uint32_t size = m_tags[m_current].size;
  // Four bytes more than the 8-bit layout, for the two table lengths.
  if (size < 52 || !CanRead(44)) return kZrcmBadProfile;
  out.inputs = ReadU8();
  out.outputs = ReadU8();
  out.points = ReadU8();
  m_cursor += 1;
  for (auto& m : out.matrix) m = static_cast<int32_t>(ReadU32());
  out.inEntries = ReadU16();
  out.outEntries = ReadU16();
  if (out.inputs < 1 || out.inputs > 4 || out.outputs < 1 || out.outputs > 4)
    return kZrcmBadProfile;
  // A table needs two entries (the index scale divides by n - 1) and a grid
  // two points per axis.
  if (out.points < 2 || out.inEntries < 2 || out.outEntries < 2 || out.inEntries > 4096 ||
      out.outEntries > 4096)
    return kZrcmBadProfile;
  uint64_t clut = out.outputs;
  for (int i = 0; i < out.inputs; ++i) clut *= out.points;
  uint64_t total = uint64_t(out.inEntries) * out.inputs + clut + uint64_t(out.outEntries) * out.outputs;
  // `total` counts 16-bit entries, so it is doubled to compare with bytes.
  if (2 * total > size - 52u || !CanRead(2 * total) || clut > kMaxTable) return kZrcmBadProfile;
  // Converts entry by entry from big-endian. Since the sizes are already checked, false can only
  // mean a failed allocation.
  auto readTable = [&](CZrcmBuffer<uint16_t>& b, uint32_t n) {
    if (b.Resize(n) != kZrcmOk) return false;
    uint16_t* d = b.Data();
    for (uint32_t i = 0; i < n; ++i) d[i] = ReadU16();
    return true;
  };
  for (int i = 0; i < out.inputs; ++i)
    if (!readTable(out.inTables[i], out.inEntries)) return kZrcmOutOfMemory;
  if (!readTable(out.clut, static_cast<uint32_t>(clut))) return kZrcmOutOfMemory;
  for (int i = 0; i < out.outputs; ++i)
    if (!readTable(out.outTables[i], out.outEntries)) return kZrcmOutOfMemory;
  return kZrcmOk;
}

int32_t CZrcmProfile::ReadLutAtoBTag(uint32_t signature, CZrcmLutABTag& out) {
  return ReadLutAB(signature, kTypeMAB, out);
}

int32_t CZrcmProfile::ReadLutBtoATag(uint32_t signature, CZrcmLutABTag& out) {
  return ReadLutAB(signature, kTypeMBA, out);
}

int32_t CZrcmProfile::ReadLutAB(uint32_t signature, uint32_t type, CZrcmLutABTag& out) {
  int32_t r = EnterTag(signature, type);
  if (r != kZrcmOk) return r;
  const TagEntry tag = m_tags[m_current];
  if (tag.size < 32) return kZrcmBadProfile;
  out.inputs = ReadU8();
  out.outputs = ReadU8();
  m_cursor += 2;
  uint32_t off[5];
  for (auto& o : off) o = ReadU32();  // B, matrix, M, CLUT, A
  if (out.inputs < 1 || out.inputs > 4 || out.outputs < 1 || out.outputs > 4)
    return kZrcmBadProfile;
  if (off[0] == 0) return kZrcmBadProfile;
  // Matrix and M curves come as a pair, as do CLUT and A curves; one without the other is
  // malformed.
  if ((off[1] == 0) != (off[2] == 0) || (off[3] == 0) != (off[4] == 0)) return kZrcmBadProfile;
  // Offsets count from the tag's start, and the first 32 bytes are its own header. Zero means the
  // element is absent.
  for (uint32_t o : off)
    if (o != 0 && (o < 32 || o >= tag.size)) return kZrcmBadProfile;
  const bool ab = type == kTypeMAB;
  // B and M curves belong to the connection side and A curves to the device side, whichever way
  // the tag runs.
  const uint32_t pcsSide = ab ? out.outputs : out.inputs;
  const uint32_t deviceSide = ab ? out.inputs : out.outputs;
  const uint64_t tagEnd = uint64_t(tag.offset) + tag.size;

  auto readCurves = [&](uint32_t offset, CZrcmCurve* curves, uint32_t n) -> int32_t {
    m_cursor = tag.offset + offset;
    for (uint32_t i = 0; i < n; ++i) {
      // Curves are padded to four bytes: a 'curv' of three entries takes 18 bytes, so the next one
      // starts at 20.
      AlignCursor(4);
      if (m_cursor >= tagEnd) return kZrcmBadProfile;
      int32_t rr = ReadCurve(curves[i], tagEnd - m_cursor);
      if (rr != kZrcmOk) return rr;
    }
    return kZrcmOk;
  };
  r = readCurves(off[0], out.bCurves, pcsSide);
  if (r != kZrcmOk) return r;
  out.hasMatrix = off[1] != 0;
  if (out.hasMatrix) {
    m_cursor = tag.offset + off[1];
    if (!CanRead(48)) return kZrcmBadProfile;
    for (auto& m : out.matrix) m = static_cast<int32_t>(ReadU32());
    r = readCurves(off[2], out.mCurves, pcsSide);
    if (r != kZrcmOk) return r;
  }
  out.hasClut = off[3] != 0;
  out.precision = 0;
  for (auto& g : out.gridPoints) g = 0;
  if (out.hasClut) {
    m_cursor = tag.offset + off[3];
    if (!CanRead(20)) return kZrcmBadProfile;
    uint64_t n = out.outputs;
    for (int i = 0; i < 16; ++i) {
      uint8_t g = ReadU8();
      // All sixteen grid bytes are consumed to keep the cursor in step, but only the first
      // `inputs` count. Three axes of 33 points with three outputs give 107811 values.
      if (i < out.inputs) {
        if (g < 2) return kZrcmBadProfile;
        out.gridPoints[i] = g;
        n *= g;
      }
    }
    out.precision = ReadU8();
    m_cursor += 3;
    if (out.precision != 1 && out.precision != 2) return kZrcmBadProfile;
    if (n > kMaxTable || !CanRead(n * out.precision)) return kZrcmBadProfile;
    if (out.precision == 1) {
      if (out.clut8.SetFrom(m_data + m_cursor, static_cast<uint32_t>(n)) != kZrcmOk)
        return kZrcmOutOfMemory;
    } else {
      if (out.clut16.Resize(static_cast<uint32_t>(n)) != kZrcmOk) return kZrcmOutOfMemory;
      uint16_t* d = out.clut16.Data();
      for (uint64_t i = 0; i < n; ++i) d[i] = ReadU16();
    }
    // The pair check above guarantees that this offset is set whenever there is a CLUT.
    r = readCurves(off[4], out.aCurves, deviceSide);
    if (r != kZrcmOk) return r;
  }
  return kZrcmOk;
}
