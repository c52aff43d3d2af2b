// Files the rewrite tests, seeds and benchmark start from: JPEG files with
// every kind of metadata segment, TIFF files and raw files, built from the
// JPEG fixtures and the TIFF builder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rewritetest {

// The JPEG with bytes inserted just before the first segment of marker m
// (after SOI when there is none).
std::vector<uint8_t> InsertBefore(const std::vector<uint8_t>& jpeg, uint8_t marker, const std::vector<uint8_t>& bytes);
// A Photoshop image resource ("8BIM", id, name padded to even, size, data
// padded to even) and an APP13 segment holding resources.
std::vector<uint8_t> PhotoshopResource(uint16_t id, const std::vector<uint8_t>& data, const std::string& name = "");
std::vector<uint8_t> PhotoshopSegment(const std::vector<std::vector<uint8_t>>& resources);
// Photoshop's APP13 of a picture without IPTC: a digest (0x0425) and an
// empty IPTC resource.
std::vector<uint8_t> PhotoshopEmptyIptcSegment();
// A small IPTC-NAA block: record version and the keyword "one".
const std::vector<uint8_t>& SmallIptc();
// An APP1 Exif segment holding a TIFF structure.
std::vector<uint8_t> ExifSegment(const std::vector<uint8_t>& tiff);
// APP10 segments of an image-information block: the block header (length,
// the three header fields from the data's first bytes) and the data,
// split into segments of at most split data bytes.
std::vector<uint8_t> ImageInfoSegments(const std::vector<uint8_t>& data, size_t split);
// The bytes of a camera maker note in one of the layouts the reader knows:
// a plain directory, the layout with its own TIFF header, one with an
// unknown version byte, the older compact cameras' layout and one whose
// entry count is implausible in both byte orders.
enum class NoteLayout { kPlain, kOwnHeader, kUnknownVersion, kCompact, kImplausible };
std::vector<uint8_t> CameraMakerNote(NoteLayout layout, bool bigEndian);
// A camera's TIFF/Exif structure: IFD0 texts (Make as given), Exif values
// with the maker note, GPS and an IFD1 JPEG thumbnail; with withStrip an
// 8 x 4 grey strip makes IFD0 an image (a TIFF file).
std::vector<uint8_t> CameraExif(NoteLayout layout, bool bigEndian, const std::string& make = "Zerin",
                                bool withStrip = false);
// A phone's TIFF/Exif structure: IFD0 with Make and a GPS directory whose
// values are texts: a latitude with decimal commas (which the reader
// converts), a longitude and destination coordinates it keeps as they
// stand, an unknown reference letter and a time, beside the version and an
// altitude with a zero denominator.
std::vector<uint8_t> PhoneGpsExif(bool bigEndian);
// A width x height JPEG with a JFXX thumbnail, an Exif block (IFD0 text,
// ISO, an IFD1 thumbnail) and a Photoshop thumbnail and IPTC resource.
std::vector<uint8_t> ThumbnailJpeg(int width = 200, int height = 150);
// A one-strip TIFF of w x h with spp samples (1 grey, 3 RGB).
std::vector<uint8_t> PlainTiff(bool bigEndian, int width, int height, int spp);
// A raw file: an RGB thumbnail in IFD0, a maker note with a preview
// directory holding preview (a JPEG), two complementary mosaics in the
// sub-directories (the main image in the second).
std::vector<uint8_t> RawTiff(bool bigEndian, const std::vector<uint8_t>& preview);

}  // namespace rewritetest
