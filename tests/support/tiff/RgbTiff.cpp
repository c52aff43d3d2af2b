/*
 * Assembles a two-directory TIFF, full image then thumbnail, each with one uncompressed 8-bit RGB
 * strip, by queueing entries and pixel blobs in a TiffBuilder that resolves the offsets when it
 * builds.
 */
#include "support/tiff/RgbTiff.h"

#include "support/jpeg/JpegFixture.h"
#include "support/tiff/TiffBuilder.h"

namespace tifftest {

std::vector<uint8_t> RgbTiffWithThumbnail(uint32_t width, uint32_t height, uint32_t thumbWidth, uint32_t thumbHeight) {
  TiffBuilder b;
  const int ifds[2] = {b.AddIfd(), b.AddIfd()};
  const uint32_t sizes[2][2] = {{width, height}, {thumbWidth, thumbHeight}};
  for (int i = 0; i < 2; ++i) {
    const uint32_t w = sizes[i][0], h = sizes[i][1];
    const std::vector<uint8_t> px =
        jpegfix::MakePixels(static_cast<int>(w), static_cast<int>(h), 3, static_cast<uint32_t>(i + 1));
    b.Long(ifds[i], 256, {w});
    b.Long(ifds[i], 257, {h});
    b.Short(ifds[i], 258, {8, 8, 8});
    b.Short(ifds[i], 259, {1});
    b.Short(ifds[i], 262, {2});
    b.BlobPointers(ifds[i], 273, {b.AddBlob(px)});
    b.Short(ifds[i], 277, {3});
    // RowsPerStrip equals the height, so the one blob is the whole image and 279 holds its full
    // size.
    b.Long(ifds[i], 278, {h});
    b.Long(ifds[i], 279, {static_cast<uint32_t>(px.size())});
  }
  b.SetNext(ifds[0], ifds[1]);
  return b.Build();
}

}  // namespace tifftest
