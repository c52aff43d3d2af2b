/*
 * Runs exiftool and exiv2 through the shell and turns their printed text into sets, maps and
 * marker lists, so that two files can be compared by what outside programs read in them. Run is
 * the one way to a tool's output. The parsers built on it go line by line and skip what does not
 * fit, so a tool that cannot start gives an empty result and no error. TagDifferences joins two
 * such tag maps and filters them with Recomputed. SplitJpeg stands apart and works on bytes in
 * memory.
 */
#include "support/rewrite/RewriteTools.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <set>

namespace rewritetest {

// The shell's own lookup answers; its output is thrown away and only the exit status counts.
bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Run(const std::string& command, int* status, bool withErrors) {
  std::string out;
  // The redirection is added at the end of the text, so in a pipeline it applies to the last
  // command only.
  FILE* p = popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose waits for the command and returns a packed wait status, not the exit code. A command
  // ended by a signal has no exit code and is reported as -1, like a failed popen.
  const int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The result is a set, so the same text reported twice counts once. Texts keep the blank that
// follows the colon.
std::set<std::string> ExifWarnings(const std::string& path) {
  std::set<std::string> warnings;
  std::istringstream in(Run("exiftool -validate -warning -a -s -G1 '" + path + "'"));
  std::string line;
  while (std::getline(in, line)) {
    // "[Group] Warning : text"; the Validate summary line is not a warning.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream head(line.substr(0, colon));
    std::string group, name;
    head >> group >> name;
    if (name == "Warning") warnings.insert(line.substr(colon + 1));
  }
  return warnings;
}

std::map<std::string, std::string> ExifTags(const std::string& path) {
  std::map<std::string, std::string> tags;
  // The JSON is read as lines, not parsed, which relies on one tag per line. The line "IFD0:Make":
  // "Zerin", gives the key IFD0:Make and the value "Zerin" with its quotes, because only outer
  // blanks and commas are trimmed.
  std::istringstream in(Run("exiftool -j -a -G1 -n '" + path + "'"));
  std::string line;
  while (std::getline(in, line)) {
    const size_t q1 = line.find('"');
    const size_t q2 = q1 == std::string::npos ? q1 : line.find("\":", q1 + 1);
    if (q2 == std::string::npos) continue;
    std::string value = line.substr(q2 + 2);
    while (!value.empty() && (value.back() == ',' || value.back() == ' ')) value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    // A key that comes again replaces the earlier value.
    tags[line.substr(q1 + 1, q2 - q1 - 1)] = value;
  }
  return tags;
}

std::vector<uint8_t> Exiv2Markers(const std::string& path) {
  std::vector<uint8_t> markers;
  std::istringstream in(Run("exiv2 -pS '" + path + "'"));
  std::string line;
  while (std::getline(in, line)) {
    // Rows: "  offset | 0xffe1 APP1  | length | ..."
    const size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    std::istringstream cell(line.substr(bar + 1));
    std::string code;
    cell >> code;
    // The size check admits exactly two hex digits after 0xff, and parsing starts at the fifth
    // character: 0xffe1 gives 0xE1.
    if (code.size() == 6 && code.rfind("0xff", 0) == 0) {
      markers.push_back(static_cast<uint8_t>(std::strtoul(code.c_str() + 4, nullptr, 16)));
    }
  }
  return markers;
}

// Tags the rewrite adds, drops or computes anew.
bool Recomputed(const std::string& tag) {
  // These match from the start of the name. XMP has no colon, so it also covers groups such as
  // XMP-dc.
  static const char* const kPrefixes[] = {"XMP", "File:", "System:", "ExifTool:", "Composite:", "MakerNotes:",
                                          "SourceFile", "InteropIFD:", "Zerin:"};
  for (const char* p : kPrefixes) {
    if (tag.rfind(p, 0) == 0) return true;
  }
  // These must match whole, group included, so IFD0:Orientation is skipped but the same tag in
  // another group is still compared.
  static const std::set<std::string> kTags = {
      "ExifIFD:ExifVersion", "ExifIFD:FlashpixVersion", "ExifIFD:ColorSpace", "ExifIFD:ComponentsConfiguration",
      "ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight", "ExifIFD:MakerNoteUnknownText",
      "ExifIFD:MakerNoteUnknownBinary", "ExifIFD:MakerNote", "IFD0:XResolution", "IFD0:YResolution",
      "IFD0:ResolutionUnit", "IFD0:YCbCrPositioning", "IFD0:Orientation", "IFD1:ThumbnailOffset",
      "IFD1:Compression", "IFD1:XResolution", "IFD1:YResolution", "IFD1:ResolutionUnit",
      "IFD0:StripOffsets", "IFD0:RowsPerStrip", "IFD0:StripByteCounts", "IFD0:PlanarConfiguration"};
  return kTags.count(tag) != 0;
}

std::vector<std::string> TagDifferences(const std::string& a, const std::string& b) {
  std::map<std::string, std::string> ta = rewritetest::ExifTags(a), tb = rewritetest::ExifTags(b);
  // The union of both key sets makes a tag found in one file only show up as <absent> on the other
  // side. Values are compared as text.
  std::set<std::string> keys;
  for (const auto& kv : ta) keys.insert(kv.first);
  for (const auto& kv : tb) keys.insert(kv.first);
  std::vector<std::string> diff;
  for (const std::string& k : keys) {
    if (Recomputed(k)) continue;
    auto ia = ta.find(k), ib = tb.find(k);
    const std::string va = ia == ta.end() ? "<absent>" : ia->second;
    const std::string vb = ib == tb.end() ? "<absent>" : ib->second;
    if (va != vb) diff.push_back(k + ": " + va + " -> " + vb);
  }
  return diff;
}

// On false, segments keeps what was read up to the fault and tail is left as it was; running out
// of data before SOS also gives false.
bool SplitJpeg(const std::vector<uint8_t>& jpeg, std::vector<JpegSegment>* segments, std::vector<uint8_t>* tail) {
  segments->clear();
  size_t p = 0;
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
  segments->push_back({0xD8, {0xFF, 0xD8}});
  p = 2;
  while (p + 4 <= jpeg.size()) {
    if (jpeg[p] != 0xFF) return false;
    const uint8_t m = jpeg[p + 1];
    // The length counts its own two bytes but not the marker, hence the 2 added at each step: FF
    // E0 00 10 means length 16 and a segment of 18 bytes.
    const size_t length = static_cast<size_t>(jpeg[p + 2]) << 8 | jpeg[p + 3];
    if (length < 2 || p + 2 + length > jpeg.size()) return false;
    segments->push_back({m, std::vector<uint8_t>(jpeg.begin() + p, jpeg.begin() + p + 2 + length)});
    p += 2 + length;
    // Entropy-coded data follows SOS and has no length field, so the walk has to stop here.
    if (m == 0xDA) {
      tail->assign(jpeg.begin() + p, jpeg.end());
      return true;
    }
  }
  return false;
}

}  // namespace rewritetest
