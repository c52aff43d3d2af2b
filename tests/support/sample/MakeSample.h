// The bundled sample picture: a small JPEG carrying Exif (camera texts,
// exposure, date, orientation 1), GPS, IPTC (caption, keywords), an embedded
// ICC profile and an Exif thumbnail.
#pragma once
#include <cstdint>
#include <vector>

namespace zrtest {

struct SampleOptions {
  int width = 320;
  int height = 240;
  int thumbWidth = 160;
  int thumbHeight = 120;
  int quality = 85;
};

// The Exif APP1 payload ("Exif\0\0" and the TIFF structure) with a thumbnail.
std::vector<uint8_t> MakeSampleExif(const std::vector<uint8_t>& thumbnail);
// The APP13 payload: "Photoshop 3.0", one IPTC-NAA resource.
std::vector<uint8_t> MakeSampleIptc();
// The APP2 payload of a profile that fits one segment; empty when it does not.
std::vector<uint8_t> MakeIccSegmentPayload(const std::vector<uint8_t>& profile);

// The whole file; iccProfile may be empty (then no APP2 is written).
std::vector<uint8_t> MakeSampleJpeg(const std::vector<uint8_t>& iccProfile,
                                    const SampleOptions& options = SampleOptions());

}  // namespace zrtest
