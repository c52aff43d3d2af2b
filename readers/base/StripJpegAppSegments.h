// Removes every APPn segment (FFE0 to FFEF) before the first scan from a JPEG
// held in memory, in place.
#pragma once
#include <cstdint>

// size: in, the bytes held; out, the bytes kept. Returns false (data
// unchanged) when the segments up to the scan are malformed.
bool StripJpegAppSegments(uint8_t* data, uint32_t* size);
