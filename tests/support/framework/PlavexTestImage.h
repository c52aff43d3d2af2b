// Framework images for tests: made with a pixel pattern, read back whole.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "plavex/Plavex.h"

namespace zrtest {

// Fills the bytes of pixel (x, y); packed pixels (below 8 bits) set the low
// bits of px[0].
using PixelFill = std::function<void(long x, long y, uint8_t* px)>;

// A manager with tiles of tileSize (256 through the host's factory, other
// sizes through the test factory); null on failure.
IPlavexManager* MakeManager(long tileSize);

// A plain image of width x height in colorSpace filled by fill (all pixels
// valid); null on failure.
IPlavexImage* MakeImage(IPlavexManager* manager, long width, long height, long colorSpace,
                        const PixelFill& fill);

// The image's pixels as rows of GetAlignedRowBytes(width) bytes; rowBytes
// receives that row length. Empty on failure and for a null source.
std::vector<uint8_t> ReadImage(const IPlavexDataSource* source, long* rowBytes);

// Releases an error chain and tells whether there was one (for EXPECT_FALSE).
bool Failed(IPlavexError* err);
// The code of an error chain, 0 for success; the chain is released.
long ErrorCode(IPlavexError* err);

}  // namespace zrtest
