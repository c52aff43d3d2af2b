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
// A small IPTC-NAA block: record version and the keyword "one".
const std::vector<uint8_t>& SmallIptc();
// An APP1 Exif segment holding a TIFF structure.
std::vector<uint8_t> ExifSegment(const std::vector<uint8_t>& tiff);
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
