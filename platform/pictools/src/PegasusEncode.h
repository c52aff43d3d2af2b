// Operation 10010 of the PICTools stand-in: baseline JPEG compression.
#pragma once
#include <cstdint>

namespace pictools {
// Handles one request of a compression block (its operation word is 10010).
int32_t EncodeRequest(uint8_t* block, int32_t request);
}  // namespace pictools
