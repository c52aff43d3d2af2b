// The stand-in's demosaic: each of the four planes of the complementary
// mosaic interpolated bilinearly at every pixel, then solved for RGB.
#pragma once
#include <stdint.h>

namespace sigproc {

// Demosaics row y of a mosaic of the given width (rows y - 1 and y + 1 must
// exist) at columns x0 to x1 - 1 (each at least 1 away from the edges) into
// RGB triples at 16 times the 12-bit scale: a mosaic made from an affine
// RGB field comes back exactly.
void DemosaicRow(const uint16_t* mosaic, int32_t width, int32_t y, int32_t x0, int32_t x1, int32_t* rgb);

}  // namespace sigproc
