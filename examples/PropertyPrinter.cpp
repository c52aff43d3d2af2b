/*
 * Lists the properties of an open file and turns each value into one line of text. PrintAll asks
 * command 81 for the count, then for the ids, and passes each id to ReadValue. ReadValue queries
 * command 82 for type and size, and calls it again with a buffer when the value does not fit in
 * the reply itself. The small readers at the top pick fields out of that buffer by byte offset. A
 * property that fails is reported in its own line and does not end the listing.
 */
#include "examples/PropertyPrinter.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "examples/HostBlocks.h"

namespace zrview {
namespace {

// Value types as word 3 of a property query reports them; they select both the place of the value
// and its format.
enum : uint32_t {
  kBytes = 0x1, kText = 0x2, kInt = 0x4, kDouble = 0x8, kShort = 0x9, kFlag = 0x1001,
  kDate = 0x1002, kLensRange = 0x8002, kToneCurve = 0x8003, kGpsCoordinate = 0x8004,
  kGpsTime = 0x8005, kLensType = 0x8006, kFourDoubles = 0x8009, kWhiteBalance = 0x800A,
};

struct NamedId {
  uint32_t id;
  const char* name;
};

// Ids not listed here are still printed, with a dash in place of the name.
const NamedId kNames[] = {
  {256, "ImageWidth"}, {257, "ImageHeight"}, {258, "BitsPerSample"},
  {262, "PhotometricInterpretation"}, {270, "ImageDescription"}, {271, "Make"},
  {272, "Model"}, {282, "XResolution"}, {283, "YResolution"}, {305, "Software"},
  {306, "DateTime"}, {315, "Artist"}, {33432, "Copyright"}, {33434, "ExposureTime"},
  {33437, "FNumber"}, {33723, "IPTC-NAA"}, {34675, "ICC profile"}, {34850, "ExposureProgram"},
  {36864, "ExifVersion"}, {37380, "ExposureBiasValue"}, {37383, "MeteringMode"},
  {37385, "Flash"}, {37386, "FocalLength"}, {37510, "UserComment"},
  {0x80002, "ISO"}, {0x80004, "Quality"}, {0x80005, "WhiteBalance"},
  {0x80084, "LensRange"}, {0x80083, "LensType"}, {0x8008C, "ToneCurve"},
  {0x8008D, "ColorMode"}, {0x30001, "GPSLatitudeRef"}, {0x30002, "GPSLatitude"},
  {0x30003, "GPSLongitudeRef"}, {0x30004, "GPSLongitude"}, {0x30006, "GPSAltitude"},
  {0x30007, "GPSTimeStamp"}, {0x30008, "GPSSatellites"}, {0x30012, "GPSMapDatum"},
};

// Reads in host byte order at any alignment. A field that would run past the end reads as 0, so a
// record shorter than expected prints zeros instead of reading outside the buffer.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}
int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(U32At(b, at));
}
double DoubleAt(const std::vector<uint8_t>& b, size_t at) {
  double v = 0.0;
  if (at + 8 <= b.size()) std::memcpy(&v, b.data() + at, 8);
  return v;
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  // Longer results are cut to 255 characters, which is why ReadValue joins property texts as
  // strings and does not pass them through here.
  char text[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

// Up to four characters held in a word, ending at a NUL.
std::string WordText(uint32_t w) {
  // The fifth byte stays zero, and strnlen stops at four, so a text that fills the whole word
  // without a NUL keeps all its characters.
  char c[5] = {0};
  std::memcpy(c, &w, 4);
  return std::string(c, strnlen(c, 4));
}

std::string Printable(const std::vector<uint8_t>& b) {
  std::string s;
  for (uint8_t c : b) {
    if (c == 0) break;
    // Works byte by byte: a letter stored as two UTF-8 bytes comes out as two question marks.
    s += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  }
  return s;
}

// Values that fit in word 4 come back from the query itself.
bool InWord(uint32_t type, uint32_t size) {
  // For kShort and kFlag the reported size does not matter. Integers and texts count as in the
  // word up to 4 bytes; anything larger needs the second call.
  switch (type) {
    case kInt: return size <= 4;
    case kShort: case kFlag: return true;
    case kText: return size <= 4;
    default: return false;
  }
}

}  // namespace

const char* PropertyPrinter::Name(uint32_t id) {
  for (const NamedId& n : kNames) {
    if (n.id == id) return n.name;
  }
  // An unknown id gives an empty string, not null, so PrintAll can test the first character
  // directly.
  return "";
}

// When *rc is not 0 the returned text is empty and the caller prints the result code instead. A
// value that is merely empty or too large gives a placeholder text with *rc still 0.
std::string PropertyPrinter::ReadValue(uint32_t handle, uint32_t id, int* rc) {
  // Query: type in word 3, size in word 5, a short value in word 4.
  Block q(7, handle);
  q[2] = id;
  *rc = q.Run(kProperty);
  if (*rc != 0) return "";
  const uint32_t type = q[3];
  const uint32_t size = q[5];
  if (InWord(type, size)) {
    if (type == kText) return "\"" + WordText(q[4]) + "\"";
    // A short is shown as signed: a word of 0xFFFFFFFF prints as -1.
    if (type == kShort) return Format("%d", static_cast<int32_t>(q[4]));
    return Format("%u", q[4]);
  }
  // The size comes from the library's reply, so it is limited to 64 MB before it decides an
  // allocation. The limit also keeps size + 1 from wrapping to 0.
  if (size == 0 || size > (64u << 20)) return Format("(type 0x%X, size %u)", type, size);

  // Read: a buffer of the reported size, with a zero byte after it for texts.
  std::vector<uint8_t> buffer(size + 1, 0);
  Block r(7, handle);
  r[2] = id;
  r[5] = size;
  r[6] = ZrPtrToWord(buffer.data());
  *rc = r.Run(kProperty);
  if (*rc != 0) return "";
  // Drops the extra byte, so that the bounds checks of the field readers work with the reported
  // size.
  buffer.resize(size);

  switch (type) {
    case kText:
      return "\"" + Printable(buffer) + "\"";
    case kInt: {
      // BitsPerSample answers a record: its size (16), then three values.
      if (size == 16 && U32At(buffer, 0) == 16) {
        return Format("%u %u %u", U32At(buffer, 4), U32At(buffer, 8), U32At(buffer, 12));
      }
      std::string s;
      // Shows at most 16 values: 12 bytes give three numbers, 100 bytes give the first 16.
      // Trailing bytes that do not fill a word are left out.
      for (uint32_t at = 0; at + 4 <= size && at < 64; at += 4) {
        s += Format(at ? " %u" : "%u", U32At(buffer, at));
      }
      return s;
    }
    case kDouble:
      return Format("%g", DoubleAt(buffer, 0));
    case kBytes: {
      std::string s = Format("%u bytes:", size);
      for (uint32_t i = 0; i < size && i < 16; ++i) s += Format(" %02X", buffer[i]);
      return size > 16 ? s + " ..." : s;
    }
    case kDate:
      // Five integers follow the word at offset 0, then the seconds as a double at offset 24; 7.5
      // seconds print as 07.50.
      return Format("%04d-%02d-%02d %02d:%02d:%05.2f", I32At(buffer, 4), I32At(buffer, 8),
                    I32At(buffer, 12), I32At(buffer, 16), I32At(buffer, 20), DoubleAt(buffer, 24));
    case kLensRange:
      return Format("%d-%d mm, f/%g-%g", I32At(buffer, 4), I32At(buffer, 8), DoubleAt(buffer, 16),
                    DoubleAt(buffer, 24));
    case kToneCurve:
      return Format("tone-curve record, %u bytes", size);
    case kGpsCoordinate:
      return Format("%g deg %g min %g s", DoubleAt(buffer, 8), DoubleAt(buffer, 16),
                    DoubleAt(buffer, 24));
    case kGpsTime:
      return Format("%02d:%02d:%02d", I32At(buffer, 4), I32At(buffer, 8), I32At(buffer, 12));
    case kLensType:
      // The first byte needs no check because size 0 has already returned above.
      return Format("%02X %02X %02X", buffer[0], buffer.size() > 1 ? buffer[1] : 0,
                    buffer.size() > 2 ? buffer[2] : 0);
    case kFourDoubles:
      return Format("%g %g %g %g", DoubleAt(buffer, 8), DoubleAt(buffer, 16), DoubleAt(buffer, 24),
                    DoubleAt(buffer, 32));
    case kWhiteBalance:
      return Format("mode %u, %u K", U32At(buffer, 4), U32At(buffer, 8));
    default:
      return Format("(type 0x%X, %u bytes)", type, size);
  }
}

int PropertyPrinter::PrintAll(uint32_t handle) {
  Block count(4, handle);
  int rc = count.Run(kPropertyIds);
  if (rc != 0) {
    std::fprintf(m_out, "properties: command 81 answered %d (%s)\n", rc, ResultText(rc));
    return rc;
  }
  // The library answers one id per property; more than a few thousand is
  // not a property table.
  if (count[2] > 65536) {
    std::fprintf(m_out, "properties: implausible count %u\n", count[2]);
    return 8;
  }
  // One spare entry keeps the vector from being empty, so the list call gets a real address even
  // for a count of 0.
  std::vector<uint32_t> ids(count[2] + 1, 0);
  Block list(4, handle);
  list[3] = ZrPtrToWord(ids.data());
  rc = list.Run(kPropertyIds);
  if (rc != 0) {
    std::fprintf(m_out, "properties: command 81 answered %d (%s)\n", rc, ResultText(rc));
    return rc;
  }
  // The second reply sets the number printed, limited to the entries in ids so that the loop stays
  // inside the vector.
  const uint32_t n = list[2] < ids.size() ? list[2] : static_cast<uint32_t>(ids.size());
  std::fprintf(m_out, "properties: %u\n", n);
  for (uint32_t i = 0; i < n; ++i) {
    int readRc = 0;
    std::string value = ReadValue(handle, ids[i], &readRc);
    const char* name = Name(ids[i]);
    if (readRc != 0) {
      value = Format("(result %d: %s)", readRc, ResultText(readRc));
    }
    std::fprintf(m_out, "  %-8u 0x%05X %-26s %s\n", ids[i], ids[i], *name ? name : "-",
                 value.c_str());
  }
  return 0;
}

}  // namespace zrview
