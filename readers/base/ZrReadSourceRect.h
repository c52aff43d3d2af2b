// Copies a rectangle of a framework image source into a caller's buffer of
// packed rows (bytes per pixel × rectangle width each), tile by tile.
#pragma once
#include <cstdint>

#include "plavex/PlavexError.h"
#include "plavex/PlavexTypes.h"

class IPlavexDataSource;

// An empty rectangle copies nothing. The rectangle must lie inside the
// source; the first error of the map, a lock or an unlock ends the copy.
IPlavexError* ZrReadSourceRect(const IPlavexDataSource* source, uint32_t bytesPerPixel,
                               const PlavexRect& rect, uint8_t* buffer, long errorSource);
