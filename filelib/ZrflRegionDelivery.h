// Copying a rectangle of a framework data source into a host buffer, tile
// by tile, rows packed without padding from the region's top row down.
#pragma once
#include <cstdint>
#include <functional>

#include "filelib/core/ZrflResult.h"
#include "plavex/Plavex.h"

// Copies rows of bytes between two strides; nothing for 0 rows.
void CopyRows(uint8_t* destination, const uint8_t* source, uint32_t destinationStride, uint32_t rows,
              uint32_t bytesPerRow, uint32_t sourceStride);

// Called before each tile with (tile index from 0, tile count); a non-zero
// answer stops the delivery and becomes its result.
typedef std::function<int32_t(uint32_t index, uint32_t count)> ZrflTileStep;

// Checks that region is a non-empty rectangle inside a width x height
// image: the host's buffer is sized for it, so nothing outside it may be
// written.
bool ZrflRegionInside(const PlavexRect& region, long width, long height);

// Delivers region of source (which must lie inside it) into buffer, which
// holds (right - left) x (bottom - top) x pixelBytes bytes; pixelBytes must
// be the source's own bytes per pixel. *written counts the bytes copied.
// Returns 0, a mapped framework error (1 when a tile buffer could not be
// made), 8 for a tile outside the region, or the step's non-zero answer;
// *tileCount receives the number of tiles of the grid.
int32_t ZrflDeliverRegion(const IPlavexDataSource* source, const PlavexRect& region, uint32_t pixelBytes,
                          uint8_t* buffer, uint32_t* written, const ZrflTileStep& step,
                          uint32_t* tileCount);
