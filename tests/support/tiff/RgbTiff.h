// An uncompressed RGB TIFF with a thumbnail: the image's data first, the
// thumbnail directory's data after it at the file's end.
#pragma once
#include <cstdint>
#include <vector>

namespace tifftest {

std::vector<uint8_t> RgbTiffWithThumbnail(uint32_t width, uint32_t height, uint32_t thumbWidth, uint32_t thumbHeight);

}  // namespace tifftest
