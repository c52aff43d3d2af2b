// The signal-processing module's 12-bit samples widened to 16 bits:
// v x 16 + (v >> 8), so that 0 stays 0 and 4095 becomes 65535. Values
// above 4095, which the module should not give, count as 4095.
#pragma once
#include <cstddef>
#include <cstdint>

void ZrWidenSamples(const uint16_t* in, uint16_t* out, size_t count);
