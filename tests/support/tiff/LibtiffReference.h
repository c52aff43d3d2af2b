// What libtiff decodes from a TIFF file, for comparison: the strips of the
// first directory as TIFFReadEncodedStrip gives them, and JPEG strips
// decoded by libjpeg from the file's tables and raw strips.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tifftest {

struct LibtiffImage {
  bool ok = false;
  uint32_t width = 0, height = 0, samples = 0, bits = 0, photometric = 0, rowsPerStrip = 0;
  uint32_t compression = 0;
  std::vector<uint8_t> pixels;  // rows of width × samples × bits / 8, 16-bit samples in host order
};

// The first directory's image through TIFFReadEncodedStrip.
LibtiffImage LibtiffDecode(const std::string& path);
// The first directory's image as libtiff's RGBA interface renders it
// (YCbCr converted with its subsampling, palettes and CMYK resolved), rows
// from the top, four samples; not ok where that interface refuses the image.
LibtiffImage LibtiffRgba(const std::string& path);
// The undecoded strips of the first sub-directory of the first directory
// (a raw file's main image), one after another.
LibtiffImage LibtiffSubDirectoryRawStrips(const std::string& path);
// JPEG strips (Compression 7) decoded with libjpeg at 1/scale: chroma
// replicated (no fancy upsampling), colours as PhotometricInterpretation
// says; rows of every strip one after the other, strip widths as decoded.
LibtiffImage LibjpegStrips(const std::string& path, uint32_t scale);

}  // namespace tifftest
