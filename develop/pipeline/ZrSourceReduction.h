// The integer factor by which the pipeline's source is smaller than the
// stored image (a half-size De-Bayer pass, for example): at least 1.
#pragma once
#include <cstdint>

class IPlavexDataSource;
class IZrImageInfo;

// 1 when either argument is null, the source cannot tell its colour space
// or size, or the source is as large as the stored image (a camera body's
// mosaic without its 12 margin pixels); otherwise the stored width over
// the source width, but never below 1, so a missing or smaller stored
// width cannot make a divisor of 0.
int32_t GetSourceReduction(const IPlavexDataSource* source, const IZrImageInfo* info);
