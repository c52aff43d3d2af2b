// Files for the development pipeline's tests: a JPEG whose Exif block
// carries the camera's maker note with a development-settings record, and
// the raw files of the camera models by their developed size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/raw/RawFileBuilder.h"

namespace devtest {

// The JPEG with an Exif APP1 segment after SOI: Make "Zerin", the model, an
// orientation, and a maker note holding the settings record under tag
// 0x0E01 (no tag when settings is empty).
std::vector<uint8_t> JpegWithSettings(const std::vector<uint8_t>& jpeg, const std::string& model,
                                      const std::vector<uint8_t>& settings, uint16_t orientation = 1);

// A camera body's 12-bit mosaic of width x height under the pattern red,
// green / green, blue: twelve colour patches with dark seams between them,
// a diagonal edge that darkens one side, fine stripes on the other, and a
// little noise; white-balanced by the levels RawSpec stores.
std::vector<uint16_t> DetailSamples(uint32_t width, uint32_t height, uint32_t seed = 1);
// The raw files' curve: 12-bit samples to the De-Bayer's 12-bit range,
// with a slight bend.
std::vector<uint16_t> DevelopCurve();

// A raw file of the camera-body model with the mosaic of DetailSamples and
// DevelopCurve, BitsPerSample 12 (the camera's own raw data), white-balance
// levels red and blue, and the settings record.
rawtest::RawFileSpec RawSpec(const std::string& model, uint32_t width, uint32_t height,
                             const std::vector<uint8_t>& settings = {}, uint32_t seed = 1);

}  // namespace devtest
