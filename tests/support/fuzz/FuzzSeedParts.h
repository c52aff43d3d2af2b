// Small files and blocks the fuzz seeds are made of: JPEGs of every layout,
// their metadata segments, Exif structures with maker notes, TIFF and raw
// files, ICC profiles and development-settings records. Everything is kept
// small (a few KB) so that the fuzzers run fast on it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zrfuzz {

using Bytes = std::vector<uint8_t>;
using SeedList = std::vector<Bytes>;

Bytes Join(std::initializer_list<Bytes> parts);

// A JPEG of the named sampling layout ("grey", "444", "422", "420", "440",
// "221212"), optionally progressive or with restart markers, with or
// without its JFIF segment.
Bytes SmallJpeg(const std::string& layout, int width, int height, bool progressive = false,
                int restartInterval = 0, bool jfif = true);
// The JPEG files of every layout and coding the readers know.
SeedList JpegVariants();

// Maker notes: the layout with its own header holding every known tag, the
// plain directory and the compact layout. With settings, tag 0xE01 holds a
// development-settings record.
Bytes MakerNoteFull(bool bigEndian, bool withSettings = false);
Bytes MakerNotePlain(bool bigEndian);
Bytes MakerNoteCompact();

// An Exif TIFF structure: IFD0 texts, Exif directory (with the maker note
// when one is given, and an interoperability directory), GPS directory, and
// IFD1 with a JPEG thumbnail.
Bytes ExifStructure(bool bigEndian, const Bytes& makerNote, const Bytes& thumbnail);
// "Exif\0\0" and the structure: the payload of an APP1 segment.
Bytes ExifPayload(const Bytes& structure);

// TIFF files: a grey strip image with Exif, maker note, GPS and thumbnail;
// a raw file with two sub-directories (the maker note carrying a settings
// record); a file whose maker note holds a preview directory.
Bytes TiffFile(bool bigEndian);
Bytes RawFile(bool bigEndian);
Bytes TiffWithPreview(bool bigEndian);

// JPEG metadata segments (marker and length included).
Bytes IccSegments(const Bytes& profile, int chunks);
Bytes PhotoshopSegment(bool withThumbnail);
Bytes JfifThumbnailSegment();
Bytes JfxxSegment(uint8_t code);
Bytes ImageInfoSegment();
Bytes CommentSegment(const std::string& text);

// ICC profiles of every kind the engine reads.
SeedList IccProfiles();

// Development-settings records: the whole development written by the
// library, the empty record, and a version-1 record.
SeedList SettingsRecords();

}  // namespace zrfuzz
