// The raw source's side of a conversion: a source image's samples copied
// row-major into one buffer for the signal-processing module, and the
// module's 12-bit RGB widened into an image's tiles. Tiles are visited row
// by row, left to right (the buffers are then walked forwards); rows are
// clipped at the image's right and bottom edges.
#pragma once
#include <cstdint>

#include "plavex/Plavex.h"

// width x height 16-bit samples of a one-channel source into buffer.
IPlavexError* ZrCopySamplesIn(const IPlavexImage* source, long width, long height, uint16_t* buffer, long errorSource);
// width x height RGB triples of 12-bit values into a 16-bit RGB image of
// that size; every tile is marked valid.
IPlavexError* ZrWidenRgbOut(IPlavexImage* image, const uint16_t* rgb, long width, long height, long errorSource);
