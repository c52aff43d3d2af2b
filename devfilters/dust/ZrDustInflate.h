// Inflation of a compressed dust map (or gain map) into a new framework
// image, one band of tile-height rows at a time, keeping a copy of the
// compressed bytes in 16 KB blocks beside it.
#pragma once
#include "devfilters/dust/CDustBlockList.h"
#include "plavex/Plavex.h"

namespace zrdust {

// zlib's version text and stream size as the dust classes hand them to zlib.
extern const char kZlibVersion[];

// Creates an image of width x height (colorSpace, resolution, orientation
// flip and rotation) on manager and fills it from the zlib stream of
// length bytes at data, which must inflate to exactly width x height pixels,
// rows top to bottom. The compressed bytes are copied into blocks. A stream
// that ends, or runs out of input, before the last row gives 1003; data
// after the last row is never inflated. On failure *image is null and the
// blocks are empty.
IPlavexError* InflateToImage(IPlavexImage** image, CDustBlockList* blocks, long length, const void* data,
                             IPlavexManager* manager, long width, long height, long colorSpace,
                             double resolution, bool flip, double rotation);

}  // namespace zrdust
