// Adler-32 of a zlib stream's output in SSE2 lanes (the build's baseline):
// the same value as zlib's adler32, several times faster on this target,
// where zlib sums one byte at a time.
#pragma once
#include <cstddef>
#include <cstdint>

// The running checksum `adler` (1 for a new stream) continued over `length`
// bytes of `data`.
uint32_t ZrAdler32(uint32_t adler, const uint8_t* data, size_t length);
