// The independent tools that judge rewritten files: exiftool, exiv2 and the
// libtiff tools, run on files in a folder, and a walk over a JPEG's
// segments.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace rewritetest {

bool HaveTool(const std::string& name);
// The tool's standard output (and its standard error with withErrors);
// *status the exit status.
std::string Run(const std::string& command, int* status = nullptr, bool withErrors = false);
// exiftool -validate -warning -a: the warning texts.
std::set<std::string> ExifWarnings(const std::string& path);
// exiftool -j -a -G1 -n: "Group:Tag" to the value as printed.
std::map<std::string, std::string> ExifTags(const std::string& path);
// Whether exiftool's tag is one a rewrite adds, drops or computes anew
// (XMP, file data, maker notes, the fixed image-directory entries, strip
// layout, thumbnail offsets, Exif version fields).
bool Recomputed(const std::string& tag);
// The tags of the two files that differ, other than the recomputed ones, as
// "tag: before -> after".
std::vector<std::string> TagDifferences(const std::string& before, const std::string& after);
// exiv2 -pS: the second bytes of the segment markers in file order, from
// SOI up to the first SOS (0xD8, 0xE0, ..., 0xDA).
std::vector<uint8_t> Exiv2Markers(const std::string& path);

struct JpegSegment {
  uint8_t marker = 0;
  std::vector<uint8_t> bytes;  // marker, length and payload as in the file
};
// The segments from SOI up to and including SOS, and the bytes after SOS.
bool SplitJpeg(const std::vector<uint8_t>& jpeg, std::vector<JpegSegment>* segments, std::vector<uint8_t>* tail);

}  // namespace rewritetest
