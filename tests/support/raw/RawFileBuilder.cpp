/*
 * Builds small raw camera files in memory, together with the values a correct reader should get
 * from them. BuildRawFile turns one RawFileSpec into a TIFF: it writes the thumbnail directory,
 * fills a maker note in a second builder, encodes the samples for the chosen layout, cuts the
 * bytes into strips and describes them in the mosaic's directory. For Huffman data the predictors
 * and the table go into both the 0x96 record and the bit stream, so the two must agree.
 * ExpectedMosaic works from the same spec. Unless the spec overrides the table bytes, Huffman and
 * padded files need the registry key, and building them throws without it.
 */
#include "support/raw/RawFileBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/tiff/TiffBuilder.h"
#include "zrwin/windows.h"

#include <zlib.h>

namespace rawtest {

namespace {

// Lengths of the codes of symbols 0 to 12 in code order.
RawTable FromLengths(const uint32_t (&lengths)[13]) {
  RawTable t;
  for (uint32_t s = 0; s < 13; ++s) {
    // Symbols are appended in numeric order, so lengths must not decrease from one symbol to the
    // next, or codes would go to the wrong symbols. A length must be 1 to 16 to stay inside
    // counts.
    ++t.counts[lengths[s] - 1];
    t.symbols.push_back(static_cast<uint8_t>(s));
  }
  return t;
}

// Collects bits, most significant first. The bytes vector holds completed bytes, so a partly
// filled last one is missing until Flush is called.
class BitWriter {
 public:
  void Put(uint32_t value, uint32_t n) {
    // Writing 5 in 3 bits appends 1, 0, 1. Bits of value above the lowest n are dropped, and n = 0
    // writes nothing.
    for (uint32_t i = n; i-- > 0;) {
      m_byte = static_cast<uint8_t>((m_byte << 1) | ((value >> i) & 1));
      if (++m_fill == 8) {
        bytes.push_back(m_byte);
        m_byte = 0;
        m_fill = 0;
      }
    }
  }
  void Flush() {
    // With 3 bits pending, 5 zero bits complete the byte; on a byte boundary nothing is added.
    if (m_fill) Put(0, 8 - m_fill);
  }
  std::vector<uint8_t> bytes;

 private:
  uint8_t m_byte = 0;
  uint32_t m_fill = 0;
};

void Put16(std::vector<uint8_t>* out, uint16_t v, bool big) {
  out->push_back(static_cast<uint8_t>(big ? v >> 8 : v));
  out->push_back(static_cast<uint8_t>(big ? v : v >> 8));
}

// The 0x96 record: an optional header word, four predictors, the curve's length and entries, then
// the table's length and bytes. Words follow the file's byte order. Both lengths are 16-bit
// fields.
std::vector<uint8_t> Record96(const RawFileSpec& spec) {
  std::vector<uint8_t> table =
      spec.tableSpecOverride.empty() ? ScrambledTableSpec(spec.table) : spec.tableSpecOverride;
  std::vector<uint8_t> r;
  if (!spec.recordWithoutHeader) Put16(&r, 0x4410, spec.bigEndian);
  for (uint16_t p : spec.predictors) Put16(&r, p, spec.bigEndian);
  Put16(&r, static_cast<uint16_t>(spec.curve.size()), spec.bigEndian);
  for (uint16_t c : spec.curve) Put16(&r, c, spec.bigEndian);
  Put16(&r, static_cast<uint16_t>(table.size()), spec.bigEndian);
  r.insert(r.end(), table.begin(), table.end());
  // The record's size tells the two forms apart. With a 32-byte table the headerless form spends
  // 44 bytes outside the curve, so at most 567 curve entries fit in 1178; a shorter record is
  // filled up with zeros.
  if (spec.recordWithoutHeader) {
    if (r.size() > 1178) throw std::runtime_error("0x96 record longer than 1178 bytes");
    r.resize(1178, 0);
  } else if (r.size() == 1178) {
    // A record with a header can reach 1178 bytes by chance, for example with 566 curve entries
    // and a 32-byte table. One more byte keeps it from passing for the headerless form.
    r.push_back(0);
  }
  return r;
}

// Returns exactly width - 1 characters: "AUTO" at width 13 gets eight spaces, and longer text is
// cut. A width of 0 would wrap around.
std::string Padded(const std::string& s, size_t width) {
  std::string t = s;
  t.resize(width - 1, ' ');
  return t;
}

// Splits data into strips of `size` bytes (0: one strip).
std::vector<std::vector<uint8_t>> Split(const std::vector<uint8_t>& data, size_t size) {
  std::vector<std::vector<uint8_t>> strips;
  // Empty data also takes this path and yields one empty strip, so the caller has at least one
  // strip to describe.
  if (size == 0 || size >= data.size()) return {data};
  for (size_t p = 0; p < data.size(); p += size) {
    strips.emplace_back(data.begin() + p, data.begin() + std::min(data.size(), p + size));
  }
  return strips;
}

}  // namespace

RawTable RawTable::Default() {
  // These lengths use up the code space exactly: 1/4 + 5/8 + 1/16 and so on down to 1/512, plus a
  // second 1/512, make 1.
  const uint32_t lengths[13] = {2, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9, 9};
  return FromLengths(lengths);
}

RawTable RawTable::WithLongest(uint32_t longest) {
  // A longest code above 9 bits leaves part of the code space unused, so some bit patterns then
  // belong to no symbol.
  const uint32_t lengths[13] = {2, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9, longest};
  return FromLengths(lengths);
}

bool ReadRawTableKey(uint8_t key[32]) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zerin\\File Library", 0, KEY_QUERY_VALUE, &handle) !=
      ERROR_SUCCESS) {
    return false;
  }
  // On input this is the buffer's capacity, on output the value's length. A longer value makes the
  // query fail, and a shorter one is caught by the comparison with 32.
  DWORD size = 32;
  const bool ok = RegQueryValueExA(handle, "RawTableKey", nullptr, nullptr, key, &size) == ERROR_SUCCESS &&
                  size == 32;
  RegCloseKey(handle);
  return ok;
}

std::vector<uint8_t> ScrambledTableSpec(const RawTable& table, uint32_t extra) {
  uint8_t key[32];
  if (!ReadRawTableKey(key)) throw std::runtime_error("RawTableKey not set");
  std::vector<uint8_t> spec(32 + extra, 0);
  // The 16 counts fill bytes 3 to 18 and the symbols bytes 19 to 31, so a table's symbols after
  // the 13th are not stored.
  std::memcpy(&spec[3], table.counts, 16);
  for (size_t i = 0; i < table.symbols.size() && i < 13; ++i) spec[19 + i] = table.symbols[i];
  // XOR with the same key restores the bytes. The extra bytes behind the first 32 stay plain
  // zeros.
  for (int i = 0; i < 32; ++i) spec[i] ^= key[i];
  return spec;
}

std::vector<uint8_t> EncodeRawStream(const std::vector<uint16_t>& samples, uint32_t width,
                                     uint32_t height, const RawTable& table,
                                     const uint16_t predictors[4]) {
  // Canonical codes per symbol.
  uint32_t code[17] = {}, length[17] = {};
  bool present[17] = {};
  // Codes of one length count upwards, and moving on to the next length doubles the counter. The
  // default table gives symbol 0 the code 00, symbols 1 to 5 the codes 010 to 110, and symbol 6
  // the code 1110.
  uint32_t c = 0, k = 0;
  for (uint32_t len = 1; len <= 16; ++len) {
    for (uint32_t n = 0; n < table.counts[len - 1]; ++n, ++k) {
      // Throws when the counts promise more codes than there are symbols.
      const uint8_t s = table.symbols.at(k);
      code[s] = c++;
      length[s] = len;
      present[s] = true;
    }
    c <<= 1;
  }
  BitWriter w;
  // Start values for the first two columns, one pair for even rows and one for odd rows.
  int32_t vertical[2][2] = {{predictors[0], predictors[1]}, {predictors[2], predictors[3]}};
  int32_t horizontal[2] = {0, 0};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const int32_t v = samples.at(static_cast<size_t>(y) * width + x);
      // The first two samples of a row are predicted from the same column two rows up, later ones
      // from two columns to the left, so a prediction comes from the same cell of the 2 x 2
      // pattern. The reference lets the assignment below update whichever predictor was used.
      int32_t& pred = x < 2 ? vertical[y & 1][x] : horizontal[x & 1];
      const int32_t d = v - pred;
      pred = v;
      // Restarts the horizontal prediction in each row; otherwise column 2 would be predicted from
      // the end of the previous row.
      if (x < 2) horizontal[x] = v;
      // n becomes the bit length of the difference's magnitude: 0 for 0, 3 for both 5 and -5, and
      // at most 12 for 12-bit samples and predictors.
      uint32_t n = 0;
      while ((std::abs(d) >> n) != 0) ++n;
      if (!present[n]) throw std::runtime_error("difference size missing from the table");
      w.Put(code[n], length[n]);
      // A negative difference is stored with 2^n - 1 added, which leaves its top bit 0: 5 is
      // written as 101 and -5 as 010. A zero difference has no bits after its code.
      if (n) w.Put(static_cast<uint32_t>(d > 0 ? d : d + (1 << n) - 1), n);
    }
  }
  w.Flush();
  return w.bytes;
}

std::vector<uint8_t> PackRows12(const std::vector<uint16_t>& s, uint32_t width, uint32_t height) {
  const size_t rowBytes = (3 * static_cast<size_t>(width) + 1) / 2;
  std::vector<uint8_t> out(rowBytes * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* p = &out[y * rowBytes];
    const uint16_t* v = &s[static_cast<size_t>(y) * width];
    for (uint32_t x = 0; x < width; x += 2, p += 3) {
      // Samples 0xABC and 0xDEF become the bytes AB CD EF. Values above 4095 would spill into the
      // neighbouring sample's bits.
      p[0] = static_cast<uint8_t>(v[x] >> 4);
      p[1] = static_cast<uint8_t>((v[x] & 15) << 4);
      // An odd last sample has no third byte; writing p[2] there would land in the next row or
      // past the end of the buffer.
      if (x + 1 < width) {
        p[1] = static_cast<uint8_t>(p[1] | (v[x + 1] >> 8));
        p[2] = static_cast<uint8_t>(v[x + 1]);
      }
    }
  }
  return out;
}

std::vector<uint8_t> PadRows12(const std::vector<uint16_t>& s, uint32_t width, uint32_t height) {
  const size_t rowBytes = (static_cast<size_t>(width) + 6) / 10 * 16;
  // The filler stays visible in the 16th byte of a group and in the unused tail of a last group
  // that is not full.
  std::vector<uint8_t> out(rowBytes * height, 0xEE);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = &out[y * rowBytes];
    const uint16_t* v = &s[static_cast<size_t>(y) * width];
    for (uint32_t x = 0; x < width; x += 2) {
      // Sample 12 lies in the second group, at byte 16 + 3. At width 14 a row has 32 bytes and
      // holds it; at width 13 it has 16 bytes and ends after sample 9.
      uint8_t* p = row + 16 * (x / 10) + 3 * ((x % 10) / 2);
      // Widths 10k + 1 to 10k + 3 do not fit their last samples.
      if (p + 3 > row + rowBytes) break;
      const uint16_t b = x + 1 < width ? v[x + 1] : 0;
      p[0] = static_cast<uint8_t>(v[x] >> 4);
      p[1] = static_cast<uint8_t>(((v[x] & 15) << 4) | (b >> 8));
      p[2] = static_cast<uint8_t>(b);
    }
  }
  return out;
}

std::vector<uint16_t> TestSamples(uint32_t width, uint32_t height, uint32_t seed, uint32_t bits) {
  std::vector<uint16_t> s(static_cast<size_t>(width) * height);
  const int32_t top = (1 << bits) - 1;
  // A generator with 32-bit wrap-around, so equal arguments give equal samples on every run.
  uint32_t x = seed * 2654435761u + 1;
  for (uint32_t r = 0; r < height; ++r) {
    for (uint32_t c = 0; c < width; ++c) {
      x = x * 1664525u + 1013904223u;
      // The parity terms set the four cells of the 2 x 2 pattern apart, while neighbours within
      // one cell type mostly stay close, as the encoder's prediction expects.
      int32_t v = static_cast<int32_t>((r * 37 + c * 23 + (c & 1) * 700 + (r & 1) * 300) % 3000) + 400;
      v += static_cast<int32_t>((x >> 20) % 64) - 32;
      // Now and then a jump across the whole range: differences of 12 bits.
      if ((x >> 8) % 61 == 0) v = static_cast<int32_t>((x >> 12) % 4096);
      // Scales the 12-bit range to the requested one: with 14 bits, 4095 becomes 16383.
      v = v * top / 4095;
      s[static_cast<size_t>(r) * width + c] = static_cast<uint16_t>(v < 0 ? 0 : v > top ? top : v);
    }
  }
  return s;
}

std::vector<uint16_t> TestCurve(uint32_t n) {
  std::vector<uint16_t> c(n);
  for (uint32_t i = 0; i < n; ++i) {
    // The divisor does not depend on n, so a shorter curve is the beginning of the full one. Entry
    // 4095 reaches 65535, and a larger index would overflow 16 bits.
    const double t = static_cast<double>(i) / 4095.0;
    c[i] = static_cast<uint16_t>(65535.0 * (0.7 * t + 0.3 * t * t) + 0.5);
  }
  return c;
}

std::vector<uint8_t> CustomCurveRecord(uint32_t gammaHundredths, const std::vector<std::pair<uint8_t, uint8_t>>& points) {
  std::vector<uint8_t> r(4160, 0);
  r[0] = 'I';
  r[1] = '_';
  r[3] = 255;  // input white
  r[5] = 255;  // output white
  // A gamma of 220 hundredths is stored as the bytes 2 and 20.
  r[6] = static_cast<uint8_t>(gammaHundredths / 100);
  r[7] = static_cast<uint8_t>(gammaHundredths % 100);
  r[8] = static_cast<uint8_t>(points.size());
  // Twenty points fill bytes 9 to 48; whatever is not set remains zero.
  for (size_t i = 0; i < points.size() && i < 20; ++i) {
    r[9 + 2 * i] = points[i].first;
    r[10 + 2 * i] = points[i].second;
  }
  return r;
}

std::vector<uint8_t> ThumbnailPixels(uint32_t width, uint32_t height) {
  std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3);
  // Depends on the byte index alone, so a test can compute the same pixels again for comparison.
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + (i / 3) * 11);
  return p;
}

std::vector<uint8_t> BuildRawFile(const RawFileSpec& spec) {
  using tifftest::TiffBuilder;
  const bool big = spec.bigEndian;
  const uint32_t w = spec.width, h = spec.height;
  TiffBuilder b(big);
  const int ifd0 = b.AddIfd();
  const int exif = b.AddIfd();
  const int raw = b.AddIfd();
  // The thumbnail.
  std::vector<uint8_t> thumb = ThumbnailPixels(spec.thumbnailWidth, spec.thumbnailHeight);
  if (spec.deflateThumbnail) {
    // Capacity on input, compressed size on output. The buffer is then cut to that size, because
    // the strip's byte count is taken from it.
    uLongf n = compressBound(static_cast<uLong>(thumb.size()));
    std::vector<uint8_t> z(n);
    if (compress(z.data(), &n, thumb.data(), static_cast<uLong>(thumb.size())) != Z_OK) {
      throw std::runtime_error("thumbnail not compressed");
    }
    z.resize(n);
    thumb = z;
  }
  const int thumbBlob = b.AddBlob(thumb);
  b.Long(ifd0, 256, {spec.thumbnailWidth});
  b.Long(ifd0, 257, {spec.thumbnailHeight});
  b.Short(ifd0, 258, {8, 8, 8});
  b.Short(ifd0, 259, {static_cast<uint16_t>(spec.deflateThumbnail ? 8 : 1)});
  b.Short(ifd0, 262, {2});
  b.Ascii(ifd0, 271, "Zerin");
  b.Ascii(ifd0, 272, spec.model);
  b.BlobPointers(ifd0, 273, {thumbBlob});
  b.Short(ifd0, 274, {spec.orientation});
  b.Short(ifd0, 277, {3});
  b.Long(ifd0, 278, {spec.thumbnailHeight});
  b.Long(ifd0, 279, {static_cast<uint32_t>(thumb.size())});
  b.IfdPointers(ifd0, 330, {raw});
  b.IfdPointer(ifd0, 34665, exif);
  // The maker note.
  TiffBuilder note(big);
  const int nd = note.AddIfd();
  note.Short(nd, 0x02, {spec.isoHi, spec.iso});
  note.Ascii(nd, 0x03, Padded(spec.colourMode, 6));
  note.Ascii(nd, 0x05, Padded(spec.whiteBalance, 13));
  if (!spec.whiteBalanceLevels.empty()) note.Rational(nd, 0x0C, spec.whiteBalanceLevels);
  const bool huffman = spec.layout == RawLayout::kHuffman;
  const bool padded = spec.layout == RawLayout::kPadded12;
  if (!spec.processingRecord.empty()) note.Bytes(nd, 0x14, tifftest::kUndefined, spec.processingRecord);
  // Both layouts carry Compression 34713, so the raw mode is what separates them: 2 means padded
  // rows.
  if (huffman || padded) {
    note.Short(nd, 0x93, {padded ? uint16_t(2) : spec.rawMode});
  }
  // The cast keeps the bit pattern, so -1 is stored as 0xFFFF and the signed type gives it back.
  // Entries after the first are ignored.
  if (!spec.saturation.empty()) note.Short(nd, 0x94, {static_cast<uint16_t>(spec.saturation[0])}, tifftest::kSShort);
  if (huffman || padded) note.Bytes(nd, 0x96, tifftest::kUndefined, Record96(spec));
  if (!spec.colourBalance.empty()) note.Bytes(nd, 0x97, tifftest::kUndefined, spec.colourBalance);
  if (spec.colourModeCode) note.Ascii(nd, 0x8D, Padded("MODE" + std::to_string(spec.colourModeCode), 8));
  if (!spec.tone.empty()) note.Ascii(nd, 0x81, Padded(spec.tone, 6));
  if (!spec.customCurve.empty()) note.Bytes(nd, 0x8C, tifftest::kUndefined, spec.customCurve);
  if (!spec.settings.empty()) note.Bytes(nd, 0xE01, tifftest::kUndefined, spec.settings);
  b.Bytes(exif, 37500, tifftest::kUndefined, tifftest::MakerNoteWithHeader(note));
  // The mosaic.
  std::vector<uint8_t> data;
  size_t rowBytes = 0;
  uint32_t storedBits = spec.bits;
  switch (spec.layout) {
    case RawLayout::kHuffman:
      data = EncodeRawStream(spec.samples, w, h, spec.table, spec.predictors);
      storedBits = 16;
      break;
    case RawLayout::kPacked12:
      data = PackRows12(spec.samples, w, h);
      rowBytes = (3 * static_cast<size_t>(w) + 1) / 2;
      storedBits = 12;
      break;
    case RawLayout::kPadded12:
      data = PadRows12(spec.samples, w, h);
      rowBytes = (static_cast<size_t>(w) + 6) / 10 * 16;
      storedBits = 12;
      break;
    case RawLayout::k16Bit:
      for (uint16_t v : spec.samples) Put16(&data, v, big);
      rowBytes = 2 * static_cast<size_t>(w);
      break;
    case RawLayout::kTwoField: {
      // Rows are regrouped before packing: a height of 5 stores rows 0, 2, 4, 1, 3.
      std::vector<uint16_t> fields;
      for (uint32_t parity = 0; parity < 2; ++parity) {
        for (uint32_t y = parity; y < h; y += 2) {
          fields.insert(fields.end(), spec.samples.begin() + static_cast<size_t>(y) * w,
                        spec.samples.begin() + static_cast<size_t>(y + 1) * w);
        }
      }
      data = PackRows12(fields, w, h);
      rowBytes = (3 * static_cast<size_t>(w) + 1) / 2;
      storedBits = 12;
      break;
    }
  }
  // Uncompressed strips end on row boundaries: 48 packed rows of width 64 at 16 rows per strip
  // give three strips of 1536 bytes. Huffman data is cut at plain byte positions, so a code may
  // run on into the next strip.
  const size_t stripSize = huffman ? spec.stripBytes : rowBytes * spec.rowsPerStrip;
  std::vector<std::vector<uint8_t>> strips = Split(data, stripSize);
  std::vector<int> blobs;
  std::vector<uint32_t> counts;
  for (const auto& s : strips) {
    blobs.push_back(b.AddBlob(s));
    counts.push_back(static_cast<uint32_t>(s.size()));
  }
  b.Long(raw, 256, {w});
  b.Long(raw, 257, {h});
  if (!spec.withoutBitsPerSample) {
    b.Short(raw, 258, {static_cast<uint16_t>(spec.bitsPerSampleTag ? spec.bitsPerSampleTag : storedBits)});
  }
  b.Short(raw, 259, {static_cast<uint16_t>(huffman || padded ? 34713 : 1)});
  b.Short(raw, 262, {32803});
  b.BlobPointers(raw, 273, blobs);
  b.Short(raw, 277, {1});
  if (!huffman && spec.rowsPerStrip) b.Long(raw, 278, {spec.rowsPerStrip});
  b.Long(raw, 279, counts);
  b.Short(raw, 33421, {2, 2});
  if (spec.cfaOverride.empty())
    b.Bytes(raw, 33422, tifftest::kByte, {spec.cfa[0], spec.cfa[1], spec.cfa[2], spec.cfa[3]});
  else
    b.Bytes(raw, 33422, tifftest::kByte, spec.cfaOverride);
  return b.Build();
}

RawFileSpec CompactRawSpec(uint32_t width, uint32_t height, const std::vector<uint16_t>& samples,
                           const std::vector<uint8_t>& storeRecord) {
  RawFileSpec spec;
  spec.width = width;
  spec.height = height;
  spec.samples = samples;
  spec.layout = RawLayout::kTwoField;
  const uint8_t cfa[4] = {5, 3, 1, 4};
  std::memcpy(spec.cfa, cfa, 4);
  spec.model = "P8100";
  // The store holds the block's big-endian words in host order.
  spec.processingRecord.resize(storeRecord.size());
  // The bytes 1 2 3 4 become 4 3 2 1. The size should be a multiple of 4, since leftover bytes at
  // the end stay zero.
  for (size_t i = 0; i + 3 < storeRecord.size(); i += 4) {
    for (size_t k = 0; k < 4; ++k) spec.processingRecord[i + k] = storeRecord[i + 3 - k];
  }
  return spec;
}

std::vector<uint16_t> ExpectedMosaic(const RawFileSpec& spec) {
  std::vector<uint16_t> out(spec.samples.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const uint16_t v = spec.samples[i];
    switch (spec.layout) {
      case RawLayout::kHuffman:
        // Samples past the end of a short curve take its last entry, and an empty curve gives 0.
        out[i] = spec.curve.empty() ? 0 : spec.curve[std::min<size_t>(v, spec.curve.size() - 1)];
        break;
      // Moves the value to the top of the 16 bits: 0x0FFF with 12 bits becomes 0xFFF0.
      case RawLayout::k16Bit: out[i] = static_cast<uint16_t>(v << (16 - spec.bits)); break;
      // The 12-bit layouts are expected unscaled, and two-field files in image order, which is the
      // order of spec.samples.
      default: out[i] = v; break;
    }
  }
  return out;
}

}  // namespace rawtest
