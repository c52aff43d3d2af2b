// Helpers of the display-filter tests: reading a source's tiles in any
// order, and a destination that keeps copies of the change records it
// receives.
#pragma once
#include <cstdint>
#include <vector>

#include "plavex/Plavex.h"
#include "support/framework/NotifyRecorder.h"

namespace zrtest {

// The source's pixels as rows of GetAlignedRowBytes(width) bytes, reading
// its tiles in a shuffled order fixed by seed (0: last tile first, row by
// row backwards). Empty on failure.
std::vector<uint8_t> ReadImageShuffled(const IPlavexDataSource* source, unsigned seed, long* rowBytes);

// Records notifications with copies of their records.
using ChangeRecorder = NotifyRecorder;

}  // namespace zrtest
